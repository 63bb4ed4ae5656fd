/*
 * CMainFrame is the MDI main window. It builds the actions, menus, toolbar and status bar, and
 * routes each command to the active CChildFrame, its view or document, or to the program's state
 * in CBlinkvaleApp. Document windows are made only through AddChild, from New, Open, the recent
 * list, drops and recovered measurements. Children and ActiveChild leave out windows already
 * marked closing, so the commands and menus never act on a window on its way out. Closing the
 * frame ends a running test, asks about each modified measurement, and only then closes the
 * children without a second question.
 */
#include "gui/app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <functional>

#include "document/AppState.h"
#include "gui/app/AboutDlg.h"
#include "gui/app/AppIcon.h"
#include "gui/app/AppInfo.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/DicomExportAction.h"
#include "gui/app/SeriesCommands.h"
#include "gui/app/FrameGeometry.h"
#include "gui/app/RecentFiles.h"
#include "gui/app/RecoveryCopies.h"
#include "gui/app/ResultsHelpDlg.h"
#include "gui/document/PrivacyDlg.h"
#include "gui/platform/GuiPrompt.h"
#include "gui/platform/QtPrompt.h"
#include "gui/settings/AcqDlgReg.h"
#include "gui/settings/AnaDlgReg.h"
#include "gui/settings/CalibrationAssistant.h"
#include "gui/settings/CommentDlg.h"
#include "gui/settings/GfxDlgReg.h"
#include "gui/settings/ResetDlg.h"
#include "settings/AnalysisSheet.h"
#include "settings/CommentCommand.h"
#include "settings/ResetCommand.h"
#include "gui/view/BlinkvaleView.h"
#include "gui/view/RunHost.h"
#include "platform/Clock.h"
#include "qtcanvas/PageRender.h"
#include "view/FirstStartPicture.h"

namespace bv::gui {
namespace {

// The screen as left, top, right and bottom edges, with right and bottom one past the last pixel.
// Without a primary screen, a 1920 × 1080 area at the origin is used.
ScreenRect PrimaryScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without any screen the test geometry of the original program's common monitor stands in.
    const QRect g = screen != nullptr ? screen->geometry() : QRect(0, 0, 1920, 1080);
    return ScreenRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

// Only the suffix is checked, ignoring case, so "EYE.VFT" passes; the file's content is not looked
// at here.
bool IsVftFile(const QString& path) { return path.endsWith(QLatin1String(".vft"), Qt::CaseInsensitive); }

// The same file reached by another spelling of its path is the same document.
QString CanonicalPath(const QString& path) {
    // canonicalFilePath resolves links but is empty for a file that does not exist. The absolute
    // path then still gives a key for comparing open documents and for the recent list.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

// The screen rectangle is taken once, here; later screen changes do not move it.
CMainFrame::CMainFrame(CBlinkvaleApp& app) : app_(app), screen_(PrimaryScreenRect()) {
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    // Turns the edges back into width and height for MainFrameGeometry: right − left is the width,
    // because right is one past the last pixel.
    const QRect screen(screen_.left, screen_.top, screen_.right - screen_.left, screen_.bottom - screen_.top);
    setGeometry(MainFrameGeometry(screen));

    area_ = new QMdiArea(this);
    // Creation order makes both activation cycling and the order of Children() follow the order in
    // which the windows were opened, which the Window menu numbers.
    area_->setActivationOrder(QMdiArea::CreationOrder);
    area_->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(area_);
    // Resizes of the viewport reach eventFilter, which re-tiles while Tile is checked.
    area_->viewport()->installEventFilter(this);
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUI(); });

    // The actions must exist before the menus and the toolbar add them.
    CreateActions();
    CreateMenus();

    auto* toolbar = addToolBar(QStringLiteral("Standard"));
    toolbar->setObjectName(QStringLiteral("standardToolbar"));
    toolbar->setMovable(true);
    toolbar->addAction(actions_.fileNew);
    toolbar->addAction(actions_.fileOpen);
    toolbar->addAction(actions_.fileSave);
    toolbar->addSeparator();
    toolbar->addAction(actions_.print);
    toolbar->addSeparator();
    toolbar->addAction(actions_.startTest);
    toolbar->addAction(actions_.about);

