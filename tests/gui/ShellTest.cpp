// The desktop program's shell with scripted dialogs: documents and the empty-document rule, the
// Save commands, the closing questions, tiling, the colour table, Save As refusals, passwords,
// the command line and drops, the recent-file list, the settings at exit, PDF export, File ›
// Compare… and File › Trend… with their page window, and the hand-over to the test run.

#include <QAction>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "GuiTestSupport.h"
#include "document/DocumentFile.h"
#include "gui/app/FrameGeometry.h"
#include "gui/app/RecentFiles.h"
#include "gui/app/RecoveryCopies.h"
#include "gui/settings/CalibrationAssistant.h"
#include "gui/settings/CommentDlg.h"
#include "gui/testrun/FramePopup.h"
#include "gui/testrun/StimulusRunHost.h"
#include "gui/platform/QtPrompt.h"
#include "gui/view/BlinkvaleView.h"
#include "gui/view/RunHost.h"
#include "gui/view/SeriesWindow.h"
#include "params/SettingsFile.h"
#include "util/AtomicFile.h"
#include "view/Grafics.h"
#include "view/FirstStartPicture.h"
#include "view/RecordingCanvas.h"
#include "view/StartPicture.h"

namespace bv::guitest {
namespace {

using gui::CChildFrame;
using gui::SaveAnswer;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

QRgb Rgb32(Colorref c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// ---------------------------------------------------------------------------------------------
// Documents

// There is one empty new document at a time; New (menu, toolbar, Ctrl+N) brings it to the front
// wherever it is hidden, and makes one only when there is none.
TEST_F(ShellTest, FileNewBringsTheEmptyNewDocumentToTheFront) {
    ASSERT_EQ(Children().size(), 1u);
    CChildFrame* first = Active();
    EXPECT_EQ(State().emptyDocCount, 1);
    EXPECT_EQ(Frame().OnFileNew(), first);
    EXPECT_EQ(Children().size(), 1u);

    // Once it holds a measurement, File New makes a new one.
    GiveMeasurement(first->Document());
    CChildFrame* second = Frame().OnFileNew();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(Children().size(), 2u);
    EXPECT_EQ(State().emptyDocCount, 1);

    // Hidden behind the measurement, or minimised: every way of giving the command finds it.
    const QAction* fileNew = Frame().Commands().fileNew;
    EXPECT_EQ(fileNew->shortcut(), QKeySequence(QKeySequence::New));
    bool onToolbar = false;
    for (QToolBar* bar : Frame().findChildren<QToolBar*>()) onToolbar = onToolbar || bar->actions().contains(fileNew);
    EXPECT_TRUE(onToolbar);
    for (bool minimised : {false, true}) {
        if (minimised) second->showMinimized();
        Frame().Area()->setActiveSubWindow(first);
        ASSERT_EQ(Active(), first);
        ASSERT_EQ(second->isMinimized(), minimised);
        Frame().Commands().fileNew->trigger();
        EXPECT_EQ(Active(), second) << minimised;
        EXPECT_FALSE(second->isMinimized());
        EXPECT_EQ(Children().size(), 2u);
        EXPECT_TRUE(Frame().Commands().startTest->isEnabled());
    }

    // Closing the empty one (no question: nothing measured) lets File New make one again.
    EXPECT_TRUE(second->close());
    Flush();
    EXPECT_EQ(State().emptyDocCount, 0);
    EXPECT_EQ(State().docCount, 1);
    CChildFrame* third = Frame().OnFileNew();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_EQ(Children().size(), 2u);
}

TEST_F(ShellTest, SaveAndSaveAsAreEnabledOnlyForAnActiveEvaluatedDocument) {
    const auto& cmd = Frame().Commands();
    EXPECT_FALSE(cmd.fileSave->isEnabled());
    EXPECT_FALSE(cmd.fileSaveAs->isEnabled());

    CChildFrame* measured = MeasuredWindow();
    EXPECT_TRUE(cmd.fileSave->isEnabled());
    EXPECT_TRUE(cmd.fileSaveAs->isEnabled());

    CChildFrame* empty = Frame().OnFileNew();
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(cmd.fileSave->isEnabled());

    Frame().Area()->setActiveSubWindow(measured);
    EXPECT_TRUE(cmd.fileSave->isEnabled());

    // Without any document the document commands are greyed, and Cryptography loses its dots.
    measured->Document().SetModified(false);
    measured->close();
    empty->close();
    Flush();
    EXPECT_FALSE(cmd.fileSave->isEnabled());
    EXPECT_FALSE(cmd.print->isEnabled());
    EXPECT_EQ(cmd.cryptography->text(), QStringLiteral("&Cryptography"));
}

// ---------------------------------------------------------------------------------------------
// Closing questions

TEST_F(ShellTest, ClosingTheProgramAsksForEachModifiedMeasurement) {
    struct Case {
        std::vector<SaveAnswer> answers;
        bool closes;
        bool firstSaved;
    };
    const Case cases[] = {
        {{SaveAnswer::Yes, SaveAnswer::Cancel}, false, true},
        {{SaveAnswer::No, SaveAnswer::No}, true, false},
        {{SaveAnswer::Cancel}, false, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(run);
        Stop();
        Start();
        MeasuredWindow();
        CChildFrame* second = MeasuredWindow();
        // A new document without a measurement is never asked about, modified or not.
        CChildFrame* empty = Frame().OnFileNew();
        ASSERT_NE(empty, nullptr);
        empty->Document().SetModified(true);

        const std::string firstPath = dir.File("run" + std::to_string(run) + ".vft");
        for (SaveAnswer a : c.answers) prompt.saveAnswers.push_back(a);
        if (c.firstSaved) prompt.savePaths.push_back(firstPath);
        prompt.saveQuestions = 0;

        EXPECT_EQ(Frame().close(), c.closes);
        EXPECT_EQ(prompt.saveQuestions, static_cast<int>(c.answers.size()));
        EXPECT_EQ(fs::exists(firstPath), c.firstSaved);
        if (!c.closes) {
            EXPECT_EQ(Children().size(), 3u);
            // Cancel at the second keeps its measurement marked for saving.
            if (c.answers.size() == 2) {
                EXPECT_TRUE(second->Document().IsModified());
            }
        }
        ++run;
    }
}

TEST_F(ShellTest, AMeasurementThatCouldNotBeSavedKeepsItsWindowOpen) {
    CChildFrame* child = MeasuredWindow();
    // "Yes", then the save dialog is cancelled: closing would lose the measurement.
    prompt.saveAnswers = {SaveAnswer::Yes, SaveAnswer::Yes};
    prompt.savePaths = {std::nullopt, std::nullopt};
    EXPECT_FALSE(child->close());
    EXPECT_FALSE(Frame().close());
    EXPECT_TRUE(child->Document().IsModified());
    EXPECT_EQ(Children().size(), 1u);
}

TEST_F(ShellTest, ClosingADocumentWindow) {
    CChildFrame* child = MeasuredWindow();
    // The colour table is only hidden.
    child->View().SetColorTable(true);
    EXPECT_FALSE(child->close());
    EXPECT_FALSE(child->View().ColorTable());

    prompt.saveAnswers = {SaveAnswer::Cancel};
    EXPECT_FALSE(child->close());
    EXPECT_EQ(Children().size(), 1u);

    prompt.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(child->close());
    Flush();
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(State().docCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Windows

TEST(FrameGeometry, MainAndDocumentWindows) {
    EXPECT_EQ(gui::MainFrameGeometry(QRect(0, 0, 1920, 1080)), QRect(96, 36, 1727, 971));
    // 0.9f · 800 and 0.9f · 600 also lie just below the whole numbers.
    EXPECT_EQ(gui::MainFrameGeometry(QRect(0, 0, 800, 600)), QRect(40, 20, 719, 539));
    // The only document (docCount 1) sits in the middle; the steps run diagonally with g.
    EXPECT_EQ(gui::ChildFrameGeometry(1000, 600, 1), QRect(100, 60, 800, 480));
    EXPECT_EQ(gui::ChildFrameGeometry(1000, 600, 5), QRect(200, 120, 800, 480));  // g = 0
    EXPECT_EQ(gui::ChildFrameGeometry(1000, 600, 4), QRect(0, 0, 800, 480));      // g = 6
    const std::vector<QRect> tiles = gui::HorizontalTiles(QRect(0, 0, 300, 100), 3);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0], QRect(0, 0, 300, 33));
    EXPECT_EQ(tiles[2], QRect(0, 66, 300, 34));
}

TEST_F(ShellTest, MainWindowTakesItsPlaceOnThePrimaryScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const ScreenRect& r = Frame().ScreenRectangle();
    EXPECT_EQ(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), screen);
    EXPECT_EQ(Frame().geometry(), gui::MainFrameGeometry(screen));
}

TEST_F(ShellTest, AutoTileTilesAgainAfterEveryResizeUntilCascade) {
    MeasuredWindow();
    MeasuredWindow();
    Frame().OnWindowTile();
    ASSERT_TRUE(Frame().AutoTile());
    auto expectTiled = [&] {
        const std::vector<QRect> tiles = gui::HorizontalTiles(Frame().Area()->viewport()->rect(), 2);
        const std::vector<CChildFrame*> children = Children();
        ASSERT_EQ(children.size(), 2u);
        EXPECT_EQ(children[0]->geometry(), tiles[0]);
        EXPECT_EQ(children[1]->geometry(), tiles[1]);
    };
    expectTiled();

    Frame().resize(Frame().width() - 100, Frame().height() - 80);
    QCoreApplication::processEvents();
    expectTiled();

    Frame().OnWindowCascade();
    EXPECT_FALSE(Frame().AutoTile());
    const QRect before = Children()[0]->geometry();
    Frame().resize(Frame().width() + 50, Frame().height() + 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(Children()[0]->geometry(), before);

    // Tile toggles: a second Tile ends the automatic tiling.
    Frame().OnWindowTile();
    Frame().OnWindowTile();
    EXPECT_FALSE(Frame().AutoTile());
}

TEST_F(ShellTest, ColourTableByKeyMenuAndEsc) {
    CChildFrame* child = MeasuredWindow();
    gui::CBlinkvaleView& view = child->View();
    const int w = view.width(), h = view.height();
    ASSERT_GT(h, 237);

    // The bar's palette entry 200 sits where the table's geometry puts it.
    const int x1 = static_cast<int>(0.1f * w), x2 = static_cast<int>(0.9f * w);
    const int ybot = static_cast<int>(0.9f * h), ytop = static_cast<int>(0.1f * h);
    const float cell = static_cast<float>(ybot - ytop) / 237.0f;
    const QPoint probe((x1 + x2) / 2, ybot - static_cast<int>(200.5f * cell));
    const QRgb entry200 = Rgb32(CGrafics(child->Document().m_param).PaletteEntry(200));

    SendKey(&view, Qt::Key_C, QStringLiteral("c"));
    ASSERT_TRUE(view.ColorTable());
    EXPECT_EQ(view.grab().toImage().pixel(probe), entry200);

    SendKey(&view, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_FALSE(view.ColorTable());
    EXPECT_NE(view.grab().toImage().pixel(probe), entry200);

    Frame().Commands().colorTable->trigger();
    EXPECT_TRUE(view.ColorTable());
    SendKey(&view, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_FALSE(view.ColorTable());
}

// ---------------------------------------------------------------------------------------------
// Save As, passwords

TEST_F(ShellTest, SaveAsRefusals) {
    CChildFrame* child = MeasuredWindow();
    CBlinkvaleDoc& doc = child->Document();
    const std::string existing = dir.File("Blinkvale1.vft");
    std::ofstream(existing) << "reference data";
    State().theParam.imeassav = 4;

    struct Case {
        const char* name;
        bool encrypt;
        std::string path;
        std::optional<std::string> password;
        std::string message;
    };
    const Case cases[] = {
        {"existing file", false, existing, std::nullopt, kMsgFileExists},
        {"password aborted", true, dir.File("Blinkvale12.vft"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State().theParam.iencrypt = c.encrypt ? 1 : 0;
        prompt.savePaths.push_back(c.path);
        if (c.encrypt) prompt.passwords.push_back(c.password);
        prompt.messages.clear();
        Frame().Commands().fileSaveAs->trigger();
        EXPECT_EQ(prompt.proposedNames.back(), "Blinkvale5.vft");
        if (!c.message.empty()) {
            EXPECT_TRUE(prompt.Showed(c.message));
        }
        EXPECT_EQ(State().theParam.imeassav, 4);
        EXPECT_TRUE(doc.PathName().empty());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(child->Title(), QStringLiteral("Blinkvale1"));
    }
    EXPECT_EQ(ReadBytes(existing), "reference data");
    EXPECT_FALSE(fs::exists(dir.File("Blinkvale12.vft")));
}

TEST_F(ShellTest, OpeningAnEncipheredFileAsksAgainUntilThePasswordFits) {
    CChildFrame* child = MeasuredWindow();
    State().theParam.iencrypt = 1;
    const std::string path = dir.File("Blinkvale1.vft");
    prompt.savePaths.push_back(path);
    prompt.passwords.push_back("secret");
    ASSERT_EQ(Frame().SaveDocument(*child, true), SaveResult::Saved);
    EXPECT_EQ(child->Title(), QStringLiteral("Blinkvale1.vft"));
    Stop();
    Start();
    prompt.passwordWarnings.clear();

    // Abort: nothing opens.
    prompt.openPaths.push_back({path});
    prompt.passwords = {"wrong", std::nullopt};
    Frame().OnFileOpen();
    EXPECT_EQ(Children().size(), 1u);

    prompt.openPaths.push_back({path});
    prompt.passwords = {"wrong", "still wrong", "secret"};
    Frame().OnFileOpen();
    ASSERT_EQ(Children().size(), 2u);
    EXPECT_EQ(prompt.passwordWarnings, (std::vector<bool>{false, true, false, true, true}));
    EXPECT_EQ(Active()->Document().PathName(), path);
    EXPECT_EQ(Active()->Title(), QStringLiteral("Blinkvale1.vft"));

    // The same file again: its window comes forward, nothing is read twice.
    Frame().OpenDocumentFile(QString::fromStdString(path));
    EXPECT_EQ(Children().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Command line, drops, recent files, settings

TEST_F(ShellTest, FileOnTheCommandLineOpensInsteadOfANewDocument) {
    CChildFrame* child = MeasuredWindow();
    const std::string path = dir.File("Blinkvale1.vft");
    prompt.savePaths.push_back(path);
    ASSERT_EQ(Frame().SaveDocument(*child, true), SaveResult::Saved);
    Stop();

    Start({QStringLiteral("blinkvale"), QString::fromStdString(path)});
    ASSERT_EQ(Children().size(), 1u);
    EXPECT_EQ(Active()->Document().PathName(), path);
    EXPECT_EQ(State().emptyDocCount, 0);
    Stop();

    // A file that cannot be opened ends the program, with the reason shown.
    std::ofstream(dir.File("broken.vft")) << "not a measurement";
    prompt.messages.clear();
    Start({QStringLiteral("blinkvale"), QString::fromStdString(dir.File("broken.vft"))}, false);
    EXPECT_FALSE(prompt.messages.empty());
}

TEST_F(ShellTest, DroppedVftFilesOpen) {
    CChildFrame* child = MeasuredWindow();
    const std::string path = dir.File("dropped.vft");
    prompt.savePaths.push_back(path);
    ASSERT_EQ(Frame().SaveDocument(*child, true), SaveResult::Saved);
    child->close();
    Flush();
    std::ofstream(dir.File("notes.txt")) << "x";

    auto drop = [&](const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Frame(), &event);
        return accepted;
    };
    EXPECT_FALSE(drop(dir.File("notes.txt")));
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(drop(path));
    ASSERT_EQ(Children().size(), 1u);
    EXPECT_EQ(Children()[0]->Document().PathName(), path);
}

TEST_F(ShellTest, RecentFilesKeepTheLastFourInTheSettingsFolder) {
    for (int i = 1; i <= 5; ++i) app->Recent().Add(QString::fromStdString(dir.File("m" + std::to_string(i) + ".vft")));
    QSettings settings(QString::fromStdString(dir.File(gui::kRecentFileName)), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Recent File List"));
    EXPECT_EQ(settings.value(QStringLiteral("File1")).toString().toStdString(), dir.File("m5.vft"));
    EXPECT_EQ(settings.value(QStringLiteral("File4")).toString().toStdString(), dir.File("m2.vft"));
    EXPECT_FALSE(settings.contains(QStringLiteral("File5")));
    EXPECT_EQ(gui::RecentFiles(dir.Path() + "/", false).Entries().size(), 4);
    // Another profile has a list of its own, and the user-wide place is not written.
    TempDir other;
    EXPECT_TRUE(gui::RecentFiles(other.Path() + "/", false).Entries().isEmpty());
    EXPECT_TRUE(QSettings(QStringLiteral("Quellmark"), QStringLiteral("Blinkvale")).allKeys().isEmpty());

    // A saved measurement goes to the top.
    CChildFrame* child = MeasuredWindow();
    prompt.savePaths.push_back(dir.File("saved.vft"));
    Frame().SaveDocument(*child, true);
    EXPECT_EQ(app->Recent().Entries().first().toStdString(), dir.File("saved.vft"));
}

// The list an earlier version kept for every profile moves once into the default profile's
// settings folder; a profile of its own (a test, BLINKVALE_CONFIG_DIR) leaves it alone.
TEST(RecentFileList, TheOldUserWideListMovesOnceIntoTheSettingsFolder) {
    const QString a = QStringLiteral("/data/a.vft"), b = QStringLiteral("/data/b.vft");
    {
        QSettings old(QStringLiteral("Quellmark"), QStringLiteral("Blinkvale"));
        old.setValue(QStringLiteral("Recent File List/File1"), a);
        old.setValue(QStringLiteral("Recent File List/File2"), b);
    }
    TempDir own, moved, later;
    EXPECT_TRUE(gui::RecentFiles(own.Path() + "/", false).Entries().isEmpty());
    const gui::RecentFiles taken(moved.Path() + "/nested/", true);
    EXPECT_EQ(taken.Entries(), (QStringList{a, b}));
    EXPECT_EQ(gui::RecentFiles(moved.Path() + "/nested/", false).Entries(), (QStringList{a, b}));
    EXPECT_TRUE(QSettings(QStringLiteral("Quellmark"), QStringLiteral("Blinkvale")).allKeys().isEmpty());
    EXPECT_TRUE(gui::RecentFiles(later.Path() + "/", true).Entries().isEmpty()) << "moved once only";
}

TEST_F(ShellTest, SettingsAreWrittenAtExitWithTheStartStamps) {
    app->ExitInstance(0);
    CParam read;
    FixedSystemInfo system(std::string("u"), std::string("127.0.0.1"));
    ASSERT_TRUE(SettingsFile().Load(read, dir.File("Blinkvale.ini"), system));
    EXPECT_EQ(read.blnkvers, "Blinkvale II, Version 2.3.2");
    EXPECT_GT(read.idnumbr, 20200101000000);
    Stop();

    // A settings file that cannot be written is reported.
    std::ofstream(dir.File("file")) << "x";
    gui::AppOptions options;
    options.prompt = &prompt;
    options.settingsPath = dir.File("file") + "/Blinkvale.ini";
    options.updateCheck = false;
    app = std::make_unique<gui::CBlinkvaleApp>(options);
    ASSERT_TRUE(app->InitInstance({QStringLiteral("blinkvale")}));
    prompt.messages.clear();
    app->ExitInstance(0);
    EXPECT_TRUE(prompt.Showed("Could not save: " + dir.File("file") + "/Blinkvale.ini"));
}

TEST_F(ShellTest, ASettingsFileThatCannotBeReadIsReportedAndLeftAsItIs) {
    Stop();
    const std::string path = dir.File("Blinkvale.ini");
    std::ofstream(path) << "fdisthead 50\r\n";
    std::filesystem::resize_file(path, (16u << 20) + 1);  // larger than a settings file may be
    prompt.messages.clear();
    Start();
    EXPECT_TRUE(prompt.Showed("Settings not read: " + path));
    app->ExitInstance(0);
    EXPECT_TRUE(prompt.Showed("Could not save: " + path));
    EXPECT_EQ(std::filesystem::file_size(path), (16u << 20) + 1);
}

// ---------------------------------------------------------------------------------------------
// Export, run hand-over

TEST_F(ShellTest, ExportPdfWritesThePrintedPage) {
    MeasuredWindow();
    prompt.exportPaths = {dir.File("page.pdf"), dir.File("Blinkvale1.vft")};
    Frame().OnExportPdf();
    EXPECT_EQ(prompt.proposedNames.back(), "Blinkvale1.pdf");
    EXPECT_EQ(ReadBytes(dir.File("page.pdf")).substr(0, 5), "%PDF-");

    // Any other name is refused, so an export can never take the place of a measurement.
    std::ofstream(dir.File("Blinkvale1.vft")) << "measurement";
    Frame().OnExportPdf();
    EXPECT_TRUE(prompt.Showed("must end in \".pdf\""));
    EXPECT_EQ(ReadBytes(dir.File("Blinkvale1.vft")), "measurement");
}

// ---------------------------------------------------------------------------------------------
// File > Compare and File > Trend

class SeriesTest : public ShellTest {
protected:
    // A measurement saved as `name`, measured on `date` (seconds), its comment naming the eye or
    // not; enciphered with "secret" when asked.
    std::string Saved(const std::string& name, int64_t date, const std::string& comment, bool encipher = false) {
        CChildFrame* child = MeasuredWindow();
        child->Document().m_raw.tmeasured = date;
        child->Document().m_paramSaved.comment = comment;
        State().theParam.iencrypt = encipher ? 1 : 0;
        prompt.savePaths.push_back(dir.File(name));
        if (encipher) prompt.passwords.push_back("secret");
        EXPECT_EQ(Frame().SaveDocument(*child, true), SaveResult::Saved);
        State().theParam.iencrypt = 0;
        Frame().OnFileClose();
        return dir.File(name);
    }
    // The page windows open now.
    static std::vector<gui::CSeriesWindow*> PageWindows() {
        std::vector<gui::CSeriesWindow*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* page = qobject_cast<gui::CSeriesWindow*>(w); page != nullptr && page->isVisible()) out.push_back(page);
        return out;
    }
    static void CloseAll() {
        for (gui::CSeriesWindow* w : PageWindows()) w->close();
        Flush();
    }
    // The File menu's command with this text (mnemonic included).
    QAction* FileCommand(const QString& text) {
        for (QAction* a : Frame().menuBar()->actions().first()->menu()->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no File command " << text.toStdString();
        return nullptr;
    }
    static constexpr int64_t kYear = 365 * 86400;
    static constexpr int64_t k2024 = 1704110400;
};

TEST_F(SeriesTest, CompareShowsThePageAndRefusesWhatCannotBeCompared) {
    const std::string r1 = Saved("r1.vft", k2024, "right eye");
    const std::string r2 = Saved("r2.vft", k2024 + kYear, "OD", true);
    const std::string l1 = Saved("l1.vft", k2024 + kYear, "left eye");
    const std::string n1 = Saved("n1.vft", k2024 + 2 * kYear, "after lunch");
    std::ofstream(dir.File("bad.vft")) << "not a measurement";
    QAction* compare = FileCommand(QStringLiteral("Co&mpare..."));
    ASSERT_NE(compare, nullptr);
    EXPECT_TRUE(compare->isEnabled());

    // Two files of one eye, the second enciphered: its password is asked as opening asks it.
    prompt.measurementPaths.push_back({r1, r2});
    prompt.passwords.push_back("secret");
    compare->trigger();
    ASSERT_EQ(PageWindows().size(), 1u);
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().text;
    gui::CSeriesWindow* page = PageWindows().front();
    EXPECT_EQ(page->windowTitle(), QStringLiteral("Compare r1.vft - r2.vft"));
    // Saved as PDF and PNG; any other name is refused, so no measurement is written over.
    prompt.pagePaths = {dir.File("cmp.pdf"), dir.File("cmp.png"), r1};
    const std::string before = ReadBytes(r1);
    page->OnSaveAs();
    page->OnSaveAs();
    page->OnSaveAs();
    EXPECT_EQ(prompt.proposedNames.back(), "Comparison.pdf");
    EXPECT_EQ(ReadBytes(dir.File("cmp.pdf")).substr(0, 5), "%PDF-");
    EXPECT_EQ(ReadBytes(dir.File("cmp.png")).substr(1, 3), "PNG");
    EXPECT_TRUE(prompt.Showed("must end in \".pdf\" or \".png\""));
    EXPECT_EQ(ReadBytes(r1), before);
    CloseAll();
    prompt.messages.clear();

    // Refusals, each with its reason and no page: different eyes, an unreadable file, a count
    // other than two. A cancelled dialog says nothing.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{r1, l1}, "Different eyes"}, {{dir.File("bad.vft"), r1}, "bad.vft"}, {{r1}, "exactly two"}};
    for (const auto& [files, reason] : refused) {
        prompt.measurementPaths.push_back(files);
        compare->trigger();
        EXPECT_TRUE(prompt.Showed(reason)) << reason;
        EXPECT_TRUE(PageWindows().empty()) << reason;
        prompt.messages.clear();
    }
    prompt.measurementPaths.push_back({});
    compare->trigger();
    EXPECT_TRUE(prompt.messages.empty());

    // A file whose comment names no eye is of the eye its own test's blind spot shows, as in the
    // command-line tool: no warning, the page; against a left eye it is refused.
    prompt.measurementPaths.push_back({r1, n1});
    compare->trigger();
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front().text;
    EXPECT_EQ(PageWindows().size(), 1u);
    CloseAll();
    prompt.measurementPaths.push_back({l1, n1});
    compare->trigger();
    EXPECT_TRUE(prompt.Showed("blind spot"));
    EXPECT_TRUE(PageWindows().empty());
    prompt.messages.clear();
}

TEST_F(SeriesTest, TrendNeedsThreeFilesAndPutsThemInDateOrder) {
    const std::string a = Saved("a.vft", k2024, "rechts");
    const std::string b = Saved("b.vft", k2024 + kYear, "rechts");
    const std::string c = Saved("c.vft", k2024 + 2 * kYear, "rechts");
    QAction* trend = FileCommand(QStringLiteral("&Trend..."));
    ASSERT_NE(trend, nullptr);

    prompt.measurementPaths.push_back({a, b});
    trend->trigger();
    EXPECT_TRUE(prompt.Showed("at least 3 measurements"));
    EXPECT_TRUE(PageWindows().empty());
    prompt.messages.clear();

    prompt.measurementPaths.push_back({c, a, b});
    trend->trigger();
    EXPECT_TRUE(prompt.messages.empty());
    ASSERT_EQ(PageWindows().size(), 1u);
    EXPECT_EQ(PageWindows().front()->windowTitle(), QStringLiteral("Trend of 3 measurements"));
    EXPECT_EQ(prompt.chooserTitles.back(), "Trend: choose three or more measurements of one eye");
    // The page as the window paints it lists the files by date, whatever order they came in.
    const QImage shown = PageWindows().front()->centralWidget()->grab().toImage();
    EXPECT_FALSE(shown.isNull());
    RecordingCanvas cv;
    PageWindows().front()->Drawer()(cv, Rect{0, 0, 1200, 800}, false);
    const DrawCall* first = cv.FindTextStartingWith("1.  ");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->text.find("a.vft"), std::string::npos) << first->text;
    CloseAll();
}

// The recovery copy of a finished measurement: kept until it is saved or its window closes,
// and offered at the next start when the program never got to either (here: a copy whose
// program is gone, as after a crash).
TEST_F(ShellTest, RecoveryCopiesLiveUntilSavedOrClosedAndAreOfferedAfterACrash) {
    gui::RecoveryCopies& copies = app->Recovery();
    // Saved: the copy goes.
    gui::CChildFrame* saved = MeasuredWindow();
    ASSERT_TRUE(copies.Keep(saved->Document()));
    const std::string first = copies.PathOf(saved->Document());
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(copies.Left().empty()) << "this program's own copies are not offered";
    prompt.savePaths.push_back(dir.File("kept.vft"));
    ASSERT_EQ(Frame().SaveDocument(*saved, true), SaveResult::Saved);
    EXPECT_FALSE(fs::exists(first));

    // Given up ("No" to Save File?): the copy goes with the window.
    gui::CChildFrame* dropped = Frame().OnFileNew();
    ASSERT_NE(dropped, nullptr);
    GiveMeasurement(dropped->Document());
    dropped->Document().SetModified(true);
    ASSERT_TRUE(copies.Keep(dropped->Document()));
    const std::string second = copies.PathOf(dropped->Document());
    ASSERT_TRUE(fs::exists(second));
    prompt.saveAnswers = {gui::SaveAnswer::No};
    dropped->close();
    Flush();
    EXPECT_FALSE(fs::exists(second));

    // Left by a program that died: a copy named after a process that does not exist.
    gui::CChildFrame* lost = Frame().OnFileNew();
    ASSERT_NE(lost, nullptr);
    GiveMeasurement(lost->Document());
    ASSERT_TRUE(copies.Keep(lost->Document()));
    const std::string left = dir.File(std::string(gui::kRecoveryPrefix) + "2147483646-1.vft");
    fs::copy_file(copies.PathOf(lost->Document()), left);
    const int32_t flashes = lost->Document().m_raw.nflashes;
    const int32_t answers = lost->Document().m_raw.nresps;
    ASSERT_EQ(copies.Left(), std::vector<std::string>{left});
    Stop();

    // The next start offers it; No keeps it for later, Yes opens it as an unsaved measurement.
    prompt.yesAnswers = {false};
    Start();
    EXPECT_TRUE(fs::exists(left));
    ASSERT_FALSE(prompt.questions.empty());
    const std::string& offer = prompt.questions.back();
    EXPECT_NE(offer.find(std::to_string(flashes) + " flashes, " + std::to_string(answers) + " answers"),
              std::string::npos)
        << offer;
    Stop();
    prompt.yesAnswers = {true};
    Start();
    gui::CChildFrame* back = Active();
    ASSERT_NE(back, nullptr);
    CBlinkvaleDoc& doc = back->Document();
    EXPECT_EQ(doc.m_raw.nflashes, flashes);
    EXPECT_EQ(doc.m_raw.nresps, answers);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.PathName().empty());
    EXPECT_TRUE(doc.CanSave());
    prompt.savePaths.push_back(dir.File("rescued.vft"));
    ASSERT_EQ(Frame().SaveDocument(*back, false), SaveResult::Saved) << "Save asks for a name";
    EXPECT_TRUE(fs::exists(dir.File("rescued.vft")));
    EXPECT_FALSE(fs::exists(left)) << "saved: the copy has done its work";
}

TEST_F(ShellTest, ExportDicomWritesTheMeasurementForTheEyeTheCommentNames) {
    CChildFrame* child = MeasuredWindow();
    // Without a named eye nothing is written, and the user is told how to name it.
    child->Document().m_paramSaved.comment = "after lunch";
    prompt.dicomPaths = {dir.File("field.dcm")};
    Frame().OnExportDicom();
    EXPECT_EQ(prompt.proposedNames.back(), "Blinkvale1.dcm");
    EXPECT_TRUE(prompt.Showed("which eye"));
    EXPECT_FALSE(FileExists(dir.File("field.dcm")));

    child->Document().m_paramSaved.comment = "rechtes Auge";
    prompt.dicomPaths = {dir.File("field.dcm")};
    Frame().OnExportDicom();
    const std::string bytes = ReadBytes(dir.File("field.dcm"));
    ASSERT_GT(bytes.size(), 132u);
    EXPECT_EQ(bytes.substr(128, 4), "DICM");
    EXPECT_NE(bytes.find("1.2.840.10008.5.1.4.1.1.80.1"), std::string::npos);

    // Other names are refused, and a cancelled dialog writes nothing.
    std::ofstream(dir.File("Blinkvale1.vft")) << "measurement";
    prompt.dicomPaths = {dir.File("Blinkvale1.vft"), std::nullopt};
    Frame().OnExportDicom();
    EXPECT_TRUE(prompt.Showed("must end in \".dcm\""));
    EXPECT_EQ(ReadBytes(dir.File("Blinkvale1.vft")), "measurement");
    Frame().OnExportDicom();
    EXPECT_TRUE(prompt.AllUsed());
}

class RecordingRunHost final : public gui::RunHost {
public:
    void StartRun(CBlinkvaleDoc& doc, gui::CBlinkvaleView& view) override {
        starts.push_back(&doc);
        colorTableAtStart = view.ColorTable();
    }
    void ShowFlashGrid(CBlinkvaleDoc& doc) override { grids.push_back(&doc); }
    bool Running() const override { return false; }
    void EndRun() override {}
    void DocumentClosing(CBlinkvaleDoc&) override {}
    std::vector<CBlinkvaleDoc*> starts;
    std::vector<CBlinkvaleDoc*> grids;
    bool colorTableAtStart = true;
};

// Without a settings file the new document's page leads through the first test: a click on each
// step's button runs its command for that window. A later start (the file is there) shows the
// usual instructions, where a click is only a click.
TEST_F(ShellTest, FirstStartPageRunsEachStepsCommand) {
    ASSERT_TRUE(Frame().FirstStartPage());
    CChildFrame* child = Active();
    RecordingRunHost host;
    app->SetRunHost(&host);
    // A click in the middle of a step's button in the active window's view.
    auto click = [&](FirstStartStep step) {
        gui::CBlinkvaleView& view = Active()->View();
        const Rect fit = FitStartPicture(Rect{0, 0, view.width(), view.height()}, kInstructionPictureWidth,
                                         kInstructionPictureHeight);
        const Rect b = FirstStartButton(step);
        const QPointF at(fit.left + (b.left + b.right) / 2 * fit.Width() / kInstructionPictureWidth,
                         fit.top + (b.top + b.bottom) / 2 * fit.Height() / kInstructionPictureHeight);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
    };

    bool calibrationShown = false;
    WhenModal<gui::CalibrationAssistant>([&](gui::CalibrationAssistant&) { calibrationShown = true; });
    click(FirstStartStep::kCalibrate);
    EXPECT_TRUE(calibrationShown);

    WhenModal<gui::CCommentDlg>([&](gui::CCommentDlg& dialog) {
        dialog.Field()->setPlainText(QStringLiteral("left eye"));
        dialog.accept();
    });
    click(FirstStartStep::kCoverEye);
    EXPECT_EQ(child->Document().m_param.comment, "left eye");

    click(FirstStartStep::kStartTest);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0], &child->Document());

    // Next to a button nothing happens; neither does a click on the page of a measurement.
    const QPointF beside(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, beside, child->View().mapToGlobal(beside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&child->View(), &press);
    EXPECT_EQ(host.starts.size(), 1u);
    GiveMeasurement(child->Document());
    click(FirstStartStep::kStartTest);
    EXPECT_EQ(host.starts.size(), 1u);
    app->SetRunHost(nullptr);

    // Settings written at exit: the next start is no first start.
    app->ExitInstance(0);
    Stop();
    Start();
    EXPECT_FALSE(Frame().FirstStartPage());
    app->SetRunHost(&host);
    click(FirstStartStep::kStartTest);
    EXPECT_EQ(host.starts.size(), 1u);
    app->SetRunHost(nullptr);
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The desktop's night light is on (KDE's kwinrc says so): the real run host asks before the
// test; Cancel starts nothing, OK starts it, and the new record carries what was read.
TEST_F(ShellTest, NightLightOnAsksBeforeATestStarts) {
    std::filesystem::create_directories(dir.File("desktop"));
    std::filesystem::create_directories(dir.File("nothing"));
    std::ofstream(dir.File("desktop/kwinrc")) << "[NightColor]\nActive=true\n";
    const ScopedEnv config("XDG_CONFIG_HOME", dir.File("desktop"));
    const ScopedEnv path("PATH", dir.File("nothing"));  // no gsettings of this machine's desktop
    const ScopedEnv sysfs("BLINKVALE_SYSFS_ROOT", dir.File("nothing"));
    CBlinkvaleDoc& doc = Active()->Document();
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);

    prompt.okAnswers = {false};
    Active()->View().OnStartRequest();
    EXPECT_FALSE(host.Running());
    ASSERT_FALSE(prompt.questions.empty());
    EXPECT_NE(prompt.questions.back().find("Night light is on (kwinrc [NightColor] Active)"), std::string::npos);
    EXPECT_NE(prompt.questions.back().find("Start the test anyway?"), std::string::npos);

    prompt.okAnswers = {true};
    Active()->View().OnStartRequest();
    ASSERT_TRUE(host.Running());
    EXPECT_TRUE(doc.m_raw.display.present);
    EXPECT_EQ(doc.m_raw.display.source, DisplaySource::System);
    EXPECT_EQ(doc.m_raw.display.nightLight, Toggle::On);
    EXPECT_EQ(doc.m_raw.display.stimulus.screenWidth, host.Window().MonitorRect().right - host.Window().MonitorRect().left);
    host.EndRun();
    app->SetRunHost(nullptr);
    EXPECT_TRUE(prompt.AllUsed());
}

TEST_F(ShellTest, StartRequestsAndFlashGridGoToTheRunHost) {
    CChildFrame* child = Active();
    gui::CBlinkvaleView& view = child->View();
    CBlinkvaleDoc& doc = child->Document();

    // Without the run in the program, the status bar says so and nothing changes.
    SendKey(&view, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(Frame().statusBar()->currentMessage().contains(QStringLiteral("not available")));
    EXPECT_EQ(doc.m_noMeasurement, 1);

    RecordingRunHost host;
    app->SetRunHost(&host);
    SendKey(&view, Qt::Key_Space, QStringLiteral(" "));
    ASSERT_EQ(host.starts.size(), 1u);

    // A measured new document asks before its measurement is deleted.
    GiveMeasurement(doc);
    view.SetColorTable(true);
    prompt.okAnswers = {false, true};
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&view, &dbl);
    EXPECT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(doc.m_noMeasurement, 0);
    QApplication::sendEvent(&view, &dbl);
    ASSERT_EQ(host.starts.size(), 2u);
    EXPECT_FALSE(host.colorTableAtStart);
    EXPECT_EQ(doc.m_noMeasurement, 1);
    EXPECT_EQ(State().emptyDocCount, 1);
    EXPECT_EQ(prompt.questions.back(), "You are going to delete the present measurement");

    // The visible command does the same: in the Extras menu and on the toolbar.
    QAction* start = Frame().Commands().startTest;
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(start->associatedObjects().isEmpty());
    bool onToolbar = false;
    for (QToolBar* bar : Frame().findChildren<QToolBar*>()) onToolbar = onToolbar || bar->actions().contains(start);
    EXPECT_TRUE(onToolbar);
    start->trigger();
    ASSERT_EQ(host.starts.size(), 3u);
    EXPECT_EQ(host.starts.back(), &doc);

    // The flash grid needs recorded flashes.
    doc.m_raw.nflashes = 0;
    SendKey(&view, Qt::Key_F, QStringLiteral("f"));
    EXPECT_TRUE(prompt.Showed("No Flashes shot yet!"));
    EXPECT_TRUE(host.grids.empty());
    GiveMeasurement(doc);
    SendKey(&view, Qt::Key_O, QStringLiteral("O"));
    EXPECT_EQ(host.grids.size(), 1u);

    // A stored document takes no measurement.
    prompt.savePaths.push_back(dir.File("stored.vft"));
    ASSERT_EQ(Frame().SaveDocument(*child, true), SaveResult::Saved);
    SendKey(&view, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(prompt.Showed("Activate one New Document Window to start!"));
    EXPECT_EQ(host.starts.size(), 3u);
    app->SetRunHost(nullptr);
}

}  // namespace
}  // namespace bv::guitest
