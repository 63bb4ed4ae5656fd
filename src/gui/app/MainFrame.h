#pragma once
// CMainFrame: the main window — the document windows in an MDI area, the menus, the toolbar
// (New, Open, Save, Print, About), the status bar, the Window menu's tiling, drops of .vft files,
// and the save questions when a window or the program closes. It records the primary screen's
// rectangle when it is made; the test run is built on it.

#include <QMainWindow>
#include <QPointer>

#include <vector>

#include "analysis/RawData.h"
#include "document/Document.h"
#include "platform/Canvas.h"

class QAction;
class QMdiArea;
class QMenu;

namespace bv::gui {

class CBlinkvaleApp;
class CChildFrame;

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CBlinkvaleApp& app);
    ~CMainFrame() override;

    CBlinkvaleApp& App() const { return app_; }
    // The full rectangle of the primary monitor, taken once at construction.
    const ScreenRect& ScreenRectangle() const { return screen_; }
    // The instruction picture, drawn once when the window is made; at a first start the page of
    // the first start's three steps (FirstStartPage).
    const Image& InstructionPicture() const { return picture_; }
    bool FirstStartPage() const { return firstStartPage_; }

    // Document windows in the order they were made, without those already closing.
    std::vector<CChildFrame*> Children() const;
    CChildFrame* ActiveChild() const;
    // The active document window's document, or none.
    CBlinkvaleDoc* ActiveDocument() const;
    QMdiArea* Area() const { return area_; }
    QString DocumentTitle(const CBlinkvaleDoc& doc) const;

    // File commands. OnFileNew brings the empty new document to the front while there is one
    // (a program has one at a time), else makes one; the window, or none when it failed.
    CChildFrame* OnFileNew();
    void OnFileOpen();
    // Opens `path`, or activates its window when it is open already; nothing (the reasons shown)
    // when the file cannot be read.
    CChildFrame* OpenDocumentFile(const QString& path);
    // A measurement read back from its recovery copy, in a window of its own as an unsaved one.
    CChildFrame* AddRecoveredDocument(std::unique_ptr<CBlinkvaleDoc> doc);
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnPrint();
    void OnPrintPreview();
    void OnPrintSetup();
    // File > Compare and File > Trend: the page in a window of its own.
    void OnFileCompare();
    void OnFileTrend();
    void OnExportPdf();
    void OnExportDicom();
    void OnAbout();
    void OnReadingResults();
    void OnTakingTest();
    void OnCryptography();
    void OnShowColorTable();
    void OnShowFlashGrid();
    // The active document's test, as SPACE or a double click in its view starts it.
    void OnStartTest();
    void OnWindowTile();
    void OnWindowCascade();
    // The Configuration menu and the comment.
    void OnAcquisition();
    void OnDataAnalysis();
    void OnCalibrateScreen();
    void OnGrafics();
    void OnResetParameter();
    void OnComment();

    // Save or Save As of one document, with the window title and the recent list kept up.
    SaveResult SaveDocument(CChildFrame& child, bool saveAs);
    // The question before a window closes: false keeps it open. A measurement that could not be
    // saved after "Yes" keeps its window open too.
    bool SaveModified(CChildFrame& child);
    void ChildClosing(CChildFrame& child);
    // The question for every document in turn, as when the program closes; false when the user
    // cancelled or a measurement could not be saved.
    bool SaveAllModified();

    bool AutoTile() const { return autoTile_; }
    void TileHorizontally();

    // Enabling and texts of the commands, titles, after anything that changes them.
    void UpdateCommandUI();
    // Repaints every document window and refreshes their titles.
    void UpdateAllViews();

    struct Actions {
        QAction* fileNew = nullptr;
        QAction* fileOpen = nullptr;
        QAction* fileClose = nullptr;
        QAction* fileSave = nullptr;
        QAction* fileSaveAs = nullptr;
        QAction* compare = nullptr;
        QAction* trend = nullptr;
        QAction* exportPdf = nullptr;
        QAction* exportDicom = nullptr;
        QAction* print = nullptr;
        QAction* printPreview = nullptr;
        QAction* printSetup = nullptr;
        QAction* exit = nullptr;
        QAction* colorTable = nullptr;
        QAction* flashGrid = nullptr;
        QAction* cryptography = nullptr;
        QAction* cascade = nullptr;
        QAction* tile = nullptr;
        QAction* about = nullptr;
        QAction* readingResults = nullptr;
        QAction* takingTest = nullptr;
        QAction* acquisition = nullptr;
        QAction* dataAnalysis = nullptr;
        QAction* calibrate = nullptr;
        QAction* grafics = nullptr;
        QAction* resetParameter = nullptr;
        QAction* comment = nullptr;
        QAction* startTest = nullptr;
    };
    const Actions& Commands() const { return actions_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void RebuildRecentMenu();
    void RebuildWindowMenu();
    CChildFrame* AddChild(std::unique_ptr<CBlinkvaleDoc> doc, const QString& title);

    CBlinkvaleApp& app_;
    ScreenRect screen_;
    Image picture_;
    QMdiArea* area_ = nullptr;
    Actions actions_;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentActions_;
    QMenu* extrasMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QMenu* configMenu_ = nullptr;
    bool autoTile_ = false;
    bool firstStartPage_ = false;
    int untitled_ = 0;
};

}  // namespace bv::gui