    // The idle text comes back whenever a command's status text goes.
    statusBar()->showMessage(QStringLiteral("Ready"));
    // An empty text arrives when a timed message runs out or a status tip is cleared. Showing
    // "Ready" then is not empty itself, so it does not trigger this handler again.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) statusBar()->showMessage(QStringLiteral("Ready"));
    });

    // A first start, meaning no settings file existed, shows the start page; every later start
    // shows the instruction picture.
    firstStartPage_ = app_.FirstStart();
    picture_ = firstStartPage_ ? RenderStartPage(DrawFirstStartPicture) : RenderInstructionPicture();
    // Greys the document commands and hides the document menus before any document exists.
    UpdateCommandUI();
}

// Deleting each sub-window runs its destructor, which ends that document's run and drops its
// recovery copy. This happens while the application state is still alive.
CMainFrame::~CMainFrame() {
    // The documents go before the application's state they are registered in.
    for (QMdiSubWindow* w : area_->subWindowList()) delete w;
}

void CMainFrame::CreateActions() {
    // Each action is parented to the frame, which owns it. Its triggered signal calls the stored
    // handler.
    auto make = [this](const QString& text, const QString& tip, std::function<void()> handler) {
        auto* action = new QAction(text, this);
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
        return action;
    };
    // The "\tCtrl+N" part only shows the key in the menu; setShortcut sets the platform's key for
    // New.
    actions_.fileNew = make(QStringLiteral("&New\tCtrl+N"), QStringLiteral("Create a new document"), [this] { OnFileNew(); });
    actions_.fileNew->setIcon(ToolIcon(ToolPicture::New));
    actions_.fileNew->setShortcut(QKeySequence::New);
    actions_.fileOpen = make(QStringLiteral("&Open...\tCtrl+O"), QStringLiteral("Open an existing document"),
                             [this] { OnFileOpen(); });
    actions_.fileOpen->setIcon(ToolIcon(ToolPicture::Open));
    actions_.fileOpen->setShortcut(QKeySequence::Open);
    actions_.fileClose = make(QStringLiteral("&Close"), QStringLiteral("Close the active document"),
                              [this] { OnFileClose(); });
    actions_.fileSave = make(QStringLiteral("&Save\tCtrl+S"), QStringLiteral("Save the active document"),
                             [this] { OnFileSave(); });
    actions_.fileSave->setIcon(ToolIcon(ToolPicture::Save));
    actions_.fileSave->setShortcut(QKeySequence::Save);
    actions_.fileSaveAs = make(QStringLiteral("Save &As..."), QStringLiteral("Save the active document with a new name"),
                               [this] { OnFileSaveAs(); });
    actions_.compare = make(QStringLiteral("Co&mpare..."),
                            QStringLiteral("Compare two measurements of one eye: both maps and their difference"),
                            [this] { OnFileCompare(); });
    actions_.trend = make(QStringLiteral("&Trend..."),
                          QStringLiteral("The trend of three or more measurements of one eye over time"),
                          [this] { OnFileTrend(); });
    actions_.exportPdf = make(QStringLiteral("&Export PDF..."), QStringLiteral("Write the printed page into a PDF file"),
                              [this] { OnExportPdf(); });
    actions_.exportDicom = make(QStringLiteral("Export &DICOM..."),
                                QStringLiteral("Write the measurement as a DICOM visual-field object for a clinic"),
                                [this] { OnExportDicom(); });
    actions_.print = make(QStringLiteral("&Print...\tCtrl+P"), QStringLiteral("Print the active document"),
                          [this] { OnPrint(); });
    actions_.print->setIcon(ToolIcon(ToolPicture::Print));
    actions_.print->setShortcut(QKeySequence::Print);
    actions_.printPreview = make(QStringLiteral("Print Pre&view"), QStringLiteral("Display full pages"),
                                 [this] { OnPrintPreview(); });
    actions_.printSetup = make(QStringLiteral("P&rint Setup..."), QStringLiteral("Change the printer and printing options"),
                               [this] { OnPrintSetup(); });
    // Exit goes through close(), so it asks the same questions in closeEvent as the window's own
    // close button.
    actions_.exit = make(QStringLiteral("E&xit"), QStringLiteral("Quit the application; prompts to save documents"),
                         [this] { close(); });
    actions_.colorTable = make(QStringLiteral("Show &Color Table"), QStringLiteral("Display Legend Color Coding in Maps"),
                               [this] { OnShowColorTable(); });
    actions_.flashGrid = make(QStringLiteral("Show &Flash Grid"), QStringLiteral("Display Locations of measured Flashes"),
                              [this] { OnShowFlashGrid(); });
    actions_.cryptography = make(QStringLiteral("&Cryptography"), QStringLiteral("Encryption and privacy of your data"),
                                 [this] { OnCryptography(); });
    actions_.cascade = make(QStringLiteral("&Cascade"), QStringLiteral("Arrange windows so they overlap"),
                            [this] { OnWindowCascade(); });
    actions_.tile = make(QStringLiteral("&Tile"),
                         QStringLiteral("Arrange windows as non-overlapping tiles, also after every resize"),
                         [this] { OnWindowTile(); });
    // The check mark mirrors autoTile_: OnWindowTile toggles it and Cascade clears it.
    actions_.tile->setCheckable(true);
    actions_.about = make(QStringLiteral("&About Blinkvale..."),
                          QStringLiteral("Display program information, version number and copyright"),
                          [this] { OnAbout(); });
    actions_.about->setIcon(ToolIcon(ToolPicture::About));
    actions_.readingResults = make(QStringLiteral("&Reading the Results"),
                                   QStringLiteral("What the maps, the figures and the fixation boxes mean"),
                                   [this] { OnReadingResults(); });
    actions_.takingTest = make(QStringLiteral("&Taking a Test"),
                               QStringLiteral("How to set up, sit, cover one eye and answer, from the first start on"),
                               [this] { OnTakingTest(); });
    // The status texts name the command, then (after the line break) its short tip.
    actions_.acquisition = make(QStringLiteral("&Acquisition..."),
                                QStringLiteral("Set Data Acquisition Parameter for Measurements"), [this] { OnAcquisition(); });
    actions_.dataAnalysis = make(QStringLiteral("&Data Analysis..."),
                                 QStringLiteral("Set Parameter for Data Analysis and Calibration"), [this] { OnDataAnalysis(); });
    actions_.calibrate = make(QStringLiteral("Calibrate &Screen..."),
                              QStringLiteral("Screen size and head distance with a bank card and the blind spot"),
                              [this] { OnCalibrateScreen(); });
    actions_.grafics = make(QStringLiteral("&Grafics..."), QStringLiteral("Customize Grafics and Print Outs"),
                            [this] { OnGrafics(); });
    actions_.resetParameter = make(QStringLiteral("&Reset Parameter..."), QStringLiteral("Reset to Factory Parameter"),
                                   [this] { OnResetParameter(); });
    actions_.comment = make(QStringLiteral("&Comment"), QStringLiteral("Describe the measurement, e.g. which eye"),
                            [this] { OnComment(); });
    // Short tool tips, while the status tips keep the longer description.
    actions_.acquisition->setToolTip(QStringLiteral("Acquisition"));
    actions_.dataAnalysis->setToolTip(QStringLiteral("Analysis"));
    actions_.grafics->setToolTip(QStringLiteral("Grafics"));
    actions_.resetParameter->setToolTip(QStringLiteral("Reset Parameter"));
    actions_.startTest = make(QStringLiteral("&Start Test\tSpace"),
                              QStringLiteral("Start the visual-field test of the active document"),
                              [this] { OnStartTest(); });
    actions_.startTest->setIcon(ToolIcon(ToolPicture::StartTest));
}

