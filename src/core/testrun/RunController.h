#pragma once
// The run controller: one measurement from the start key to the hand-over of the recorded data
// to the analysis. It is what the stimulus window's timer, key and mouse handlers call, and the
// start request of the document's view.
//
// A run goes Idle → (Calibrating →) Waiting ⇄ Ramping, with Paused on ENTER, and back to Idle
// at its end (evaluated and stored) or on ESC (nothing evaluated). Flashes are scheduled by two
// window timers: the main timer (id 2) after a random separation, and in dynamic flash mode the
// ramp timer (id 3) that grows a ramp flash. Everything here runs on the GUI thread; only the
// focus ring has a thread of its own (inside CFlash).
//
// Time comes only from the Clock, the TimerService and the HoldTimers; the screen only from the
// StimulusWindow's canvas; messages through the Prompt; sound through the Beeper. The same code
// runs a real test and a virtual one (VirtualRun).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "analysis/DisplayRecord.h"
#include "platform/Clock.h"
#include "testrun/Flash.h"
#include "testrun/Stimulus.h"
#include "testrun/Timing.h"

namespace bv {

class AppState;
class CBlinkvaleDoc;
class Prompt;

// Key codes and button flags of the stimulus window's handlers.
constexpr int kKeySpace = 32;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr unsigned kButtonLeft = 1;   // left button alone
constexpr unsigned kButtonRight = 2;  // pause toggle, like ENTER

// The second line names the command that helps: a stored measurement is never measured again.
inline constexpr const char* kMsgActivate =
    "Activate one New Document Window to start!\n\nFile › New (Ctrl+N) brings the new document's window to the "
    "front, or makes one; a test starts there with SPACE.";
inline constexpr const char* kMsgActivationTitle = "Activation Error";
inline constexpr const char* kMsgDeleteMeasurement = "You are going to delete the present measurement";
inline constexpr const char* kMsgNoFlashes = "No Flashes shot yet!";
inline constexpr const char* kMsgFocusThreadStart = "Could not start the focus ring thread!";
// Asked when ESC would discard answers; %1 is their number.
std::string DiscardAnswersQuestion(int32_t answers);

// The full-screen stimulus window, with the pieces of the program around it that a run touches:
// the mouse cursor, the question before a measurement is deleted, the document's views.
class StimulusWindow : public StimulusSurface {
public:
    // The monitor rectangle the window covers (taken once at program start).
    virtual ScreenRect MonitorRect() const = 0;
    virtual void Show() = 0;
    // Topmost without moving or sizing.
    virtual void MakeTopmost() = 0;
    virtual void Hide() = 0;
    // Hides the mouse cursor and returns the cursor's display count (non-zero: to be shown again
    // at the end).
    virtual int32_t HideCursor() = 0;
    virtual void ShowCursor() = 0;
    // The application's question with OK and Cancel (exclamation icon); true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // The view switches its colour-table display off and repaints, if it was on.
    virtual void LeaveColourTable() {}
    // All views of the document show the new state (after a run or an abort).
    virtual void UpdateViews(CBlinkvaleDoc& doc) { (void)doc; }
    // A run has ended and been evaluated: the document holds the new measurement (the window
    // is still up). The program keeps a copy of it until it is saved.
    virtual void RunEvaluated(CBlinkvaleDoc& doc) { (void)doc; }
    // Paints the flash-grid overlay of the document's record over the whole window.
    virtual void PaintFlashOverlay(CBlinkvaleDoc& doc) { (void)doc; }
};

// The services one stimulus window's runs use.
struct RunPlatform {
    const Clock& clock;
    TimerService& timers;
    HoldTimer& flashTimer;  // the GUI thread's hold of a flash
    HoldTimer& focusTimer;  // the focus thread's frame timer (unused in FocusMode::Stepped)
    Sleeper& sleeper;
    Beeper& beeper;
    StimulusWindow& window;
    // Messages of the focus thread: called from that thread, must not wait for the GUI thread.
    Prompt& threadPrompt;
    // Calendar time in seconds: seeds the run's generator and stamps the measurement.
    std::function<int64_t()> wallSeconds;
    FocusMode focusMode = FocusMode::Thread;
    FlashListener* listener = nullptr;
    // The screen's conditions at a test's start (the stimulus screen's rectangle given); without
    // it the run has no screen of its own and its display is recorded as simulated.
    std::function<DisplayConditions(const ScreenRect&)> readDisplay = nullptr;
    // The window's frame loop, where it has one that reports presentation (FrameDisplay.h):
    // flashes are then held on frames, judged, and shown again when not shown as asked.
    FrameDisplay* display = nullptr;
    FlashLog* flashLog = nullptr;
};

// A flash the screen did not show as asked is shown again at most this often.
constexpr int32_t kMaxInvalidRepeats = 3;

// Said at the end of a run in which more than 5 % of the flashes were not shown as asked.
std::string InvalidFlashesText(const FrameRecord& frames);

enum class RunState { Idle, Calibrating, Waiting, Ramping, Paused, Overlay };

const char* RunStateName(RunState state);

// The delay before the next main tick for a separation time of `a` ms: a times a factor in
// [1, 2] that clusters near 1 and 2 (mean 1.5). One draw from `random`.
uint32_t RandomSeparation(uint32_t a, MsvcRandom& random);

class RunController {
public:
    explicit RunController(RunPlatform platform);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // The view's initial update: flags reset, autoPhase from the document's iautomode.
    void InitialUpdate(const CBlinkvaleDoc& doc);

