/*
 * A clickable label. A left click emits clicked and then hands the stored address to one opener
 * shared by the whole process. That opener is QDesktopServices::openUrl until SetOpener replaces
 * it.
 */
#include "gui/app/HypStat.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QMouseEvent>

namespace bv::gui {
namespace {

// A function-local static, made on first use. Replacing it through SetOpener changes the opener
// for every CHypStat, including ones already shown.
CHypStat::Opener& CurrentOpener() {
    static CHypStat::Opener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

}  // namespace

CHypStat::CHypStat(const QString& address, QWidget* parent) : QLabel(parent), url_(address) {
    setText(address);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(palette);
    setToolTip(address);
}

void CHypStat::SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }

void CHypStat::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release inside the label counts, so pressing and dragging off the label opens
    // nothing. The base handler runs in every case.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
        CurrentOpener()(url_);
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace bv::gui
