#pragma once
// CChildFrame: the window of one document, with its view inside. It owns the document: the
// document lives exactly as long as its window.

#include <QMdiSubWindow>

#include <memory>

namespace bv {
class CBlinkvaleDoc;
}

namespace bv::gui {

class CBlinkvaleApp;
class CBlinkvaleView;
class CMainFrame;

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CMainFrame& main, std::unique_ptr<CBlinkvaleDoc> doc, const QString& title);
    ~CChildFrame() override;

    CBlinkvaleDoc& Document() const { return *doc_; }
    CBlinkvaleView& View() const { return *view_; }
    // The document's title: the file name, or "Blinkvale<n>" before the first save.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);
    // Shows the title with a mark while the document is modified.
    void RefreshTitle();

    // Closing for good (the question has been asked, or the program ends).
    bool IsClosing() const { return closing_; }
    void CloseWithoutQuestion();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CMainFrame& main_;
    // The program outlives its windows; the main frame may be half destroyed when a window
    // still pending deletion goes with it.
    CBlinkvaleApp& app_;
    std::unique_ptr<CBlinkvaleDoc> doc_;
    CBlinkvaleView* view_;
    QString title_;
    bool force_ = false;
    bool closing_ = false;
};

}  // namespace bv::gui
