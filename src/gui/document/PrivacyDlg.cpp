/*
 * Builds the Privacy dialog from the current parameters and session password, checks the session
 * password on OK, and turns the dialog's state into a PrivacyChoice that ApplyPrivacyChoice writes
 * back. The caller passes theParam and the Windows-1252 session password, runs the dialog, reads
 * Choice after acceptance and hands it to ApplyPrivacyChoice, which can still refuse it. Both
 * password fields start with the stored password, so leaving it unchanged needs no second typing.
 * ApplyPrivacyChoice also marks the open documents whose saved form changes.
 */
#include "gui/document/PrivacyDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/AppState.h"
#include "document/Document.h"
#include "document/PasswordEntry.h"
#include "gui/document/PasswdDlg.h"
#include "gui/platform/GuiPrompt.h"
#include "params/Param.h"
#include "util/TextCodec.h"

namespace bv::gui {

// prompt_ is held by reference: the GuiPrompt must outlive the dialog, since accept shows its
// messages through it.
CPrivacyDlg::CPrivacyDlg(const CParam& theParam, const std::string& sessionPasswordCp1252, GuiPrompt& prompt,
                         QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setWindowTitle(QStringLiteral("Privacy"));
    setModal(true);

    anonymous_ = new QCheckBox(QStringLiteral("Anonymous Print Out"), this);
    comment_ = new QCheckBox(QStringLiteral("Still show Comment in Print Out"), this);
    encrypt_ = new QCheckBox(QStringLiteral("Encrypt Data"), this);
    session_ = new QCheckBox(QStringLiteral("Use Session Password (activate Encrypt Data ! ! !)"), this);
    // What each encipherment protects against, in the words of the help page.
    compatible_ = new QRadioButton(
        QStringLiteral("Compatible encryption: files older programs read; keeps out casual readers"), this);
    strong_ = new QRadioButton(
        QStringLiteral("Strong encryption: keeps out anyone without the password, and shows any change"), this);
    compatible_->setObjectName(QStringLiteral("compatibleCipher"));
    strong_->setObjectName(QStringLiteral("strongCipher"));
    auto* label = new QLabel(QStringLiteral("Session Password (for all files, use long password):"), this);
    entry_ = HiddenPasswordField(this, QStringLiteral("sessionPassword"));
    label->setBuddy(entry_);
    auto* confirmLabel = new QLabel(QStringLiteral("Confirm Password:"), this);
    confirm_ = HiddenPasswordField(this, QStringLiteral("sessionPasswordConfirm"));
    confirmLabel->setBuddy(confirm_);

    anonymous_->setChecked(theParam.banonym != 0);
    comment_->setChecked(theParam.bcommnt != 0);
    // Only the value 1 checks these boxes; for example iencrypt 2 shows unchecked, and applying
    // the choice then stores 0.
    encrypt_->setChecked(theParam.iencrypt == 1);
    session_->setChecked(theParam.isesspwd == 1);
    (theParam.icipher == 1 ? strong_ : compatible_)->setChecked(true);
    // The radio buttons follow the Encrypt box, once now and on each toggle. A disabled button
    // keeps its checked state, so Choice still reports the cipher.
    auto enableCiphers = [this] {
        compatible_->setEnabled(encrypt_->isChecked());
        strong_->setEnabled(encrypt_->isChecked());
    };
    enableCiphers();
    connect(encrypt_, &QCheckBox::toggled, this, enableCiphers);
    // initialEntry_ keeps the text shown at opening; accept compares against it to decide whether
    // the confirmation must match.
    initialEntry_ = QString::fromStdString(Cp1252ToUtf8(sessionPasswordCp1252));
    entry_->setText(initialEntry_);
    confirm_->setText(initialEntry_);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    abort_ = new QPushButton(QStringLiteral("Abort"), this);
    connect(ok_, &QPushButton::clicked, this, &CPrivacyDlg::accept);
    connect(abort_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(abort_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(anonymous_);
    layout->addWidget(comment_);
    layout->addSpacing(8);
    layout->addWidget(encrypt_);
    auto* ciphers = new QVBoxLayout;
    ciphers->setContentsMargins(20, 0, 0, 0);
    ciphers->addWidget(compatible_);
    ciphers->addWidget(strong_);
    layout->addLayout(ciphers);
    layout->addWidget(session_);
    layout->addWidget(label);
    layout->addWidget(entry_);
    layout->addWidget(confirmLabel);
    layout->addWidget(confirm_);
    layout->addLayout(buttons);
}

PrivacyChoice CPrivacyDlg::Choice() const {
    PrivacyChoice c;
    c.anonymous = anonymous_->isChecked();
    c.showComment = comment_->isChecked();
    c.encrypt = encrypt_->isChecked();
    c.strongCipher = strong_->isChecked();
    c.sessionPassword = session_->isChecked();
    c.sessionPasswordText = entry_->text().toStdString();
    return c;
}

void CPrivacyDlg::accept() {
    // This runs before the match test, so such a password is refused even when both fields agree.
    if (!IsCp1252Representable(entry_->text().toStdString())) {
        prompt_.ShowMessage(kMsgPasswordCharset, "Attention", MessageIcon::Exclamation);
        entry_->setFocus();
        return;
    }
    // A confirmation is needed only for a changed password. For example, opened with "abc",
    // keeping "abc" passes whatever the second field holds; typing "abd" needs "abd" there too.
    // Clearing the first field needs an empty confirmation.
    if (entry_->text() != initialEntry_ && confirm_->text() != entry_->text()) {
        prompt_.ShowMessage("The two entries of the session password differ: type it again.", "Attention",
                            MessageIcon::Exclamation);
        confirm_->clear();
        entry_->selectAll();
        entry_->setFocus();
        return;
    }
    QDialog::accept();
}

bool ApplyPrivacyChoice(AppState& app, const PrivacyChoice& choice) {
    // An empty entry keeps the empty string and clears the session password. PasswordBytes runs
    // only on a non-empty entry, and an empty result from it returns false before any parameter is
    // touched.
    std::optional<std::string> session = std::string();
    if (!choice.sessionPasswordText.empty()) session = PasswordBytes(choice.sessionPasswordText);
    if (!session) return false;

    CParam& p = app.theParam;
    p.banonym = choice.anonymous ? 1 : 0;
    p.bcommnt = choice.showComment ? 1 : 0;
    // Computed before icipher is overwritten below; read afterwards it would always be false.
    const bool cipherChanged = (p.icipher == 1) != choice.strongCipher;
    p.iencrypt = choice.encrypt ? 1 : 0;
    p.icipher = choice.strongCipher ? 1 : 0;
    p.isesspwd = choice.sessionPassword ? 1 : 0;
    app.sessionPassword = *session;
    // The next save of these documents changes form (plain, compatible or strong).
    for (CBlinkvaleDoc* doc : app.documents) {
        const bool enciphered = doc->m_param.iencrypt == 1 && p.iencrypt == 1;
        if (doc->m_param.iencrypt != p.iencrypt || (enciphered && cipherChanged)) doc->SetModified(true);
    }
    return true;
}

}  // namespace bv::gui
