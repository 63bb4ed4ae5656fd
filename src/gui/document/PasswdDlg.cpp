/*
 * Builds the modal password dialog: one hidden entry, or two for a new password, a red warning
 * label the caller can show or reword, and OK and Abort wired to accept and reject. The caller
 * runs it with exec and reads Entry after acceptance. accept is overridden so that, when a confirm
 * field exists, two different non-empty entries keep the dialog open with the mismatch label
 * shown.
 */
#include "gui/document/PasswdDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/DocumentFile.h"

namespace bv::gui {

// Both the main and the confirm field of a dialog get the same length cap, and neither offers a
// context menu or takes input-method text.
QLineEdit* HiddenPasswordField(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(CPasswdDlg::kMaxChars);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setMinimumWidth(260);
    return edit;
}

void CPasswdDlg::SetWarningText(const QString& text) { warning_->setText(text); }

CPasswdDlg::CPasswdDlg(QWidget* parent, bool showWarning, bool confirm) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Enter Password:"), this);
    edit_ = HiddenPasswordField(this, QStringLiteral("passwordEntry"));
    label->setBuddy(edit_);

    // Added to the layout whether shown or not, so SetWarningText can reword it for a dialog
    // opened with the warning.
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
    // Only this branch sets confirm_ and mismatch_; they are set together, so accept tests
    // confirm_ alone.
    if (confirm) {
        auto* confirmLabel = new QLabel(QStringLiteral("Confirm Password:"), this);
        confirm_ = HiddenPasswordField(this, QStringLiteral("passwordConfirm"));
        confirmLabel->setBuddy(confirm_);
        mismatch_ = new QLabel(QStringLiteral("The two entries differ: type the password again."), this);
        mismatch_->setObjectName(QStringLiteral("passwordMismatch"));
        mismatch_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
        mismatch_->setVisible(false);
        layout->addWidget(confirmLabel);
        layout->addWidget(confirm_);
        layout->addWidget(mismatch_);
        setTabOrder(edit_, confirm_);
    }
    layout->addWidget(warning_);
    layout->addLayout(buttons);

    edit_->setFocus(Qt::OtherFocusReason);
}

QString CPasswdDlg::Entry() const { return edit_->text(); }

void CPasswdDlg::accept() {
    // An empty entry is an abort whatever the second field holds.
    if (confirm_ != nullptr && !edit_->text().isEmpty() && confirm_->text() != edit_->text()) {
        // The confirmation is cleared and the first entry selected so both are typed again. The
        // mismatch label stays visible until the dialog closes.
        mismatch_->setVisible(true);
        confirm_->clear();
        edit_->selectAll();
        edit_->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace bv::gui
