#pragma once
// CFlash: the test-run engine of a document. It lays out the flash grid of a run, gives every
// position of every scan its random place in its cell, arranges the positions, and builds and
// hands out the presentation sequence. The run controller drives it: AutoGrid (optional),
// SetUpRecord, PrepareRun, then per main tick PeekEntry/NextFlash, and StepBack plus
// RequeueFlash for the repeat of an unanswered flash.
//
// It also draws what the person sees — flashes, ramp steps, the pause text and the focus ring —
// and owns the timing of a run: the drawing lock shared by the GUI thread and the focus thread,
// the focus thread itself, and the hold of a flash on the flash timer.
//
// The engine reads no document: the caller passes the run copy, the parameter set and the
// screen rectangle, and receives what the run writes back (nflashx, njump, integr, fpixpcm,
// fshrink, the ramp fields of the record) in the same objects.

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/RawData.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "testrun/CatchTrials.h"
#include "testrun/FlashGrid.h"
#include "testrun/FocusRing.h"
#include "testrun/FrameDisplay.h"
#include "testrun/Sequence.h"
#include "testrun/Stimulus.h"
#include "testrun/Timing.h"
#include "util/MsvcRandom.h"

namespace bv {

class CParam;
class FlashLog;
class Prompt;
enum class LoggedFlash;
struct RunCopy;

// How the focus ring is animated: by its own thread (a real run), or frame by frame by a
// driver that calls DrawFocusFrame itself (virtual time; no thread is started).
enum class FocusMode { Thread, Stepped };

// A flash as it appears on the screen, for whoever answers it in virtual time.
struct FlashEvent {
    enum class Kind { Static, Prompt, RampStart, RampStep, Calibration };
    Kind kind = Kind::Static;
    int64_t counter = 0;  // clock counter when it was drawn
    int32_t x = 0, y = 0;
    float size = 0;        // as drawn (drawSize)
    float brightness = 0;  // as drawn
    double durationMs = 0; // hold of a static, prompt or calibration flash
    int32_t step = 0;      // ramp step, 0 at ignition
};

class FlashListener {
public:
    virtual ~FlashListener() = default;
    // Called on the GUI thread right after a flash or ramp step is drawn (under the drawing
    // lock): it must not draw.
    virtual void OnFlashShown(const FlashEvent& event) = 0;
};

// What the engine reaches the world through during a run. The clock must be readable from the
// focus thread; the thread prompt is called from the focus thread and must not wait for the
// GUI thread (which may be joining the focus thread at that moment).
struct EngineServices {
    const Clock* clock = nullptr;
    HoldTimer* flashTimer = nullptr;  // GUI thread
    HoldTimer* focusTimer = nullptr;  // focus thread
    Sleeper* sleeper = nullptr;       // GUI thread
    Beeper* beeper = nullptr;
    Prompt* prompt = nullptr;
    Prompt* threadPrompt = nullptr;
    FocusMode focusMode = FocusMode::Thread;
    FlashListener* listener = nullptr;
    // The window's frame loop: static, prompt, catch and calibration flashes are held on its
    // frames and judged by its feedback. None: they are held on the flash timer, unverified.
    FrameDisplay* display = nullptr;
    // Where every flash held on frames is logged; none: nowhere.
    FlashLog* flashLog = nullptr;
};

// How the hold of a static, prompt or calibration flash ended.
enum class HoldOutcome {
    Erased,      // held for its due time and erased
    NotDrawn,    // no drawing set up: nothing shown, nothing recorded
    SetFailed,   // the flash timer could not be armed: the flash stays on the screen
    WaitFailed,  // the flash timer did not fire within 1000 ms: the flash stays on the screen
};

// State of the calibration phase of automatic mode.
struct AutoPhaseState {
    int32_t running = 0;  // the phase runs
    int32_t pending = 0;  // a calibration flash awaits its answer
    float upper = 0, lower = 0;  // bracket of the flash size
    float tested = 0;            // size of the next (or last) calibration flash
    float estimate = 0;          // running threshold estimate
    float trials = 0;            // steps taken
    double delay = 0;            // running mean of answered latencies, s
    double latency = 0;          // latency of the last answered calibration flash, s
    int32_t x0 = 0, y0 = 0;      // top-left corner of the calibration square
    double scale = 0;            // edge of the calibration square / 32767
    int64_t flashCounter = 0;    // counter when the last calibration flash was drawn
};

// The steps of a dynamic flash's ramp.
struct RampSetup {
    int32_t steps = 0;       // at most 200
    int32_t intervalMs = 0;  // ramp time per step: lfldytime / steps
    float growth = 1.0f;     // size factor per step
    float brightStep = 0.0f; // brightness increase per step
};

// The ramp of lfldytime, idynupd, fdycrsmin, fdycrsmax and fdynbrmin. None when it has fewer
// than two steps or the sizes are not positive numbers: the brightness step and the growth
// would be undefined.
std::optional<RampSetup> ComputeRamp(const CParam& param);

// Why a run could not be prepared.
enum class RunRefusal {
    None,
    NoScreen,           // the screen rectangle has no area
    NoPositions,        // fewer than one row, column or scan
    TooManySlots,       // more entries than the record can number
    PromptsBeyondGrid,  // more prompt entries per scan than positions
    BadSpread,          // dvari, dvarf or dvaro outside 0 … 1
    FlashTooLarge,      // no cell of one pixel fits beside the largest flash
    BadRamp,            // dynamic flash mode with fewer than two ramp steps or bad sizes
    BadScreenSize,      // fscreen ≤ 0
    SphericalUndefined, // head distance too short for the spherical correction
    HoldTooLong,        // lfltime beyond the 1000 ms a flash can be held
    PeripheryHoldTooLong,  // the duration enhancement holds the outer flashes beyond 1000 ms
};

// A message for the user, in the program's words.
const char* RunRefusalText(RunRefusal refusal);

// The hold of a static flash of `lfltime` ms at (dx, dy) from the centre, ms, as the flash
// computes it: lfltime times the periphery duration factor, truncated.
double StaticHoldMs(int32_t lfltime, int32_t icrsperi, float fcrpera, int32_t dx, int32_t dy, float rmax);

class CFlash {
public:
    CFlash() = default;
    // Stops a focus thread that still runs.
    ~CFlash();
    CFlash(const CFlash&) = delete;
    CFlash& operator=(const CFlash&) = delete;