void CMainFrame::CreateMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu_->addAction(actions_.fileNew);
    fileMenu_->addAction(actions_.fileOpen);
    fileMenu_->addAction(actions_.fileClose);
    fileMenu_->addAction(actions_.fileSave);
    fileMenu_->addAction(actions_.fileSaveAs);
    fileMenu_->addSeparator();
    fileMenu_->addAction(actions_.compare);
    fileMenu_->addAction(actions_.trend);
    fileMenu_->addSeparator();
    fileMenu_->addAction(actions_.exportPdf);
    fileMenu_->addAction(actions_.exportDicom);
    fileMenu_->addAction(actions_.print);
    fileMenu_->addAction(actions_.printPreview);
    fileMenu_->addAction(actions_.printSetup);
    // Kept so that RebuildRecentMenu can hide it while the list is empty.
    recentSeparator_ = fileMenu_->addSeparator();
    // A fixed pool of kMaxEntries hidden actions, made once. RebuildRecentMenu only changes their
    // text, data and visibility. Each action opens the path held in its data at the moment it is
    // triggered.
    for (int i = 0; i < RecentFiles::kMaxEntries; ++i) {
        auto* action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, action] { OpenDocumentFile(action->data().toString()); });
        fileMenu_->addAction(action);
        recentActions_.push_back(action);
    }
    fileMenu_->addSeparator();
    fileMenu_->addAction(actions_.exit);

    auto* view = menuBar()->addMenu(QStringLiteral("&View"));
    // The toolbar and status bar toggles are added once they exist (below, via the dock menu).
    connect(view, &QMenu::aboutToShow, this, [this, view] {
        view->clear();
        for (QToolBar* bar : findChildren<QToolBar*>()) {
            QAction* toggle = bar->toggleViewAction();
            toggle->setText(QStringLiteral("&Toolbar"));
            view->addAction(toggle);
        }
        QAction* status = view->addAction(QStringLiteral("&Status Bar"));
        status->setCheckable(true);
        status->setChecked(statusBar()->isVisible());
        connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
    });

    extrasMenu_ = menuBar()->addMenu(QStringLiteral("E&xtras"));
    extrasMenu_->addAction(actions_.startTest);
    extrasMenu_->addSeparator();
    extrasMenu_->addAction(actions_.colorTable);
    extrasMenu_->addAction(actions_.flashGrid);

    auto* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->addAction(actions_.cryptography);

    configMenu_ = menuBar()->addMenu(QStringLiteral("&Configuration"));
    configMenu_->addAction(actions_.acquisition);
    configMenu_->addAction(actions_.dataAnalysis);
    configMenu_->addAction(actions_.calibrate);
    configMenu_->addAction(actions_.grafics);
    configMenu_->addSeparator();
    configMenu_->addAction(actions_.resetParameter);
    // The comment is a command of the document's menu bar itself.
    menuBar()->addAction(actions_.comment);

    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
    // Rebuilt on every opening so titles and the check mark match the windows at that moment. It
    // is built once now so the menu is not empty before it is first opened.
    connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::RebuildWindowMenu);
    RebuildWindowMenu();

    auto* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actions_.takingTest);
    help->addAction(actions_.readingResults);
    help->addSeparator();
    help->addAction(actions_.about);

    // Reads app_.Recent(), so the RecentFiles object must exist before the frame is built;
    // InitInstance makes it first.
    RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
    const QStringList& entries = app_.Recent().Entries();
    for (size_t i = 0; i < recentActions_.size(); ++i) {
        QAction* action = recentActions_[i];
        if (static_cast<qsizetype>(i) < entries.size()) {
            const QString& path = entries[static_cast<qsizetype>(i)];
            QString shown = path;
            // A '&' in the path is doubled so the menu shows it instead of taking it as a
            // mnemonic. The number becomes the mnemonic: "/a&b.vft" in first place reads "&1
            // /a&&b.vft".
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            action->setData(path);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    // Only the separator is hidden for an empty list; the pooled actions are already invisible.
    recentSeparator_->setVisible(!entries.isEmpty());
}

void CMainFrame::RebuildWindowMenu() {
    windowMenu_->clear();
    windowMenu_->addAction(actions_.cascade);
    windowMenu_->addAction(actions_.tile);
    const std::vector<CChildFrame*> children = Children();
    if (!children.empty()) windowMenu_->addSeparator();
    CChildFrame* active = ActiveChild();
    int n = 0;
    for (CChildFrame* child : children) {
        QString title = child->Title();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Numbers run 1, 2, … in creation order, skipping windows that are closing.
        QAction* action = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        action->setCheckable(true);
        action->setChecked(child == active);
        // The lambda holds a raw pointer to the window. It activates the window only if the window
        // is still among Children(), so a window closed since the menu was built is ignored.
        connect(action, &QAction::triggered, this, [this, child] {
            for (CChildFrame* c : Children())
                if (c == child) area_->setActiveSubWindow(c);
        });
    }
}

// A window whose close was accepted but which is not yet deleted is left out, so no command or
// menu reaches it.
std::vector<CChildFrame*> CMainFrame::Children() const {
    std::vector<CChildFrame*> children;
    for (QMdiSubWindow* w : area_->subWindowList(QMdiArea::CreationOrder)) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (child != nullptr && !child->IsClosing()) children.push_back(child);
    }
    return children;
}

