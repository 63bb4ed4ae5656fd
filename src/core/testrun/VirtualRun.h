#pragma once
// A test run in virtual time: the run controller with a virtual clock, virtual window timers and
// virtual holds, the focus ring drawn frame by frame without a thread, and an Observer that
// answers the flashes. Events — timer ticks, ring frames, key presses, pauses — are delivered in
// time order, so a whole test runs in milliseconds of CPU, deterministically for a given start
// time and observer, and ends as a real run ends: evaluated, maps built, results stored in the
// document, counters raised.
//
// VirtualRig is the machinery alone, for tests that drive a run event by event; VirtualRun puts
// an Observer in front of it and runs a test to its end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RawData.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "testrun/Flash.h"
#include "testrun/Observer.h"
#include "testrun/RunController.h"
#include "testrun/Timing.h"
#include "testrun/VirtualDisplay.h"

namespace bv {

class CBlinkvaleDoc;

struct VirtualRunOptions {
    ScreenRect screen{0, 0, 1920, 1080};
    int64_t clockFrequency = 1'000'000'000;
    // The counter at the start; not 0, as on a real machine.
    int64_t clockStart = 7'000'000'000'000;
    // Calendar seconds at the start: seeds the run's generator (and later the grid's) and
    // stamps the measurement. Same start, same observer answers: same run.
    int64_t wallStart = 1'700'000'000;
    // Draw the focus ring every mtimcirc ms as the focus thread would.
    bool ringFrames = true;
    // Where the drawing goes; none: nowhere.
    Canvas* canvas = nullptr;
    // The answer to "You are going to delete the present measurement".
    bool confirmDelete = true;
    // A run still going after this much simulated time is aborted (ESC).
    double maxSeconds = 6 * 3600.0;
    // Refresh rate of the virtual display that flashes are held on, frame by frame, with exact
    // feedback; 0: no frame loop (flashes held on the flash timer, unverified).
    double refreshHz = 60.0;
    // Where every flash held on frames is logged; none: nowhere.
    FlashLog* flashLog = nullptr;
};

// The stimulus window of a virtual run: it draws on the given canvas and counts what happens.
class VirtualWindow final : public StimulusWindow {
public:
    VirtualWindow(const ScreenRect& screen, Canvas& canvas, bool confirmDelete)
        : answerOk(confirmDelete), screen_(screen), canvas_(canvas) {}

    Canvas& BeginPaint(Rect& area) override;
    void EndPaint() override { painting = false; }
    void PresentNow() override { ++presents; }
    void RequestPresent() override { ++presentRequests; }
    ScreenRect MonitorRect() const override { return screen_; }
    void Show() override { shown = true; }
    void MakeTopmost() override { topmost = true; }
    void Hide() override { shown = false; topmost = false; }
    int32_t HideCursor() override { cursorHidden = true; return -1; }
    void ShowCursor() override { cursorHidden = false; }
    bool AskOkCancel(const std::string& text) override;
    void LeaveColourTable() override { ++colourTableLeft; }
    void UpdateViews(CBlinkvaleDoc&) override { ++viewUpdates; }
    void PaintFlashOverlay(CBlinkvaleDoc&) override { ++overlaysPainted; }

    // The answer to the OK/Cancel questions (before a measurement is deleted, before answers
    // are discarded).
    bool answerOk;
    bool shown = false, topmost = false, cursorHidden = false, painting = false;
    int presents = 0, presentRequests = 0, viewUpdates = 0, overlaysPainted = 0, colourTableLeft = 0;
    std::vector<std::string> questions;

private:
    ScreenRect screen_;
    Canvas& canvas_;
};

// A canvas that draws nothing.
class NullCanvas final : public Canvas {
public:
    void Rectangle(const Rect&) override {}
    void Ellipse(const Rect&) override {}
    void FillRect(const Rect&, Colorref) override {}
    void TextOut(Point, std::string_view) override {}
    void DrawText(const Rect&, std::string_view, unsigned) override {}
    Size TextExtent(std::string_view) override { return Size{}; }
    void DrawImage(const Rect&, const Image&) override {}

protected:
    void DrawLine(Point, Point) override {}
};

class VirtualRig;

// A virtual hold that lets the focus ring's frames happen while the GUI thread is held.
class FramedHoldTimer final : public HoldTimer {
public:
    FramedHoldTimer(VirtualRig& rig, VirtualClock& clock) : rig_(rig), inner_(clock) {}
    bool Open() override { return inner_.Open(); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    HoldResult HoldUntil(int64_t deadline, uint32_t limitMs) override;
    // The virtual hold inside, to make it fail (failOpen, failArm) and to count holds.
    VirtualHoldTimer& inner() { return inner_; }

private:
    VirtualRig& rig_;
    VirtualHoldTimer inner_;
};

class VirtualSleeper final : public Sleeper {
public:
    explicit VirtualSleeper(VirtualRig& rig) : rig_(rig) {}
    void SleepMs(uint32_t ms) override;

private:
    VirtualRig& rig_;
};

// The machinery of a virtual run: clock, timers, holds, sleeper, beeper, window and the run
// controller in stepped focus mode.
class VirtualRig final : private FlashListener {
public:
    explicit VirtualRig(const VirtualRunOptions& options = {});

