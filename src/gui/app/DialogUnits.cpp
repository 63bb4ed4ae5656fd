#include "gui/app/DialogUnits.h"

#include <QFontMetricsF>

#include <cmath>

namespace bv::gui {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetricsF m(font);
    // The average width of the 52 letters, as the templates' units are defined.
    baseX_ = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    baseY_ = m.height();
}

int DialogUnits::X(int dlu) const { return static_cast<int>(std::lround(dlu * baseX_ / 4.0)); }
int DialogUnits::Y(int dlu) const { return static_cast<int>(std::lround(dlu * baseY_ / 8.0)); }

}  // namespace bv::gui