// A closing current window counts as no active window.
CChildFrame* CMainFrame::ActiveChild() const {
    auto* child = qobject_cast<CChildFrame*>(area_->currentSubWindow());
    return child != nullptr && !child->IsClosing() ? child : nullptr;
}

// Gives an empty string when the document has no open window.
QString CMainFrame::DocumentTitle(const CBlinkvaleDoc& doc) const {
    for (CChildFrame* child : Children())
        if (&child->Document() == &doc) return child->Title();
    return QString();
}

// The new child takes ownership of the document; addSubWindow makes the MDI area the child's
// parent.
CChildFrame* CMainFrame::AddChild(std::unique_ptr<CBlinkvaleDoc> doc, const QString& title) {
    auto* child = new CChildFrame(*this, std::move(doc), title);
    area_->addSubWindow(child);
    // Before the main window is first shown its parts have no size yet.
    if (!isVisible() && layout() != nullptr) layout()->activate();
    // The free area of the MDI client, less one window frame and caption.
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child);
    // The MDI area's own contents: its viewport is sized only when the window is first shown.
    const QSize free = area_->contentsRect().size();
    // The child's geometry comes from the free area less one frame width across and one frame and
    // caption down. ChildFrameGeometry expects docCount to count the new document already.
    child->setGeometry(ChildFrameGeometry(free.width() - frame, free.height() - frame - caption,
                                          app_.State().docCount));
    // The child is shown normal, made active, and its view gets focus, so keys go to the new
    // document at once.
    child->showNormal();
    area_->setActiveSubWindow(child);
    child->View().setFocus();
    UpdateCommandUI();
    return child;
}

