#pragma once
// CPasswdDlg: the "Password" dialog. One hidden entry of at most 255 characters that has the
// focus, the warning " WRONG PASSWORD ! ! ! " shown only when asked for, "OK" and "Abort".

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

    CPasswdDlg(QWidget* parent, bool showWarning);

    QString Entry() const;

    QLineEdit* EntryField() const { return edit_; }
    QLabel* WarningLabel() const { return warning_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AbortButton() const { return abort_; }

private:
    QLineEdit* edit_;
    QLabel* warning_;
    QPushButton* ok_;
    QPushButton* abort_;
};

}  // namespace bv::gui
