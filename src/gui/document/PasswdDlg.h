#pragma once
// CPasswdDlg: the "Password" dialog. One hidden entry of at most 255 characters that has the
// focus, the warning " WRONG PASSWORD ! ! ! " shown only when asked for, "OK" and "Abort". For a
// new password a file is about to be enciphered under, a second entry "Confirm Password:" must
// repeat it: OK with two different entries says so and keeps the dialog open.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace bv::gui {

class CPasswdDlg final : public QDialog {
    Q_OBJECT
public:
    // At most this many characters: with its NUL the password fits the 256-byte password block
    // (every accepted character is one Windows-1252 byte).
    static constexpr int kMaxChars = 255;

    CPasswdDlg(QWidget* parent, bool showWarning, bool confirm = false);
    // The warning's words, for a file whose failed opening has other causes than the password.
    void SetWarningText(const QString& text);

    QString Entry() const;

    QLineEdit* ConfirmField() const { return confirm_; }
    QLabel* MismatchLabel() const { return mismatch_; }

public slots:
    void accept() override;

    QLineEdit* EntryField() const { return edit_; }
    QLabel* WarningLabel() const { return warning_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AbortButton() const { return abort_; }

private:
    QLineEdit* edit_;
    QLineEdit* confirm_ = nullptr;
    QLabel* warning_;
    QLabel* mismatch_ = nullptr;
    QPushButton* ok_;
    QPushButton* abort_;
};

// A hidden password field of at most kMaxChars characters that keeps passwords out of the
// clipboard and input methods.
QLineEdit* HiddenPasswordField(QWidget* parent, const QString& objectName);

}  // namespace bv::gui