CChildFrame* CMainFrame::OnFileNew() {
    // There is one empty new document at a time, the one a test starts in: New brings it to the
    // front wherever it is hidden (behind a measurement, minimised) instead of doing nothing.
    for (CChildFrame* child : Children()) {
        // The empty new document is the one with no measurement that still accepts one. A
        // minimised one is restored before being raised.
        if (child->Document().m_noMeasurement == 1 && child->Document().m_acceptsMeasurement == 1) {
            if (child->isMinimized()) child->showNormal();
            area_->setActiveSubWindow(child);
            child->raise();
            child->View().setFocus();
            UpdateCommandUI();
            return child;
        }
    }
    auto doc = std::make_unique<CBlinkvaleDoc>(app_.State());
    // The document is given the steady clock's frequency as a double. A false result makes no
    // window and returns null.
    if (!doc->OnNewDocument(static_cast<double>(SteadyClock().Frequency()))) return nullptr;
    // untitled_ only counts up within this frame, and recovered documents use it too. Closing
    // "Blinkvale1" and choosing New gives "Blinkvale2".
    return AddChild(std::move(doc), QStringLiteral("%1%2").arg(QString::fromLatin1(kDocumentBaseName)).arg(++untitled_));
}

void CMainFrame::OnFileOpen() {
    // Each chosen path is opened in turn; a path that fails does not stop the others.
    for (const std::string& path : app_.Prompt().AskOpenPaths()) OpenDocumentFile(FromLocalPath(path));
}

CChildFrame* CMainFrame::OpenDocumentFile(const QString& path) {
    // Compares the canonical local path with each open document's PathName. A file already open is
    // only brought to the front: it is not read again and the recent list is left as it is.
    const QString canonical = CanonicalPath(path);
    const std::string local = ToLocalPath(canonical);
    for (CChildFrame* child : Children()) {
        if (child->Document().PathName() == local) {
            area_->setActiveSubWindow(child);
            return child;
        }
    }
    auto doc = std::make_unique<CBlinkvaleDoc>(app_.State());
    // After a failed open, the recent entry is removed only when the file no longer exists. A file
    // that exists but could not be opened stays in the list.
    if (!doc->OnOpenDocument(local)) {
        if (!QFileInfo::exists(canonical)) {
            app_.Recent().Remove(canonical);
            RebuildRecentMenu();
        }
        return nullptr;
    }
    // The window's title is the file name alone, without its folder; the recent list keeps the
    // canonical path.
    CChildFrame* child = AddChild(std::move(doc), QFileInfo(canonical).fileName());
    app_.Recent().Add(canonical);
    RebuildRecentMenu();
    return child;
}

// Recovered measurements have no file, so they get the next untitled name. All titles and views
// are then refreshed.
CChildFrame* CMainFrame::AddRecoveredDocument(std::unique_ptr<CBlinkvaleDoc> doc) {
    CChildFrame* child =
        AddChild(std::move(doc), QStringLiteral("%1%2").arg(QString::fromLatin1(kDocumentBaseName)).arg(++untitled_));
    UpdateAllViews();
    return child;
}

// A document that cannot be saved gives Cancelled with no dialog. After a successful save, the
// recovery copy is dropped, the title becomes the new file name, the path goes to the top of the
// recent list and the status bar shows it for five seconds.
SaveResult CMainFrame::SaveDocument(CChildFrame& child, bool saveAs) {
    CBlinkvaleDoc& doc = child.Document();
    if (!doc.CanSave()) return SaveResult::Cancelled;
    const SaveResult result = saveAs ? doc.OnFileSaveAs() : doc.OnFileSave();
    if (result == SaveResult::Saved) {
        // Saved: its recovery copy has done its work.
        app_.Recovery().Forget(doc);
        const QString path = FromLocalPath(doc.PathName());
        child.SetTitle(QFileInfo(path).fileName());
        app_.Recent().Add(path);
        RebuildRecentMenu();
        statusBar()->showMessage(QStringLiteral("Saved %1").arg(path), 5000);
    }
    // A save can mark other documents modified (their next save changes form).
    UpdateAllViews();
    // Runs whatever the result, so Save and Save As follow the document's new state.
    UpdateCommandUI();
    return result;
}

