#include "gui/document/PasswdDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/DocumentFile.h"

namespace bv::gui {

CPasswdDlg::CPasswdDlg(QWidget* parent, bool showWarning) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("passwordEntry"));
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMaxLength(kMaxChars);
    // Passwords must not land in the clipboard or be offered by input methods.
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit_->setMinimumWidth(260);
    label->setBuddy(edit_);

    warning_ = new QLabel(QString::fromLatin1(kMsgWrongPassword), this);
    warning_->setObjectName(QStringLiteral("wrongPassword"));
    warning_->setTextFormat(Qt::PlainText);
    warning_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    warning_->setVisible(showWarning);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    abort_ = new QPushButton(QStringLiteral("Abort"), this);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(abort_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(abort_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(warning_);
    layout->addLayout(buttons);

    edit_->setFocus(Qt::OtherFocusReason);
}

QString CPasswdDlg::Entry() const { return edit_->text(); }

}  // namespace bv::gui
