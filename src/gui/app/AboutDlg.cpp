/*
 * Builds a modal About dialog with fixed size and no layout manager: every child is placed by
 * absolute geometry in dialog units, which DialogUnits converts to pixels from the dialog's own
 * font, so the whole arrangement grows or shrinks with that font. The version label, the link and
 * the read-only text are kept in members so callers can reach them through the accessors. The OK
 * button accepts the dialog.
 */
#include "gui/app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

#include "gui/app/AboutText.h"
#include "gui/app/AppIcon.h"
#include "gui/app/AppInfo.h"
#include "gui/app/DialogUnits.h"
#include "gui/app/HypStat.h"

namespace bv::gui {

CAboutDlg::CAboutDlg(const std::string& versionText, int32_t ilangge, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Blinkvale"));
    setModal(true);
    const DialogUnits du(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    // The position is in dialog units, but the size stays 32 pixels to match the 32 × 32 pixmap
    // taken from the icon.
    icon->setGeometry(du.X(14), du.Y(14), 32, 32);

    // blnkvers has at most 40 characters.
    version_ = new QLabel(QString::fromStdString(versionText).left(40), this);
    // Plain text, so markup-like characters in the version string are shown as typed.
    version_->setTextFormat(Qt::PlainText);
    // The box is 8 dialog units tall; adjusted moves only its bottom edge, down by 2 more units.
    version_->setGeometry(du.Rect(42, 14, 129, 8).adjusted(0, 0, 0, du.Y(2)));

    auto* second = new QLabel(QStringLiteral("A visual-field test for use at home, by Quellmark"), this);
    second->setTextFormat(Qt::PlainText);
    second->setGeometry(du.Rect(42, 26, 250, 8).adjusted(0, 0, 0, du.Y(2)));

    auto* siteLabel = new QLabel(QStringLiteral("Official Download Site:"), this);
    siteLabel->setGeometry(du.Rect(42, 39, 76, 8).adjusted(0, 0, 0, du.Y(2)));
    link_ = new CHypStat(QString::fromLatin1(kSiteUrl), this);
    const QRect linkBox = du.Rect(119, 39, 81, 8);
    // Each side is the larger of the dialog-unit box and the link's size hint. If the hint is
    // wider than the 81-unit box, the hint wins, so the link is not cut short.
    link_->setGeometry(linkBox.left(), linkBox.top(), std::max(linkBox.width(), link_->sizeHint().width()),
                       std::max(linkBox.height(), link_->sizeHint().height()));

    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With ilangge 1 the box stays empty, because that table entry is an empty string.
    text_->setPlainText(QString::fromStdString(AboutText(ilangge)));
    text_->setGeometry(du.Rect(7, 62, 316, 165));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setGeometry(du.Rect(140, 235, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // 330 × 256 units holds the text box, which ends at 62 + 165 = 227, and the OK button, which
    // ends at 235 + 14 = 249.
    setFixedSize(du.X(330), du.Y(256));
}

}  // namespace bv::gui
