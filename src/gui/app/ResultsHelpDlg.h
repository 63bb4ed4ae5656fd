#pragma once
// The Help menu's pages: Help › Taking a Test (what to do, from the first start to the saved
// measurement) and Help › Reading the Results (what the maps, the scales, the figures and the
// fixation boxes mean, and what the program cannot tell). Each text is its file in docs/
// (taking-a-test.md, reading-the-results.md), built into the program, so the help and the
// documentation cannot drift apart.

#include <QDialog>

class QTextBrowser;

namespace bv::gui {

enum class HelpPage { kReadingResults, kTakingATest };

class CResultsHelpDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CResultsHelpDlg(QWidget* parent, HelpPage page = HelpPage::kReadingResults);
    QTextBrowser* Text() const { return text_; }

    // The help text as written in the documentation (Markdown).
    static QString HelpMarkdown(HelpPage page = HelpPage::kReadingResults);

private:
    QTextBrowser* text_;
};

}  // namespace bv::gui
