#include "gui/app/BlinkvaleApp.h"

#include <QDateTime>
#include <QLocale>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <QPrinter>

#include <filesystem>
#include <system_error>

#include "document/AppState.h"
#include "document/Document.h"
#include "gui/app/AppInfo.h"
#include "gui/app/MainFrame.h"
#include "gui/app/RecentFiles.h"
#include "gui/app/RecoveryCopies.h"
#include "gui/app/UpdateCheck.h"
#include "gui/app/UpdateFile.h"
#include "gui/platform/QtPrompt.h"
#include "gui/view/RunHost.h"
#include "params/Param.h"
#include "params/SettingsLocation.h"

namespace bv::gui {
namespace {

// The original kept the folder in a buffer of 260 characters; a longer one is left empty.
std::string ProgramFolder() {
    std::string dir = ProgramDirectory();
    if (dir.size() >= 260) dir.clear();
    return dir;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int64_t LocalDateTimeStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return DateTimeStamp(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

CBlinkvaleApp::CBlinkvaleApp(AppOptions options) : options_(std::move(options)) {
    if (options_.prompt != nullptr) {
        prompt_ = options_.prompt;
    } else {
        ownPrompt_ = std::make_unique<QtPrompt>();
        prompt_ = ownPrompt_.get();
    }
    settingsPath_ = options_.settingsPath.empty() ? SettingsFilePath(ProgramDirectory()) : options_.settingsPath;
    state_ = std::make_unique<AppState>(*prompt_, system_, settingsPath_);
}

CBlinkvaleApp::~CBlinkvaleApp() {
    // The update check and the windows (with their documents) go before the state they use.
    updates_.reset();
    frame_.reset();
}

bool CBlinkvaleApp::InitInstance(const QStringList& arguments) {
    // Only the user's own default profile takes over the list an earlier version kept for all.
    recent_ = std::make_unique<RecentFiles>(FolderOf(settingsPath_),
                                            options_.settingsPath.empty() && !SettingsFolderFromEnvironment());
    recovery_ = std::make_unique<RecoveryCopies>(FolderOf(settingsPath_), *prompt_);
    state_->theParam.progdir = ProgramFolder();
    std::error_code ec;
    firstStart_ = !std::filesystem::exists(settingsPath_, ec) && !ec;
    state_->LoadSettings();

    frame_ = std::make_unique<CMainFrame>(*this);
    if (ownPrompt_) ownPrompt_->SetParent(frame_.get());
    if (!state_->settingsFile.LoadError().empty()) {
        prompt_->ShowMessage("Settings not read: " + state_->settingsFile.LoadError() +
                                 "\nThe factory settings are used, and the file is left as it is.",
                             "Warning", MessageIcon::Warning);
    }
    // Logging out ends the program too: the measurements are asked about first, and a Cancel
    // (or a measurement that could not be saved) asks the session to stay.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, frame_.get(), [this](QSessionManager& manager) {
            // The session ends under a running test: the test ends first, as ESC ends it.
            if (runHost_ != nullptr) runHost_->EndRun();
            if (!manager.allowsInteraction()) return;
            const bool done = frame_->SaveAllModified();
            manager.release();
            if (!done) manager.cancel();
        });
    }

    QString file;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(QLatin1Char('-'))) {
            file = arguments[i];
            break;
        }
    }
    if (!file.isEmpty()) {
        if (frame_->OpenDocumentFile(file) == nullptr) return false;
    } else {
        frame_->OnFileNew();
    }
    frame_->show();
    // The hidden full-screen stimulus window comes with the run host that main() installs next.

    state_->theParam.blnkvers = kVersionText;
    OfferRecoveredMeasurements();
    StartUpdateCheck();
    return true;
}

void CBlinkvaleApp::OfferRecoveredMeasurements() {
    for (const std::string& path : recovery_->Left()) {
        auto doc = std::make_unique<CBlinkvaleDoc>(*state_);
        // An enciphered copy asks for its password here; a copy that cannot be read stays where
        // it is, and the reason has been shown.
        if (!doc->OnOpenDocument(path)) continue;
        const CRawdata& raw = doc->m_raw;
        const QString when = QLocale().toString(QDateTime::fromSecsSinceEpoch(raw.tmeasured), QLocale::LongFormat);
        const std::string text = "Blinkvale found a measurement that was not saved when the program last ended:\n\n" +
                                 when.toStdString() + ", " + std::to_string(raw.nflashes) + " flashes, " +
                                 std::to_string(raw.nresps) +
                                 " answers.\n\nOpen it as an unsaved measurement? (No keeps it for the next start.)";
        if (!prompt_->AskYesNo(text, kAppName)) continue;
        doc->TakeAsRecovered();
        const CBlinkvaleDoc& opened = *doc;
        if (frame_->AddRecoveredDocument(std::move(doc)) != nullptr) recovery_->Adopt(opened, path);
    }
}

void CBlinkvaleApp::StartUpdateCheck() {
    const int64_t now = options_.now ? options_.now() : LocalDateTimeStamp();
    if (!StampStartAndCheckDue(state_->theParam, now) || !options_.updateCheck) return;
    updates_ = std::make_unique<UpdateChecker>(*state_, *prompt_);
    updates_->SetHoldNotices([this] { return runHost_ != nullptr && runHost_->Running(); });
    const QUrl url = options_.updateUrl.isEmpty() ? UpdateUrl() : options_.updateUrl;
    // The program folder of an installed program is not writable: the copy goes beside the
    // settings file.
    updates_->Start(url, FolderOf(settingsPath_) + kUpdateFileName, options_.updateTimeoutMs);
}

void CBlinkvaleApp::RunEnded() {
    if (!updates_ || !updates_->HoldsNotices()) return;
    // Not from inside the controller's handler that brought the window down.
    QTimer::singleShot(0, updates_.get(), [checker = updates_.get()] { checker->ShowHeldNotices(); });
}

int CBlinkvaleApp::ExitInstance(int frameworkCode) {
    if (updates_) updates_->Abandon();
    // The stimulus window goes with the run host, which main() destroys after this.
    if (!state_->SaveSettings()) {
        prompt_->ShowMessage("Could not save: " + settingsPath_, "Attention", MessageIcon::Exclamation);
    }
    return frameworkCode;
}

QPrinter& CBlinkvaleApp::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

QPageLayout CBlinkvaleApp::PageLayout() const {
    if (printer_) return printer_->pageLayout();
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

}  // namespace bv::gui
