#pragma once
// The run host of the desktop program: the stimulus window with the real-time services of a
// run (steady clock, precise window timers, absolute-deadline holds on real-time threads where
// the system allows, beeper, thread prompt) and the run controller that uses them.

#include <QPointer>

#include <memory>

#include "gui/platform/QtRealtimeKit.h"
#include "gui/view/RunHost.h"
#include "platform/PosixScheduling.h"
#include "platform/Clock.h"
#include "testrun/RunController.h"
#include "testrun/Timing.h"

namespace bv::gui {

class CBlinkvaleApp;
class CBlinkvaleView;
class CFramePopup;
class QtBeeper;
class QtThreadPrompt;
class QtTimerService;

class CStimulusRunHost final : public RunHost {
public:
    // Creates the hidden stimulus window over the primary screen.
    explicit CStimulusRunHost(CBlinkvaleApp& app);
    // A run still on is aborted first, so that no thread outlives the window.
    ~CStimulusRunHost() override;

    void StartRun(CBlinkvaleDoc& doc, CBlinkvaleView& view) override;
    void ShowFlashGrid(CBlinkvaleDoc& doc) override;
    bool Running() const override;
    void EndRun() override;
    void DocumentClosing(CBlinkvaleDoc& doc) override;

    RunController& Controller() { return *controller_; }
    CFramePopup& Window() { return *window_; }
    const QtBeeper& Beeper() const { return *beeper_; }

private:
    void UpdateViews(CBlinkvaleDoc& doc);

    CBlinkvaleApp& app_;
    SteadyClock clock_;
    std::unique_ptr<CFramePopup> window_;
    std::unique_ptr<QtTimerService> timers_;
    // Both holding threads run with real-time priority while their timers are open.
    PosixSchedulingSystem scheduling_;
    QtRealtimeKit realtimeKit_;
    RealtimePriority realtime_;
    SleepHoldTimer flashTimer_{clock_, 200, &realtime_};
    SleepHoldTimer focusTimer_{clock_, 200, &realtime_};
    ThreadSleeper sleeper_;
    std::unique_ptr<QtBeeper> beeper_;
    std::unique_ptr<QtThreadPrompt> threadPrompt_;
    std::unique_ptr<RunController> controller_;
    QPointer<CBlinkvaleView> view_;
    DisplayConditions display_;  // the screen's conditions at the last start request
};

// The rectangle of the primary screen (1920 × 1080 at the origin when there is none).
ScreenRect PrimaryScreenRect();

}  // namespace bv::gui
