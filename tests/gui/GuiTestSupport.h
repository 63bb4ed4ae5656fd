#pragma once
// What the desktop program's tests share: a prompt that answers from scripts and records what
// the program showed, a temporary folder, a measurement standing in for a test run, and the
// program started with them (no update check, settings in the temporary folder).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Evaluation.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/MainFrame.h"
#include "gui/platform/GuiPrompt.h"
#include "params/ParamKeys.h"

namespace bv::guitest {

namespace fs = std::filesystem;

// Every dialog the program opens must have been scripted: an unexpected one fails the test.
class ScriptedPrompt final : public gui::GuiPrompt {
public:
    struct Message {
        std::string text;
        std::string title;
        std::string field;  // the object name of the field a message is about
    };
    struct Notice {
        std::string text;
        bool showLink;
    };

    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        messages.push_back({text, title, {}});
    }
    void ShowFieldMessage(const std::string& text, const std::string& title, MessageIcon, QWidget* field) override {
        messages.push_back({text, title, field->objectName().toStdString()});
    }
    std::optional<std::string> AskPassword(bool showWarning) override {
        passwordWarnings.push_back(showWarning);
        return Next(passwords, "password dialog");
    }
    std::optional<std::string> AskSavePath(const std::string& proposedName) override {
        proposedNames.push_back(proposedName);
        return Next(savePaths, "save dialog");
    }
    gui::SaveAnswer AskSaveFile() override {
        ++saveQuestions;
        if (saveAnswers.empty()) {
            ADD_FAILURE() << "unexpected \"Save File?\"";
            return gui::SaveAnswer::Cancel;
        }
        const gui::SaveAnswer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    bool AskOkCancel(const std::string& text, const std::string&) override {
        questions.push_back(text);
        if (okAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool a = okAnswers.front();
        okAnswers.pop_front();
        return a;
    }
    bool AskYesNo(const std::string& text, const std::string&) override {
        questions.push_back(text);
        if (yesAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool a = yesAnswers.front();
        yesAnswers.pop_front();
        return a;
    }
    std::vector<std::string> AskOpenPaths() override { return Next(openPaths, "open dialog"); }
    std::vector<std::string> AskMeasurementPaths(const std::string& title) override {
        chooserTitles.push_back(title);
        return Next(measurementPaths, "open dialog of compare or trend");
    }
    std::optional<std::string> AskPagePath(const std::string& proposedName) override {
        proposedNames.push_back(proposedName);
        if (whilePagePathAsked) whilePagePathAsked();
        return Next(pagePaths, "page save dialog");
    }
    std::optional<std::string> AskExportPath(const std::string& proposedName) override {
        proposedNames.push_back(proposedName);
        return Next(exportPaths, "export dialog");
    }
    std::optional<std::string> AskDicomExportPath(const std::string& proposedName) override {
        proposedNames.push_back(proposedName);
        return Next(dicomPaths, "DICOM export dialog");
    }
    void ShowUpdateNotice(const std::string& text, bool showLink) override { notices.push_back({text, showLink}); }

    bool Showed(const std::string& text) const {
        for (const Message& m : messages)
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Scripts not used up mean the program asked less than the test expected.
    bool AllUsed() const {
        return passwords.empty() && savePaths.empty() && saveAnswers.empty() && okAnswers.empty() &&
               yesAnswers.empty() && openPaths.empty() && exportPaths.empty() && dicomPaths.empty() &&
               measurementPaths.empty() && pagePaths.empty();
    }

    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<std::string>> savePaths;
    std::deque<gui::SaveAnswer> saveAnswers;
    std::deque<bool> okAnswers;
    std::deque<bool> yesAnswers;
    using Paths = std::vector<std::string>;
    std::deque<Paths> openPaths;
    std::deque<std::optional<std::string>> exportPaths;
    std::deque<std::optional<std::string>> dicomPaths;
    std::deque<Paths> measurementPaths;
    std::deque<std::optional<std::string>> pagePaths;
    // Runs while the page save dialog would be open (what a closing dialog does to the windows).
    std::function<void()> whilePagePathAsked;
    std::vector<std::string> chooserTitles;

    std::vector<bool> passwordWarnings;
    std::vector<std::string> proposedNames;
    std::vector<std::string> questions;
    std::vector<Message> messages;
    std::vector<Notice> notices;
    int saveQuestions = 0;

private:
    // The next scripted answer; a cancelled dialog's answer when none is left.
    template <class T>
    static T Next(std::deque<T>& queue, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return T{};
        }
        T a = queue.front();
        queue.pop_front();
        return a;
    }
};

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "blinkvale-shell-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Stands in for a test run until the run controller is part of the program: a static-mode
// record of `cols` × `rows` flashes on a 1920 × 1080 screen, answered more slowly and more
// rarely away from the centre, evaluated and mapped as the end of a run does it.
inline void GiveMeasurement(CBlinkvaleDoc& doc, int cols = 12, int rows = 7) {
    CRawdata& raw = doc.m_raw;
    raw = CRawdata{};
    const int n = cols * rows;
    raw.qpcfreq = 1000000000;
    raw.ncols = cols;
    raw.nrows = rows;
    raw.nscans = 1;
    raw.nslots = n;
    raw.nrespslots = n;
    raw.flashes.resize(static_cast<size_t>(n));
    raw.responses.resize(static_cast<size_t>(n));
    raw.gridslot.assign(static_cast<size_t>(n), -1);
    raw.gridrep.assign(static_cast<size_t>(n), 0);
    raw.promptslot.assign(static_cast<size_t>(n), -1);
    raw.promptrep.assign(static_cast<size_t>(n), 0);
    raw.fsensit.assign(static_cast<size_t>(n), 0.0f);
    raw.fpromptrt.assign(static_cast<size_t>(n), 0.0f);
    raw.rcscreen = {0, 0, 1920, 1080};
    raw.dtgate = 0.95;
    raw.windisc = 3.0;
    raw.dreactime = 0.14;
    raw.imaxdly = 1500;
    const int pitchX = 1920 / cols, pitchY = 1080 / rows;
    double clock = 1.0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int slot = raw.nflashes++;
            FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
            f.dtflash = clock;
            f.icx = c * pitchX + pitchX / 2;
            f.icy = r * pitchY + pitchY / 2;
            f.ix = f.icx + ((r * 7 + c * 3) % 9 - 4) * pitchX / 20;
            f.iy = f.icy + ((r * 5 + c * 11) % 9 - 4) * pitchY / 20;
            f.fsize = 0.01f;
            f.fbright = 1.0f;
            f.fdurms = 50.0f;
            raw.gridslot[static_cast<size_t>(r * cols + c)] = slot;
            const double dx = (f.ix - 960.0) / 960.0, dy = (f.iy - 540.0) / 540.0;
            const double ecc = std::sqrt(dx * dx + dy * dy);
            // A blind region on the right, and the far corners missed.
            const bool seen = !(dx > 0.35 && dx < 0.6 && std::fabs(dy) < 0.3) && ecc < 1.25;
            if (seen) {
                ResponseRecord& a = raw.responses[static_cast<size_t>(raw.nresps++)];
                a.drtresp = 0.32 + 0.25 * ecc;
                a.dtresp = f.dtflash + a.drtresp;
                a.islot = slot;
                ++raw.nrtsum;
                raw.dsumrt += a.drtresp;
            }
            clock += 1.6;
        }
    }
    doc.m_param.idynmode = 0;
    doc.m_param.nflashx = cols;
    doc.m_param.nflashy = rows;
    doc.m_param.nscan = 1;
    doc.RefreshRunCopies(false);
    EvaluateRun(raw, doc.m_param, doc.m_run.iseptime, 1700000000);
    doc.MarkEvaluatedRun();
    doc.StoreRunResults(0.01f, 0.02f);
    doc.RebuildMaps();
}

// Every setting with a key is the same in both sets (the copy of a set leaves out what the file
// does not carry, so whole sets are not compared).
inline void ExpectSameSettings(const CParam& a, const CParam& b) {
    for (const ParamGroup& group : SettingsGroups()) {
        for (const ParamKey& key : group.keys) {
            const bool same = std::visit([&](auto member) { return a.*member == b.*member; }, key.field);
            EXPECT_TRUE(same) << key.key << " differs";
        }
    }
}

// Runs `answer` on the modal dialog that the next call opens. The dialog is closed afterwards
// whatever `answer` did, so a failing test cannot hang.
template <class Dialog>
inline void WhenModal(std::function<void(Dialog&)> answer) {
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "the expected dialog is not open";
            if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            return;
        }
        answer(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

inline void Click(QWidget* widget) {
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// The program started on a temporary settings folder with scripted dialogs and no update check.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override {
        EXPECT_TRUE(prompt.AllUsed()) << "scripted answers left unused";
        Stop();
    }

    void Start(const QStringList& arguments = {QStringLiteral("blinkvale")}, bool expectStarted = true) {
        gui::AppOptions options;
        options.prompt = &prompt;
        options.settingsPath = dir.File("Blinkvale.ini");
        options.updateCheck = false;
        app = std::make_unique<gui::CBlinkvaleApp>(options);
        const bool started = app->InitInstance(arguments);
        ASSERT_EQ(started, expectStarted);
    }
    void Stop() {
        app.reset();
        Flush();
    }

    // Windows closed with deleteLater go now, as they would at the next turn of the event loop.
    static void Flush() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    gui::CMainFrame& Frame() { return *app->MainFrame(); }
    AppState& State() { return app->State(); }
    std::vector<gui::CChildFrame*> Children() { return Frame().Children(); }
    gui::CChildFrame* Active() { return Frame().ActiveChild(); }

    // A new document with a measurement, modified as after a run.
    gui::CChildFrame* MeasuredWindow() {
        gui::CChildFrame* child = Active();
        if (child == nullptr || child->Document().m_noMeasurement == 0) child = Frame().OnFileNew();
        EXPECT_NE(child, nullptr);
        GiveMeasurement(child->Document());
        Frame().UpdateCommandUI();
        return child;
    }

    TempDir dir;
    ScriptedPrompt prompt;
    std::unique_ptr<gui::CBlinkvaleApp> app;
};

}  // namespace bv::guitest
