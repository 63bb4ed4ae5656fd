/*
 * Lays out the update dialog by hand from a fixed template in dialog units: the icon, a
 * word-wrapped plain-text message, the centred site link and a SKIP button. The message box grows
 * to fit its text. The amount it grows, `extra`, moves the link and the button down and makes the
 * dialog taller.
 */
#include "gui/app/UpdateDlg.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "gui/app/AppIcon.h"
#include "gui/app/AppInfo.h"
#include "gui/app/DialogUnits.h"
#include "gui/app/HypStat.h"

namespace bv::gui {

CUpdateDlg::CUpdateDlg(const QString& message, bool showLink, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Update Information Blinkvale"));
    setModal(true);
    // Converts the template's dialog units to pixels for this font.
    const DialogUnits du(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setGeometry(du.X(14), du.Y(14), 32, 32);

    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("updateMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QRect messageRect = du.Rect(42, 19, 153, 37);
    // A long information text may need more lines than the template's box: everything below
    // moves down by what it needs.
    const int extra = std::max(0, message_->heightForWidth(messageRect.width()) - messageRect.height());
    messageRect.setHeight(messageRect.height() + extra);
    message_->setGeometry(messageRect);

    link_ = new CHypStat(QString::fromLatin1(kSiteUrl), this);
    link_->setAlignment(Qt::AlignCenter);
    // Centred where the template centres it, as wide as the address needs.
    const QRect linkBox = du.Rect(73, 65, 71, 8);
    const int linkWidth = std::max(linkBox.width(), link_->sizeHint().width());
    const int linkHeight = std::max(linkBox.height(), link_->sizeHint().height());
    // The link's width and height are at least the template box's, and larger when the link asks
    // for more. It is centred on the box's centre and moved down by extra.
    link_->setGeometry(linkBox.center().x() - linkWidth / 2, linkBox.top() + extra, linkWidth, linkHeight);
    link_->setVisible(showLink);

    skip_ = new QPushButton(QStringLiteral("SKIP"), this);
    // Being the default button, SKIP takes Enter and closes the dialog through accept.
    skip_->setDefault(true);
    QRect skipRect = du.Rect(90, 95, 37, 14);
    skipRect.translate(0, extra);
    skipRect.setWidth(std::max(skipRect.width(), skip_->sizeHint().width()));
    skipRect.setHeight(std::max(skipRect.height(), skip_->sizeHint().height()));
    skip_->setGeometry(skipRect);
    connect(skip_, &QPushButton::clicked, this, &QDialog::accept);

    // The width is at least 217 units, or the link plus 7 units on each side. The height is at
    // least 116 units plus extra, or the button's bottom plus 7 units.
    setFixedSize(std::max(du.X(217), linkWidth + 2 * du.X(7)),
                 std::max(du.Y(116) + extra, skipRect.bottom() + du.Y(7)));
}

}  // namespace bv::gui