    RunController& controller() { return controller_; }
    VirtualClock& clock() { return clock_; }
    VirtualTimers& timers() { return timers_; }
    FramedHoldTimer& flashTimer() { return flashHold_; }
    CountingBeeper& beeper() { return beeper_; }
    VirtualWindow& window() { return window_; }
    // The frame loop flashes are held on; none when options.refreshHz is 0.
    VirtualDisplay* display() { return options_.refreshHz > 0 ? &display_ : nullptr; }
    const VirtualDisplay* display() const { return options_.refreshHz > 0 ? &display_ : nullptr; }
    const VirtualRunOptions& options() const { return options_; }

    // Seconds since the start of the rig for a counter value, and now.
    double SecondsAt(int64_t counter) const;
    double Seconds() const { return SecondsAt(clock_.Now()); }
    int64_t CounterAt(double seconds) const;
    int64_t wallSeconds() const;

    // Called for every flash and ramp step the engine draws.
    std::function<void(const FlashEvent&)> onFlash;

    // Moves the clock forward to `counter`, drawing the ring frames due before it.
    void AdvanceTo(int64_t counter);
    void AdvanceMs(double ms) { AdvanceTo(clock_.Now() + clock_.CountsForMs(ms)); }
    // Draws the ring frames due before `counter` (the clock moves to each).
    void RunFramesUntil(int64_t counter);

    // The armed timer that fires next (counter and id); none when nothing is armed.
    std::optional<VirtualTimers::Due> NextTimer() const { return timers_.NextDue(); }
    // Runs the clock to the next armed timer and hands its tick to the controller. A tick that
    // fell due while the GUI thread was held is handed over now and its timer restarts from now,
    // as a window timer's tick is not queued twice. Returns the id, or none when nothing is armed.
    std::optional<int> FireTimer();
    // Keys on the stimulus window.
    void Press() { controller_.OnKeyDown(kKeySpace); }
    void Enter() { controller_.OnKeyDown(kKeyEnter); }
    void Esc() { controller_.OnKeyDown(kKeyEscape); }

    int64_t ringFrames() const { return ringFrames_; }

private:
    void OnFlashShown(const FlashEvent& event) override;
    // Starts or stops the frame schedule with the focus ring.
    void SyncFrames();


    VirtualRunOptions options_;
    VirtualClock clock_;
    VirtualDisplay display_;
    VirtualTimers timers_;
    FramedHoldTimer flashHold_;
    FramedHoldTimer focusHold_;
    VirtualSleeper sleeper_;
    CountingBeeper beeper_;
    NullCanvas nullCanvas_;
    VirtualWindow window_;
    SilentPrompt threadPrompt_;
    RunController controller_;
    std::optional<int64_t> nextFrame_;
    int64_t ringFrames_ = 0;
};

struct VirtualRunSummary {
    bool started = false;    // the start request was accepted
    bool completed = false;  // the run ended and was evaluated (not aborted)
    int32_t flashes = 0;     // flash records (nflashes)
    int32_t responses = 0;   // recorded answers (nresps)
    int32_t hits = 0;
    int32_t misses = 0;      // nmissed
    int32_t repeats = 0;
    int32_t early = 0;       // answers dropped as too early (nearly)
    int32_t outside = 0;     // answers outside the timing window
    double averageResponseTime = 0;    // davgrt, s
    double referenceResponseTime = 0;  // drtref, s
    float fixationHorizontal = 0, fixationVertical = 0;
    double durationSec = 0;  // simulated time from the start request to the end
    int32_t separationMs = 0;  // the separation the run used
    float flashSize = 0;       // final flash size (from the calibration in automatic mode)
    float calibrationSteps = 0;  // autoTrials
    int32_t presses = 0;       // key presses delivered
    int32_t pauses = 0;
    int32_t runPauses = 0;     // pauses the run made by itself (catch trials)
    int64_t ringFrames = 0;
};

class VirtualRun {
public:
    // How long the observer reads a pause the run made by itself before pressing ENTER.
    static constexpr double kReadingSeconds = 3.0;

    VirtualRun(Observer& observer, const VirtualRunOptions& options = {});

    // Starts a run on `doc` (a new document, or one whose measurement may be deleted) and
    // delivers events until it has ended.
    VirtualRunSummary Run(CBlinkvaleDoc& doc);

    VirtualRig& rig() { return rig_; }

private:
    void OnFlash(const FlashEvent& event);

    Observer& observer_;
    VirtualRig rig_;
    std::vector<double> presses_;  // a min-heap of press times, seconds
    bool rampAnswered_ = false;
};

}  // namespace bv
