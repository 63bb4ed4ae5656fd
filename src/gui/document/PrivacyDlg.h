#pragma once
// The "Privacy" dialog (Options > Cryptography): anonymous print-out, the comment in an
// anonymous print-out, encryption of saved files, the session password and its entry.
// ApplyPrivacyChoice stores an accepted choice and marks the documents whose next save changes
// form.

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QRadioButton;
class QLineEdit;
class QPushButton;

namespace bv {
class AppState;
class CParam;
}  // namespace bv

namespace bv::gui {

class GuiPrompt;

struct PrivacyChoice {
    bool anonymous = false;      // banonym
    bool showComment = false;    // bcommnt
    bool encrypt = false;        // iencrypt
    bool strongCipher = false;   // icipher
    bool sessionPassword = false;  // isesspwd
    std::string sessionPasswordText;  // UTF-8 as typed
};

class CPrivacyDlg final : public QDialog {
    Q_OBJECT
public:
    // Opens with the options of theParam and the session password (Windows-1252 bytes).
    CPrivacyDlg(const CParam& theParam, const std::string& sessionPasswordCp1252, GuiPrompt& prompt,
                QWidget* parent);

    PrivacyChoice Choice() const;

    QCheckBox* AnonymousBox() const { return anonymous_; }
    QCheckBox* CommentBox() const { return comment_; }
    QCheckBox* EncryptBox() const { return encrypt_; }
    QCheckBox* SessionBox() const { return session_; }
    QRadioButton* CompatibleButton() const { return compatible_; }
    QRadioButton* StrongButton() const { return strong_; }
    QLineEdit* SessionEntry() const { return entry_; }
    // A new session password is typed twice: files get enciphered under it.
    QLineEdit* SessionConfirm() const { return confirm_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AbortButton() const { return abort_; }

public slots:
    // Refuses a session password with characters a file password cannot hold, and stays open.
    void accept() override;

private:
    GuiPrompt& prompt_;
    QCheckBox* anonymous_;
    QCheckBox* comment_;
    QCheckBox* encrypt_;
    QCheckBox* session_;
    QRadioButton* compatible_;
    QRadioButton* strong_;
    QLineEdit* entry_;
    QLineEdit* confirm_;
    QString initialEntry_;
    QPushButton* ok_;
    QPushButton* abort_;
};

// Stores the four options and the encipherment into theParam (1 or 0) and the entry as the session password, then
// marks modified every document whose next save changes form (plain, compatible or strong). False,
// with nothing changed, when the entry has a character without a Windows-1252 byte.
bool ApplyPrivacyChoice(AppState& app, const PrivacyChoice& choice);

}  // namespace bv::gui
