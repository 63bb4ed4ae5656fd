/*
 * Runs a test entirely on virtual time. A rig owns the virtual clock, timers, display, hold
 * timers, sleeper and window and hands them to the run controller, and VirtualRun plays a
 * simulated observer against it. Each loop step picks the earliest of a queued key press, the end
 * of a pause and the next timer, advances the clock there, and lets the controller act. Focus-ring
 * frames are drawn whenever the clock passes their due time. Flashes return through OnFlash, which
 * turns the observer's answers into press times on a min-heap, and the loop stops when the
 * controller is idle, the time limit passes, or nothing can move the run on.
 */
#include "testrun/VirtualRun.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/Document.h"

namespace bv {

// The area is the screen's size at origin 0,0. The painting flag records that BeginPaint was
// called.
Canvas& VirtualWindow::BeginPaint(Rect& area) {
    area = Rect{0, 0, screen_.right - screen_.left, screen_.bottom - screen_.top};
    painting = true;
    return canvas_;
}

// Each question is recorded and answered with the configured answer; nothing is shown.
bool VirtualWindow::AskOkCancel(const std::string& text) {
    questions.push_back(text);
    return answerOk;
}

// Ring frames are drawn up to the earlier of the deadline and the limit, and the inner hold then
// decides the result. No frames are drawn when the inner timer is closed or failArm is set.
HoldResult FramedHoldTimer::HoldUntil(int64_t deadline, uint32_t limitMs) {
    // The limit runs from the start of the hold, as the real hold's does; the frames drawn
    // meanwhile must not start it again.
    const int64_t limit = rig_.clock().Now() + rig_.clock().CountsForMs(limitMs);
    if (inner_.IsOpen() && !inner_.failArm) rig_.RunFramesUntil(std::min(deadline, limit));
    return inner_.HoldUntilWithin(deadline, limit);
}

// Sleeping hands the time to the rig's AdvanceMs instead of blocking the thread.
void VirtualSleeper::SleepMs(uint32_t ms) {
    rig_.AdvanceMs(ms);
}

// The window draws on options.canvas when one is given, otherwise on nullCanvas_. Focus mode is
// Stepped, so the rig draws the ring frames itself in RunFramesUntil.
VirtualRig::VirtualRig(const VirtualRunOptions& options)
    : options_(options),
      clock_(options.clockFrequency, options.clockStart),
      display_(*this, PeriodFromHz(options.refreshHz)),
      timers_(clock_),
      flashHold_(*this, clock_),
      focusHold_(*this, clock_),
      sleeper_(*this),
      window_(options.screen, options.canvas != nullptr ? *options.canvas : nullCanvas_, options.confirmDelete),
      controller_(RunPlatform{clock_, timers_, flashHold_, focusHold_, sleeper_, beeper_, window_, threadPrompt_,
                              [this] { return wallSeconds(); }, FocusMode::Stepped, this, nullptr, display(), options.flashLog}) {}

// Example: at 10,000,000 counts/s, clockStart + 25,000,000 is 2.5 s.
double VirtualRig::SecondsAt(int64_t counter) const {
    return static_cast<double>(counter - options_.clockStart) / static_cast<double>(clock_.Frequency());
}

int64_t VirtualRig::CounterAt(double seconds) const {
    return options_.clockStart + clock_.CountsForMs(seconds * 1000.0);
}

// Integer division, so only whole elapsed seconds are added to wallStart.
int64_t VirtualRig::wallSeconds() const {
    return options_.wallStart + (clock_.Now() - options_.clockStart) / clock_.Frequency();
}

void VirtualRig::OnFlashShown(const FlashEvent& event) {
    if (onFlash) onFlash(event);
}

// nextFrame_ exists only while ring frames are enabled and the engine's focus loop runs. Clearing
// it drops any pending frame once focus stops.
void VirtualRig::SyncFrames() {
    CFlash* engine = controller_.engine();
    const bool running = options_.ringFrames && engine != nullptr && engine->focusRunning();
    if (!running) {
        nextFrame_.reset();
    } else if (!nextFrame_) {
        // The thread draws its first frame as soon as it starts.
        nextFrame_ = clock_.Now();
    }
}

// Frames due strictly before the counter are drawn, each at its own time. SyncFrames runs after
// every frame because drawing one may stop the focus loop. Example: an mtimcirc of 50 puts the
// next frame 50 ms later.
void VirtualRig::RunFramesUntil(int64_t counter) {
    SyncFrames();
    while (nextFrame_ && *nextFrame_ < counter) {
        CFlash* engine = controller_.engine();
        clock_.AdvanceTo(*nextFrame_);
        engine->DrawFocusFrame();
        ++ringFrames_;
        // The focus timer is armed after each frame for mtimcirc ms (taken as unsigned); a
        // period of 0 would never let virtual time move on.
        const double period = std::max(1.0, static_cast<double>(static_cast<uint32_t>(engine->params().mtimcirc)));
        *nextFrame_ = clock_.Now() + clock_.CountsForMs(period);
        SyncFrames();
    }
}

// Frames are drawn first so that the clock never jumps past a due frame.
void VirtualRig::AdvanceTo(int64_t counter) {
    RunFramesUntil(counter);
    clock_.AdvanceTo(counter);
}

// A timer already overdue is re-armed with its own period (1 if it has none) instead of fired, and
// the controller still receives its tick.
std::optional<int> VirtualRig::FireTimer() {
    const std::optional<VirtualTimers::Due> due = timers_.NextDue();
    if (!due) return std::nullopt;
    if (due->at < clock_.Now()) {
        timers_.SetTimer(due->id, timers_.Period(due->id).value_or(1));
    } else {
        RunFramesUntil(due->at);
        timers_.FireNext();
    }
    controller_.OnTimer(due->id);
    return due->id;
}

// ---------------------------------------------------------------------------------------------

VirtualRun::VirtualRun(Observer& observer, const VirtualRunOptions& options) : observer_(observer), rig_(options) {
    // Flashes the engine reports reach the observer through OnFlash.
    rig_.onFlash = [this](const FlashEvent& event) { OnFlash(event); };
}

// For ramps, the first step that brings a press answers the whole ramp, and later steps skip the
// observer until the next RampStart. Non-finite press times are dropped, and the heap keeps the
// earliest press at the front.
void VirtualRun::OnFlash(const FlashEvent& event) {
    ShownFlash shown;
    shown.onset = rig_.SecondsAt(event.counter);
    const bool held = event.kind == FlashEvent::Kind::Static || event.kind == FlashEvent::Kind::Prompt ||
                      event.kind == FlashEvent::Kind::Calibration;
    // A flash held on frames appears with the next refresh, not when it is drawn.
    if (held && rig_.display() != nullptr) shown.onset = rig_.SecondsAt(rig_.display()->PresentedAt(event.counter));
    shown.x = event.x;
    shown.y = event.y;
    shown.size = event.size;
    shown.brightness = event.brightness;
    shown.prompt = event.kind == FlashEvent::Kind::Prompt;
    std::optional<double> press;
    switch (event.kind) {
        case FlashEvent::Kind::Static:
        case FlashEvent::Kind::Prompt:
        case FlashEvent::Kind::Calibration:
            press = observer_.OnFlash(shown, event.durationMs / 1000.0);
            break;
        case FlashEvent::Kind::RampStart:
            rampAnswered_ = false;
            [[fallthrough]];
        case FlashEvent::Kind::RampStep:
            if (!rampAnswered_) {
                press = observer_.OnRampStep(shown, event.step);
                rampAnswered_ = press.has_value();
            }
            break;
    }
    if (press && std::isfinite(*press)) {
        presses_.push_back(*press);
        std::push_heap(presses_.begin(), presses_.end(), std::greater<>());
    }
}

// When StartRequest refuses the document, the summary comes back with started false and nothing
// else set.
VirtualRunSummary VirtualRun::Run(CBlinkvaleDoc& doc) {
    VirtualRunSummary summary;
    RunController& controller = rig_.controller();
    const int32_t finishedBefore = controller.finishedRuns();
    const int64_t started = rig_.clock().Now();
    presses_.clear();
    if (!controller.StartRequest(doc)) return summary;
    summary.started = true;

    // Each stretch of time is offered once to SpontaneousPresses, from queriedUntil to the
    // horizon, so stretches never overlap.
    double queriedUntil = rig_.Seconds();
    // The end of a pause under way; a plain value and a flag, because GCC's optimiser warns
    // about std::optional<int64_t> here without cause.
    bool paused = false;
    int64_t pauseEnd = 0;
    while (controller.state() != RunState::Idle) {
        if (rig_.Seconds() > rig_.options().maxSeconds) {
            controller.AbortRun();
            break;
        }
        if (controller.paused() && !paused) {
            // The run paused by itself (a reminder, the blind spot not found): the person reads
            // the screen and goes on with ENTER.
            ++summary.pauses;
            ++summary.runPauses;
            paused = true;
            pauseEnd = rig_.clock().Now() + rig_.clock().CountsForMs(kReadingSeconds * 1000.0);
        }
        const std::optional<VirtualTimers::Due> due = rig_.NextTimer();
        // With no timer, no pause and no press queued, the run is aborted and the loop ends.
        if (!due && !paused && presses_.empty()) {
            // Nothing can move the run on; a real window would wait for ever.
            controller.AbortRun();
            break;
        }
        // The horizon is the next timer, else the pause end, else now, and it is never earlier
        // than now.
        int64_t horizon = due ? due->at : (paused ? pauseEnd : rig_.clock().Now());
        if (paused) horizon = std::min(horizon, pauseEnd);
        horizon = std::max(horizon, rig_.clock().Now());
        const double horizonSec = rig_.SecondsAt(horizon);
        if (horizonSec > queriedUntil) {
            for (double t : observer_.SpontaneousPresses(queriedUntil, horizonSec)) {
                if (!std::isfinite(t)) continue;
                presses_.push_back(t);
                std::push_heap(presses_.begin(), presses_.end(), std::greater<>());
            }
            queriedUntil = horizonSec;
        }

        // Input is handled before a timer tick of the same instant.
        if (!presses_.empty() && rig_.CounterAt(presses_.front()) <= horizon) {
            const double t = presses_.front();
            std::pop_heap(presses_.begin(), presses_.end(), std::greater<>());
            presses_.pop_back();
            rig_.AdvanceTo(rig_.CounterAt(t));
            rig_.Press();
            ++summary.presses;
            continue;
        }
        // A pause ending no later than the next timer, or with no timer left, is ended with ENTER.
        if (paused && (!due || pauseEnd <= due->at)) {
            rig_.AdvanceTo(pauseEnd);
            paused = false;
            rig_.Enter();
            continue;
        }
        if (due->at > rig_.clock().Now()) rig_.AdvanceTo(due->at);
        // Before the main timer fires while Waiting, the observer may pause the run. The pause is
        // counted only if ENTER actually paused it, and a negative length is taken as 0.
        if (due->id == kMainTimerId && controller.state() == RunState::Waiting) {
            if (const std::optional<double> length = observer_.PauseAt(rig_.Seconds())) {
                rig_.Enter();
                if (controller.paused()) {
                    ++summary.pauses;
                    pauseEnd = rig_.clock().Now() + rig_.clock().CountsForMs(std::max(0.0, *length) * 1000.0);
                    paused = true;
                }
            }
        }
        rig_.FireTimer();
    }

    const CRawdata& raw = doc.m_raw;
    // The run counts as completed when the controller's count of finished runs rose during this
    // call.
    summary.completed = controller.finishedRuns() > finishedBefore;
    summary.flashes = raw.nflashes;
    summary.responses = raw.nresps;
    summary.hits = raw.nhits;
    summary.misses = raw.nmissed;
    summary.repeats = raw.nrepeats;
    summary.early = raw.nearly;
    summary.outside = raw.noutside;
    summary.averageResponseTime = raw.davgrt;
    summary.referenceResponseTime = raw.drtref;
    summary.fixationHorizontal = raw.ffixhor;
    summary.fixationVertical = raw.ffixver;
    // Measured in virtual time from the start of this call.
    summary.durationSec = static_cast<double>(rig_.clock().Now() - started) / static_cast<double>(rig_.clock().Frequency());
    summary.separationMs = doc.m_run.iseptime;
    summary.flashSize = doc.m_flash.flashSize;
    summary.calibrationSteps = doc.m_flash.autoPhase.trials;
    summary.ringFrames = rig_.ringFrames();
    return summary;
}

}  // namespace bv