    // Sets run.nflashx for run.nflashy on `screen` and returns the expected duration of a run
    // with the run copy's settings, in seconds.
    static float EstimateRunTime(RunCopy& run, const ScreenRect& screen);

    // Sets run.nflashy (2 … 20) to the largest row count whose estimate does not exceed
    // run.ftimemax minutes (or the bound), and run.nflashx with it. False, changing nothing,
    // when the screen has no area.
    static bool AutoGrid(RunCopy& run, const ScreenRect& screen);

    // Builds everything for a run after SetUpRecord: grid, positions, sequence, and in dynamic
    // flash mode the ramp (also written into `raw`). Outside automatic mode it first takes the
    // flash size from param.crssdf. Seeds `random` with `seed` (the time in seconds). Clamps
    // run.integr to nflashy − 1 and writes param.fpixpcm and param.fshrink.
    // Returns the number of sequence entries, or 0 when refused (see refusal()); then there is
    // nothing to present and param and raw are untouched.
    // The focus thread and the flash timer are the controller's to start afterwards.
    int32_t PrepareRun(RunCopy& run, CParam& param, CRawdata& raw, const ScreenRect& screen,
                       uint32_t seed);

    // The sequence entry the next NextFlash presents (< 0 for a prompt); none at the end.
    std::optional<int32_t> PeekEntry() const { return sequence_.Peek(); }
    // The position of the next entry; the sequence moves on. None at the end.
    std::optional<FlashPosition> NextFlash();
    // Moves back onto the entry presented last (for a repeat); false at the start.
    bool StepBack() { return sequence_.StepBack(); }
    // After StepBack onto an unanswered entry: puts it at a random later place of its scan.
    void RequeueFlash() { sequence_.Requeue(random); }