void CMainFrame::OnFileSave() {
    if (CChildFrame* child = ActiveChild()) SaveDocument(*child, false);
}

void CMainFrame::OnFileSaveAs() {
    if (CChildFrame* child = ActiveChild()) SaveDocument(*child, true);
}

void CMainFrame::OnFileClose() {
    if (CChildFrame* child = ActiveChild()) child->close();
}

// Only a modified document that has a measurement is asked about. Its window is activated first,
// so the person sees which document the question is about.
bool CMainFrame::SaveModified(CChildFrame& child) {
    CBlinkvaleDoc& doc = child.Document();
    if (doc.m_noMeasurement == 0 && doc.IsModified()) {
        area_->setActiveSubWindow(&child);
        switch (app_.Prompt().AskSaveFile()) {
            case SaveAnswer::Cancel:
                return false;
            case SaveAnswer::No:
                break;
            case SaveAnswer::Yes: {
                // A measurement that did not reach its file keeps its window: closing now would lose it.
                const SaveResult result = SaveDocument(child, false);
                // NotNeeded counts as success. Any other failure keeps the window, so an unsaved
                // measurement is not lost.
                if (result != SaveResult::Saved && result != SaveResult::NotNeeded) return false;
                break;
            }
        }
    }
    // Clearing the mark after No or a save lets the later close pass without asking a second time.
    // This applies both to the child's own closeEvent and to the closes that follow
    // SaveAllModified.
    doc.SetModified(false);
    return true;
}

void CMainFrame::ChildClosing(CChildFrame&) {
    UpdateCommandUI();
}

// Asks in creation order and stops at the first Cancel or failed save. The documents already
// answered keep their mark cleared, and UpdateAllViews shows this in their titles.
bool CMainFrame::SaveAllModified() {
    for (CChildFrame* child : Children()) {
        if (!SaveModified(*child)) {
            UpdateAllViews();
            return false;
        }
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A running test ends first, as ESC ends it: no question may appear over it, and no run may
    // outlive its document.
    if (RunHost* host = app_.Runs()) host->EndRun();
    if (!SaveAllModified()) {
        event->ignore();
        return;
    }
    // Every remaining modified mark has just been cleared or answered, and CloseWithoutQuestion
    // skips the colour-table, print and save checks of the child.
    for (CChildFrame* child : Children()) child->CloseWithoutQuestion();
    event->accept();
}

// The drag is accepted when at least one URL is a local .vft file; the other URLs do not refuse
// it.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile() && IsVftFile(url.toLocalFile())) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    event->ignore();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile() && IsVftFile(url.toLocalFile())) paths.append(url.toLocalFile());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Brings the frame forward before the files open, so the new windows are seen.
    activateWindow();
    for (const QString& path : paths) OpenDocumentFile(path);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Acts only on resizes of the viewport while Tile is on. The event is then passed on
    // unchanged.
    if (watched == area_->viewport() && event->type() == QEvent::Resize && autoTile_) TileHorizontally();
    return QMainWindow::eventFilter(watched, event);
}

// Only visible, non-minimised windows share the area. A maximised one is restored to normal before
// it gets its tile.
void CMainFrame::TileHorizontally() {
    std::vector<CChildFrame*> windows;
    for (CChildFrame* child : Children())
        if (child->isVisible() && !child->isMinimized()) windows.push_back(child);
    // The viewport's own rectangle, with its origin at 0,0, as the tiles are placed inside the
    // viewport.
    const std::vector<QRect> tiles = HorizontalTiles(area_->viewport()->rect(), static_cast<int>(windows.size()));
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->isMaximized()) windows[i]->showNormal();
        windows[i]->setGeometry(tiles[i]);
    }
}

void CMainFrame::OnStartTest() {
    if (CChildFrame* child = ActiveChild()) child->View().OnStartRequest();
}

void CMainFrame::OnWindowTile() {
    autoTile_ = !autoTile_;
    actions_.tile->setChecked(autoTile_);
    // Turning Tile on tiles at once; turning it off leaves the windows where they are.
    if (autoTile_) TileHorizontally();
}

