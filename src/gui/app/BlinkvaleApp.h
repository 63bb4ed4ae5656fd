#pragma once
// CBlinkvaleApp: the program's start-up and shutdown, and what lives as long as the program —
// the application state of the core (theParam, counters, session password, documents), the
// prompt, the recent-file list, the printer, the main frame and the update check.
//
// InitInstance: recent files, program folder (progdir), settings file, main frame, the command
// line (a file opens, else File New), show, version text (blnkvers), the daily update check in
// the background. ExitInstance: the settings file is written.

#include <QPageLayout>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/SystemInfo.h"

class QPrinter;

namespace bv {
class AppState;
}

namespace bv::gui {

class CMainFrame;
class GuiPrompt;
class QtPrompt;
class RecentFiles;
class RecoveryCopies;
class RunHost;
class UpdateChecker;

struct AppOptions {
    // Answers the dialogs; null: the real dialogs (QtPrompt).
    GuiPrompt* prompt = nullptr;
    // The settings file; empty: BLINKVALE_CONFIG_DIR, beside the program, or the XDG folder.
    std::string settingsPath;
    bool updateCheck = true;
    // Empty: BLINKVALE_UPDATE_URL or the maker's site.
    QUrl updateUrl;
    int updateTimeoutMs = 5000;
    // The local date and time as YYYYMMDDhhmmss; empty: the clock.
    std::function<int64_t()> now;
};

class CBlinkvaleApp {
public:
    explicit CBlinkvaleApp(AppOptions options = {});
    ~CBlinkvaleApp();
    CBlinkvaleApp(const CBlinkvaleApp&) = delete;
    CBlinkvaleApp& operator=(const CBlinkvaleApp&) = delete;

    // `arguments` as QCoreApplication::arguments(): the program name, then an optional file.
    // False when the file given cannot be opened: the program ends.
    bool InitInstance(const QStringList& arguments);
    // Writes the settings file; returns `frameworkCode`.
    int ExitInstance(int frameworkCode);

    AppState& State() { return *state_; }
    GuiPrompt& Prompt() { return *prompt_; }
    CMainFrame* MainFrame() const { return frame_.get(); }
    RecentFiles& Recent() { return *recent_; }
    RecoveryCopies& Recovery() { return *recovery_; }
    const std::string& SettingsPath() const { return settingsPath_; }
    // There was no settings file when the program started: a first start, with its start page.
    bool FirstStart() const { return firstStart_; }
    // The printer with the user's print setup; made when first needed.
    QPrinter& Printer();
    // The page of the print setup (A4 portrait until a printer was set up).
    QPageLayout PageLayout() const;
    UpdateChecker* Updates() const { return updates_.get(); }

    // The run controller with the stimulus window; null until it is part of the program.
    RunHost* Runs() const { return runHost_; }
    void SetRunHost(RunHost* host) { runHost_ = host; }
    // The stimulus window has gone down (a run ended or was aborted): what waited for the end
    // of the run is shown, from the event loop.
    void RunEnded();

private:
    void StartUpdateCheck();
    // Measurements a former program run could not save: each is offered (date, flashes) and,
    // on Yes, opened as an unsaved measurement.
    void OfferRecoveredMeasurements();

    AppOptions options_;
    std::unique_ptr<QtPrompt> ownPrompt_;
    GuiPrompt* prompt_;
    PosixSystemInfo system_;
    std::string settingsPath_;
    bool firstStart_ = false;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<RecentFiles> recent_;
    std::unique_ptr<RecoveryCopies> recovery_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<UpdateChecker> updates_;
    RunHost* runHost_ = nullptr;
};

// The local date and time now as YYYYMMDDhhmmss.
int64_t LocalDateTimeStamp();

}  // namespace bv::gui