    // The view's SPACE or left double click. Checks the document (asks before deleting its
    // measurement), brings the stimulus window up and starts the run. False when nothing
    // started (refused, cancelled, or a run or overlay is already on the window).
    bool StartRequest(CBlinkvaleDoc& doc);

    // The view's F/O key or "Show Flash Grid": the recorded flashes over the whole window.
    void ShowFlashOverlay(CBlinkvaleDoc& doc);

    // Stimulus window: WM_TIMER with id 2 (main) or 3 (ramp).
    void OnTimer(int id);
    // Stimulus window: WM_KEYDOWN (32 answer, 13 pause, 27 abort) and WM_LBUTTONDOWN with its
    // button-state flags (1 answer, 2 pause). Anything else is ignored.
    // `pressedAt` is the clock's counter when the key or button was pressed, where the window
    // system says so; without it the answer is timed when it is handled.
    void OnKeyDown(int key, std::optional<int64_t> pressedAt = std::nullopt);
    void OnLeftButtonDown(unsigned flags, std::optional<int64_t> pressedAt = std::nullopt);

    // The three actions those map to. ESC on a test that has recorded answers pauses it and
    // asks before they are discarded; Cancel leaves the test paused. An answer given during a
    // flash hold is handled after it, but timed at `pressedAt` (never later than now).
    void Answer(std::optional<int64_t> pressedAt = std::nullopt);
    void TogglePause();
    void Escape();

    // The stimulus window lost the screen (another window took the focus or covers it, the
    // window was hidden or minimised, its screen changed or went away): a running test pauses
    // as with ENTER, so that nothing is shown and no miss is counted out of sight. The person
    // resumes with ENTER once the window is back. Nothing when no test runs or it is paused.
    void ScreenLost();

    // Ends the run (or the overlay) on the window as ESC does, without any question: nothing is
    // evaluated. For the program around the window (a document window closing, the program
    // ending) and for a driver that gives up. Nothing when the window is down.
    void AbortRun();
    // `doc` is about to be destroyed: its run, if on, ends as with AbortRun, and the controller
    // forgets it, so that nothing touches it afterwards.
    void DocumentClosing(const CBlinkvaleDoc& doc);

    RunState state() const;
    bool popupShown() const { return popupShown_ != 0; }
    bool mainTimerSet() const { return mainTimerSet_ != 0; }
    bool rampActive() const { return rampActive_ != 0; }
    bool busy() const { return busy_ != 0; }
    bool autoPhase() const { return autoPhase_ != 0; }
    bool paused() const { return paused_ != 0; }
    bool pausedSinceFlash() const { return pausedSinceFlash_; }
    int32_t finishedRuns() const { return finishedRuns_; }
    int32_t cursorCount() const { return cursorCount_; }
    // The document of the current (or last) run, and its engine.
    CBlinkvaleDoc* document() const { return DocumentAlive() ? doc_ : nullptr; }
    bool DocumentAlive() const;
    CFlash* engine() const;
    const RunPlatform& platform() const { return platform_; }

private:
    void MainTick();
    void RampTick();
    // Builds the test after the start (or after the calibration): AutoGrid, record, grid and
    // sequence, drawing, focus thread, flash timer. False when the run cannot go on; the reason
    // has been shown.
    bool PrepareTest();
    bool PrepareAutoPhase();
    int32_t AutoStep();
    void EndOfRun();
    // After a grid or prompt flash: notes whether it must be shown again.
    void NoteFrameVerdict();
    // At a tick after such a flash: its record is withdrawn and its entry requeued. True when
    // it was.
    bool RequeueInvalidFlash();
    // Catch trials (RunCatchTrials.cpp): set up after the grid; at a main tick, a catch
    // presentation or a pause of theirs instead of the grid entry (true: the tick is used); a
    // press they explain (true: the grid does not see it).
    void BeginCatchTrials(uint32_t seed);
    bool CatchTick();
    bool CatchTakesPress(int64_t pressedAt);
    // The display and stimulus conditions into the new record (RunCatchTrials.cpp).
    void RecordDisplay();
    double RecordSeconds(int64_t counter) const;
    // ESC, and a run that cannot go on: threads and timers stopped, window down, nothing
    // evaluated.
    void Abort();
    void StopRamp();
    void ArmMain(uint32_t ms);
    void WindowDown();
    // The document went away without DocumentClosing while the window was up: the window goes
    // down without touching it.
    void DropLostDocument();
    void Refuse(const std::string& text);
    Prompt& prompt() const;

    RunPlatform platform_;
    CBlinkvaleDoc* doc_ = nullptr;
    AppState* app_ = nullptr;  // outlives the controller; knows which documents still exist
    ScreenRect screen_{};

    int32_t popupShown_ = 0;
    int32_t mainTimerSet_ = 0;
    int32_t rampActive_ = 0;
    int32_t busy_ = 0;
    int32_t autoPhase_ = 0;
    int32_t finishedRuns_ = 0;

    int32_t cursorCount_ = 0;
    int32_t paused_ = 0;
    bool pausedSinceFlash_ = false;
    bool overlay_ = false;
    // The flash shown last was not shown as asked: the next tick withdraws and requeues it.
    bool invalidPending_ = false;
    std::map<int32_t, int32_t> invalidRepeats_;  // per sequence entry
};

}  // namespace bv