void CMainFrame::OnWindowCascade() {
    autoTile_ = false;
    actions_.tile->setChecked(false);
    // Cascade also ends automatic tiling, so the next resize does not undo the cascade.
    area_->cascadeSubWindows();
}

void CMainFrame::OnPrint() {
    if (CChildFrame* child = ActiveChild()) child->View().OnPrint();
}

void CMainFrame::OnPrintPreview() {
    if (CChildFrame* child = ActiveChild()) child->View().OnPrintPreview();
}

void CMainFrame::OnPrintSetup() {
    // The dialog edits the program's printer in place. Printer() makes it on first use, and from
    // then on PageLayout reports its page instead of the A4 default.
    QPageSetupDialog dialog(&app_.Printer(), this);
    dialog.exec();
}

void CMainFrame::OnFileCompare() { CompareMeasurements(app_, this); }

void CMainFrame::OnFileTrend() { TrendOfMeasurements(app_, this); }

void CMainFrame::OnExportPdf() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr) return;
    QString base = child->Title();
    // The suggested name is the title without ".vft" plus ".pdf": "eye.vft" gives "eye.pdf" and
    // "Blinkvale1" gives "Blinkvale1.pdf". An empty answer means the person cancelled.
    if (base.endsWith(QLatin1String(".vft"), Qt::CaseInsensitive)) base.chop(4);
    const std::optional<std::string> path = app_.Prompt().AskExportPath(ToLocalPath(base + QStringLiteral(".pdf")));
    if (path) child->View().ExportPdf(*path);
}

void CMainFrame::OnExportDicom() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr) return;
    QString base = child->Title();
    if (base.endsWith(QLatin1String(".vft"), Qt::CaseInsensitive)) base.chop(4);
    const std::optional<std::string> path = app_.Prompt().AskDicomExportPath(ToLocalPath(base + QStringLiteral(".dcm")));
    if (!path) return;
    // ExportDicom has already shown any failure; only a success is reported here, for five
    // seconds.
    if (ExportDicom(child->Document(), app_.State().theParam, app_.Prompt(), *path))
        statusBar()->showMessage(QStringLiteral("Exported %1").arg(QString::fromStdString(*path)), 5000);
}

void CMainFrame::OnAbout() {
    const CParam& p = app_.State().theParam;
    // The dialog gets the version text stored at start-up and the language setting.
    CAboutDlg dialog(p.blnkvers, p.ilangge, this);
    dialog.exec();
}

void CMainFrame::OnReadingResults() {
    CResultsHelpDlg dialog(this);
    dialog.exec();
}

void CMainFrame::OnTakingTest() {
    CResultsHelpDlg dialog(this, HelpPage::kTakingATest);
    dialog.exec();
}

