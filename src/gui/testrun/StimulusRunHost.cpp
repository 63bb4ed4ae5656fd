#include "gui/testrun/StimulusRunHost.h"

#include <QGuiApplication>
#include <QScreen>

#include <ctime>

#include "compare/EyeComment.h"
#include "testrun/DisplayCheck.h"
#include "gui/app/AppInfo.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/MainFrame.h"
#include "gui/app/RecoveryCopies.h"
#include "gui/platform/GuiPrompt.h"
#include "gui/platform/QtBeeper.h"
#include "gui/platform/QtPrompt.h"
#include "gui/platform/QtThreadPrompt.h"
#include "gui/platform/QtTimerService.h"
#include "gui/testrun/FramePopup.h"
#include "gui/testrun/ScreenConditions.h"
#include "gui/view/BlinkvaleView.h"

namespace bv::gui {

ScreenRect PrimaryScreenRect() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return ScreenRect{0, 0, 1920, 1080};
    const QRect g = screen->geometry();
    return ScreenRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

CStimulusRunHost::CStimulusRunHost(CBlinkvaleApp& app)
    : app_(app), realtime_(scheduling_, &realtimeKit_, [](const std::string& line) { qInfo("%s", line.c_str()); }) {
    window_ = std::make_unique<CFramePopup>(PrimaryScreenRect());
    timers_ = std::make_unique<QtTimerService>(window_.get(), [this](int id) { controller_->OnTimer(id); });
    beeper_ = std::make_unique<QtBeeper>();
    threadPrompt_ = std::make_unique<QtThreadPrompt>(window_.get(), app_.Prompt());
    RunPlatform platform{clock_,    *timers_, flashTimer_,    focusTimer_,
                         sleeper_,  *beeper_, *window_,       *threadPrompt_,
                         [] { return static_cast<int64_t>(std::time(nullptr)); }};
    // Read once at the start request (StartRun), where it decides the warning.
    platform.readDisplay = [this](const ScreenRect&) { return display_; };
    controller_ = std::make_unique<RunController>(platform);
    window_->SetController(controller_.get());
    window_->askOkCancel = [this](const std::string& text) {
        // Over the stimulus window while it is up (it stays on top of the main window).
        auto* own = dynamic_cast<QtPrompt*>(&app_.Prompt());
        QWidget* previous = own != nullptr ? own->Parent() : nullptr;
        if (own != nullptr && window_->isVisible()) own->SetParent(window_.get());
        const bool ok = app_.Prompt().AskOkCancel(text, kAppName);
        if (own != nullptr) own->SetParent(previous);
        return ok;
    };
    window_->leaveColourTable = [this] {
        if (view_ && view_->ColorTable()) view_->SetColorTable(false);
    };
    window_->updateViews = [this](CBlinkvaleDoc& doc) { UpdateViews(doc); };
    window_->runEvaluated = [this](CBlinkvaleDoc& doc) {
        // A comment without the eye gets the one the run's located blind spot shows.
        NameLocatedEye(doc);
        app_.Recovery().Keep(doc);
    };
}

CStimulusRunHost::~CStimulusRunHost() {
    controller_->AbortRun();
    // The documents that close after this (with the main window) must not call a host that is gone.
    if (app_.Runs() == this) app_.SetRunHost(nullptr);
    window_->SetController(nullptr);
    controller_.reset();
}

bool CStimulusRunHost::Running() const {
    // The flash-grid overlay is no test: it is only looked at.
    return controller_->popupShown() && controller_->state() != RunState::Overlay;
}

void CStimulusRunHost::EndRun() {
    controller_->AbortRun();
}

void CStimulusRunHost::DocumentClosing(CBlinkvaleDoc& doc) {
    controller_->DocumentClosing(doc);
}

void CStimulusRunHost::StartRun(CBlinkvaleDoc& doc, CBlinkvaleView& view) {
    view_ = &view;
    // With the window up the controller refuses the start: nothing to read or ask then.
    if (!controller_->popupShown()) {
        display_ = ReadScreenConditions(QGuiApplication::primaryScreen(), window_->MonitorRect());
        // The desktop dims or tints the screen by itself: the person decides before anything starts.
        if (const std::string warning = DisplayWarning(display_); !warning.empty()) {
            if (!app_.Prompt().AskOkCancel(warning, kAppName)) return;
        }
    }
    realtime_.NewRun();
    controller_->StartRequest(doc);
}

void CStimulusRunHost::ShowFlashGrid(CBlinkvaleDoc& doc) {
    controller_->ShowFlashOverlay(doc);
}

void CStimulusRunHost::UpdateViews(CBlinkvaleDoc& doc) {
    (void)doc;
    app_.RunEnded();
    if (CMainFrame* frame = app_.MainFrame()) {
        frame->UpdateAllViews();
        frame->UpdateCommandUI();
        // Back to the window the run was started from, for the keys that follow.
        frame->activateWindow();
    }
    if (view_) view_->setFocus(Qt::OtherFocusReason);
}

}  // namespace bv::gui
