#pragma once
// Help › Reading the Results: what the maps, the scales, the figures and the fixation boxes
// mean, and what the program cannot tell. The text is docs/reading-the-results.md, built into
// the program, so the help and the documentation cannot drift apart.

#include <QDialog>

class QTextBrowser;

namespace bv::gui {

class CResultsHelpDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CResultsHelpDlg(QWidget* parent);
    QTextBrowser* Text() const { return text_; }

    // The help text as written in the documentation (Markdown).
    static QString HelpMarkdown();

private:
    QTextBrowser* text_;
};

}  // namespace bv::gui