void CMainFrame::OnCryptography() {
    AppState& state = app_.State();
    // PickUpSettings first, so the dialog shows the settings as they stand now. A cancelled dialog
    // changes nothing.
    state.PickUpSettings();
    CPrivacyDlg dialog(state.theParam, state.sessionPassword, app_.Prompt(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    ApplyPrivacyChoice(state, dialog.Choice());
    UpdateAllViews();
    UpdateCommandUI();
}

CBlinkvaleDoc* CMainFrame::ActiveDocument() const {
    CChildFrame* child = ActiveChild();
    return child != nullptr ? &child->Document() : nullptr;
}

void CMainFrame::OnAcquisition() {
    app_.State().PickUpSettings();  // what `settings set` changed meanwhile shows
    // The sheet receives the active document, or null when there is none.
    CAcqDlgReg sheet(app_.State(), ActiveDocument(), app_.Prompt(), this);
    sheet.exec();
    UpdateCommandUI();
}

void CMainFrame::OnDataAnalysis() {
    app_.State().PickUpSettings();
    CAnaDlgReg sheet(app_.State(), ActiveDocument(), app_.Prompt(), this);
    // A re-evaluated measurement is repainted at once, while the sheet stays open.
    connect(&sheet, &CAnaDlgReg::measurementChanged, this, [this] { UpdateAllViews(); });
    sheet.exec();
    // Repaints once more after the sheet closes, covering changes the sheet did not signal.
    UpdateAllViews();
    UpdateCommandUI();
}

void CMainFrame::OnCalibrateScreen() {
    CBlinkvaleDoc* active = ActiveDocument();
    app_.State().PickUpSettings();
    // The sheet data is filled before the assistant opens, for the lock check and for the current
    // screen size and head distance.
    const AnalysisSheetData data = FillAnalysisSheet(app_.State(), active);
    if (data.calibrationLocked) {
        // Said before the person holds up a card, not after.
        app_.Prompt().ShowMessage(kCalibrationLocked, "Attention", MessageIcon::Information);
        return;
    }
    // The stimulus window runs on the primary screen: the sweeps do too.
    CalibrationAssistant assistant(QGuiApplication::primaryScreen(), data.values.fscreen, data.values.fdisthead, this);
    if (assistant.exec() != QDialog::Accepted) return;
    // Narrows each result to float. A value the assistant did not give stays empty, so
    // ApplyCalibration receives it as not given.
    auto single = [](std::optional<double> v) { return v ? std::optional<float>(static_cast<float>(*v)) : std::nullopt; };
    const Status s = ApplyCalibration(app_.State(), active, single(assistant.ScreenSize()), single(assistant.HeadDistance()));
    if (!s) app_.Prompt().ShowMessage(s.message, s.title, MessageIcon::Exclamation);
    UpdateAllViews();
    UpdateCommandUI();
}

void CMainFrame::OnGrafics() {
    app_.State().PickUpSettings();
    CGfxDlgReg sheet(app_.State(), ActiveDocument(), app_.Prompt(), this);
    connect(&sheet, &CGfxDlgReg::layoutChanged, this, [this] { UpdateAllViews(); });
    sheet.exec();
    UpdateAllViews();
    UpdateCommandUI();
}

void CMainFrame::OnResetParameter() {
    app_.State().PickUpSettings();  // the reset acts on the settings as they stand
    // The dialog is told whether a document is active.
    CResetDlg dialog(ActiveChild() != nullptr, this);
    if (dialog.exec() != QDialog::Accepted) return;
    ResetParameters(app_.State(), ActiveDocument(), dialog.Choice());
    UpdateAllViews();
    UpdateCommandUI();
}

void CMainFrame::OnComment() {
    CBlinkvaleDoc* doc = ActiveDocument();
    if (doc == nullptr) return;
    CCommentDlg dialog(QString::fromStdString(DocumentComment(*doc)), app_.Prompt(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    bool changed = false;
    // ApplyComment reports through `changed` whether anything changed; views are repainted only
    // then. An error is shown, and the commands are updated in every case.
    const Status s = ApplyComment(*doc, dialog.Text().toStdString(), changed);
    if (!s) app_.Prompt().ShowMessage(s.message, s.title, MessageIcon::Exclamation);
    if (changed) UpdateAllViews();
    UpdateCommandUI();
}

void CMainFrame::OnShowColorTable() {
    if (CChildFrame* child = ActiveChild()) child->View().SetColorTable(true);
}

void CMainFrame::OnShowFlashGrid() {
    if (CChildFrame* child = ActiveChild()) child->View().OnShowFlashGrid();
}

// Refreshes each window's title and modified mark and schedules a repaint of its view.
void CMainFrame::UpdateAllViews() {
    for (CChildFrame* child : Children()) {
        child->RefreshTitle();
        child->View().update();
    }
}

void CMainFrame::UpdateCommandUI() {
    CChildFrame* child = ActiveChild();
    const bool hasDocument = child != nullptr;
    // Save and Save As need a document that can be saved. The other document commands need only an
    // active document.
    const bool canSave = hasDocument && child->Document().CanSave();
    actions_.fileSave->setEnabled(canSave);
    actions_.fileSaveAs->setEnabled(canSave);
    // The comment command is both hidden and disabled without a document, since it sits directly
    // on the menu bar.
    actions_.comment->setVisible(hasDocument);
    for (QAction* a : {actions_.fileClose, actions_.exportPdf, actions_.exportDicom, actions_.print, actions_.printPreview,
                       actions_.colorTable, actions_.flashGrid, actions_.comment, actions_.startTest}) {
        a->setEnabled(hasDocument);
    }
    // Without documents the document menus go; the document commands stay greyed, so the
    // toolbar keeps its buttons in place.
    extrasMenu_->menuAction()->setVisible(hasDocument);
    windowMenu_->menuAction()->setVisible(hasDocument);
    // Cryptography gets the "..." of a dialog only while a document is open.
    actions_.cryptography->setText(hasDocument ? QStringLiteral("&Cryptography...") : QStringLiteral("&Cryptography"));
    // With a document, the frame's title is "Blinkvale II - " followed by the document's title.
    setWindowTitle(hasDocument ? QStringLiteral("%1 - %2").arg(QString::fromLatin1(kAppTitle), child->Title())
                               : QString::fromLatin1(kAppTitle));
    if (hasDocument) child->RefreshTitle();
}

}  // namespace bv::gui
