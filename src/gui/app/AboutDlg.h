#pragma once
// CAboutDlg: "About Blinkvale" — the program icon, the version text stored at start-up, a
// second line, the official download site as a link, and the About text.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTextEdit;

namespace bv::gui {

class CHypStat;

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    // `versionText` is blnkvers; `ilangge` chooses the About text.
    CAboutDlg(const std::string& versionText, int32_t ilangge, QWidget* parent);

    QLabel* Version() const { return version_; }
    QTextEdit* Text() const { return text_; }
    CHypStat* Link() const { return link_; }

private:
    QLabel* version_;
    QTextEdit* text_;
    CHypStat* link_;
};

}  // namespace bv::gui
