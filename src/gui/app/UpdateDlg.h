#pragma once
// CUpdateDlg: "Update Information Blinkvale" — the program icon, a message, the link to the
// maker's site (hidden for an information text) and "SKIP".

#include <QDialog>

class QLabel;
class QPushButton;

namespace bv::gui {

class CHypStat;

class CUpdateDlg final : public QDialog {
    Q_OBJECT
public:
    // The message is shown as plain text: it comes from the update server.
    CUpdateDlg(const QString& message, bool showLink, QWidget* parent);

    QLabel* Message() const { return message_; }
    CHypStat* Link() const { return link_; }
    QPushButton* SkipButton() const { return skip_; }

private:
    QLabel* message_;
    CHypStat* link_;
    QPushButton* skip_;
};

}  // namespace bv::gui