    // The position an entry presents (record v, or ~v for a prompt); none out of range.
    std::optional<FlashPosition> PositionOf(int32_t entry) const;

    const GridLayout& layout() const { return layout_; }
    const std::vector<FlashPosition>& positions() const { return positions_; }
    const FlashSequence& sequence() const { return sequence_; }
    int32_t total() const { return sequence_.total(); }
    int32_t seqpos() const { return sequence_.position(); }
    int32_t nscans() const { return nscans_; }
    int32_t nprompt() const { return nprompt_; }
    float ppu() const { return ppu_; }
    float shrink() const { return shrink_; }
    const RampSetup& ramp() const { return ramp_; }
    RunRefusal refusal() const { return refusal_; }

    // Current flash size (a fraction of the screen height) and the size at full brightness.
    // The controller owns them; PrepareRun sets them outside automatic mode.
    float flashSize = 0.01f;
    float fullBrightSize = 0.01f;

    // The run's one generator, used on the GUI thread for every random draw of the run.
    MsvcRandom random;

    // --- Drawing -----------------------------------------------------------------------------
    // Everything below runs on the GUI thread unless it says otherwise.

    // The services of the run to come; kept until replaced.
    void AttachServices(const EngineServices& services) { services_ = services; }
    const EngineServices& services() const { return services_; }

    // Copies the run parameters from the document's parameter set.
    void LoadParameters(const CParam& param);
    const StimulusParams& params() const { return params_; }

    // Creates the drawing resources on the stimulus window: background, pens, and the focus
    // and flash pens of flashSize. Nothing while set up.
    void SetUpDrawing(StimulusSurface& surface);
    bool drawingSetUp() const { return painter_.ready(); }
    // The drawing area of the stimulus window (empty while not set up).
    const Rect& drawingArea() const { return painter_.area(); }
    // Sets the half arm and the brightness of a flash of size x and remakes the focus pens (under
    // the drawing lock while the ring is animated) and the flash pen.
    void SetFlashSize(float x);
    // One pen per ramp step, after a dynamic-mode PrepareRun.
    void MakeRampPens();
    // Deletes the drawing resources and ends the painting.
    void ReleaseDrawing();

    // A static flash at `where` for sequence entry `entry`: periphery enhancement, draw, record
    // into `raw`, hold, erase.
    HoldOutcome DrawStaticFlash(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw,
                                bool& pausedSinceFlash);
    // A prompt flash (entry < 0) at the size the ramp of its location reached.
    HoldOutcome DrawPromptFlash(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw,
                                bool& pausedSinceFlash);
    // Ignition of a ramp flash (recorded at its final size and brightness 1), then its steps and
    // its erasure.
    void StartRamp(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw, bool& pausedSinceFlash);
    void RampStep();
    void EndRamp();
    // A calibration flash of the current size: drawn, timed into autoPhase.flashCounter, held.
    HoldOutcome DrawCalibrationFlash(int32_t x, int32_t y);
    // A catch presentation (CatchFlash.cpp): a static flash of its own size and brightness, held
    // and erased, recorded nowhere but by the caller; a blank one draws nothing. The size,
    // brightness and pens of the test are the same afterwards. Its onset is lastShownCounter().
    HoldOutcome DrawCatchFlash(const CatchPresentation& p);
    int64_t lastShownCounter() const { return lastShownCounter_; }
    // The frame timing of the flash held last on frames (FrameHold.cpp), and whether the flash
    // held last was held on frames at all.
    const FlashTiming& lastTiming() const { return lastTiming_; }
    bool lastHeldOnFrames() const { return lastHeldOnFrames_; }
    // The pause text on; off takes two seconds on the sleeper. `reason`, when given, is shown
    // under the first line (why the run paused by itself).
    void ShowPause(bool on, const std::string& reason = {});

