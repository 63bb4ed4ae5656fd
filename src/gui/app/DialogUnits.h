#pragma once
// Dialog units: the two small dialogs are laid out on the grid their templates were drawn on —
// a quarter of the font's average character width across, an eighth of its height down — so
// they keep their proportions with whatever font the desktop uses.

#include <QFont>
#include <QRect>

namespace bv::gui {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

private:
    double baseX_;
    double baseY_;
};

}  // namespace bv::gui