    // One frame of the focus ring, under the drawing lock. Called by the focus thread, or by
    // the driver in FocusMode::Stepped.
    void DrawFocusFrame();

    // --- Timing ------------------------------------------------------------------------------

    // Sets up the ring geometry, frees the drawing lock and starts the focus thread (in
    // FocusMode::Thread) with a beep. Nothing when it runs already. False when the thread could
    // not be started.
    bool StartFocusThread();
    // Stops and joins the focus thread, releases the drawing resources. Safe when none runs.
    void StopFocusThread();
    // Closes the flash timer and the focus timer where open.
    void CloseRunTimers();
    bool focusRunning() const { return threadRunning_ != 0; }
    // The drawing lock, for a window that copies what was drawn to the screen.
    DrawingLock& drawingLock() { return drawLock_; }
    const FocusRing& focusRing() const { return ring_; }
    const std::vector<Pen>& focusPens() const { return focusPens_; }
    const std::vector<Pen>& rampPens() const { return rampPens_; }
    const Pen& flashPen() const { return flashPen_; }
    int32_t half() const { return half_; }
    // Relative due time of the next flash hold, ms.
    int64_t flashDueMs() const { return flashDueMs_; }
    void SetFlashDueMs(int64_t ms) { flashDueMs_ = ms; }

    // Size and brightness of the flash drawn last or now.
    float drawSize = 0.0f;
    float brightness = 1.0f;
    // Ramp in progress: the next step (−1 when none) and its position.
    int32_t rampStep = -1;
    int32_t rampX = 0, rampY = 0;
    AutoPhaseState autoPhase;
    // The run's catch trials; their record is the raw record's.
    CatchTrials catchTrials;
    // Counts per second of the clock, for the calibration latencies.
    double counterFrequency = 3500000.0;

private:
    int32_t Refuse(RunRefusal why);
    void FocusThreadMain();
    void FocusMessage(int which, const char* text);
    HoldOutcome HoldFlash(bool calibration, int32_t x, int32_t y, const Pen& pen, const FlashEvent& event,
                          CRawdata* raw, int32_t entry, const FlashPosition* where, float recordSize,
                          float recordDurationMs, bool repeat, bool* pausedSinceFlash);
    // The hold of a drawn flash on the frame loop (FrameHold.cpp): erased at its offset frame,
    // judged, its timing stored into `slot` of `raw` (none: −1) and logged.
    HoldOutcome HoldOnFrames(int32_t x, int32_t y, LoggedFlash kind, CRawdata* raw, int32_t slot);
    void Present();
    void Notify(FlashEvent event);
    Pen RingErasePen() const;

    GridLayout layout_;
    std::vector<FlashPosition> positions_;
    FlashSequence sequence_;
    int32_t nscans_ = 0;
    int32_t nprompt_ = 0;
    float ppu_ = 0.0f;
    float shrink_ = 1.0f;
    RampSetup ramp_;
    RunRefusal refusal_ = RunRefusal::None;

    EngineServices services_;
    StimulusParams params_;
    StimulusPainter painter_;
    FocusRing ring_;
    std::vector<Pen> focusPens_;
    std::vector<Pen> rampPens_;
    Pen flashPen_{};
    int32_t half_ = 0;
    int64_t flashDueMs_ = 0;
    int64_t lastShownCounter_ = 0;  // clock counter of the flash drawn last (presented onset on frames)
    FlashTiming lastTiming_;
    bool lastHeldOnFrames_ = false;

    // Created not set; first set by StartFocusThread.
    DrawingLock drawLock_;
    std::jthread focusThread_;
    // Written by the GUI thread, read by the focus thread once per frame.
    std::atomic<int32_t> threadRun_{0};
    int32_t threadRunning_ = 0;
    // Linux timers need no raised resolution; kept 0 (nothing to restore).
    uint32_t timerPeriod_ = 0;
    // Focus-thread messages already shown in this thread run (a message cannot block the
    // thread here, so a persisting failure would repeat it every frame).
    std::atomic<uint32_t> focusMessagesShown_{0};
};

}  // namespace bv
