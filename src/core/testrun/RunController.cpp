/*
 * Drives a test run in the stimulus window from timer ticks, keys and buttons. StartRequest
 * attaches the platform services to the document's flash engine, shows the window, prepares either
 * the automatic calibration phase or the test and arms the main timer. Each main tick advances the
 * calibration (moving on to PrepareTest when it finishes), runs a catch trial, or makes the repeat
 * decision and draws the next static, prompt or ramped flash, with ramps stepped by the ramp
 * timer. Presses go to the calibration latency, a catch trial or RecordAnswerAt. The run ends in
 * EndOfRun, which evaluates and stores it, or in Abort, and both stop the focus thread and timers
 * before WindowDown.
 */
#include "testrun/RunController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/Evaluation.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "params/Param.h"
#include "platform/Prompt.h"
#include "testrun/FlashLog.h"
#include "testrun/FrameHold.h"
#include "analysis/FramePacing.h"
#include "testrun/Recording.h"

namespace bv {

// Text for each RunState, "?" for a value outside the enum.
const char* RunStateName(RunState state) {
    switch (state) {
        case RunState::Idle: return "Idle";
        case RunState::Calibrating: return "Calibrating";
        case RunState::Waiting: return "Waiting";
        case RunState::Ramping: return "Ramping";
        case RunState::Paused: return "Paused";
        case RunState::Overlay: return "Overlay";
    }
    return "?";
}

// Returns a separation between a and 2a ms, clustered near the ends: u = Next()/32767 gives d = u
// − 0.5, and each of the three passes maps d to g·sign(d)·|d|^(1/4), whose fixed points are ±0.5.
// Example: a = 1000, d = 0.1 becomes 0.334, 0.452, then 0.4876, so the factor is 1.9876 and the
// separation 1987 ms; d = 0 stays 0 because of the 1e-10 term.
uint32_t RandomSeparation(uint32_t a, MsvcRandom& random) {
    const float u = static_cast<float>(random.Next()) / 32767.0f;
    float d = u - 0.5f;
    const float g = static_cast<float>(std::sqrt(std::sqrt(0.125)));
    for (int i = 0; i < 3; ++i) {
        // g·d in single precision, the roots and the quotient in double, the result stored.
        const double ad = std::fabs(static_cast<double>(d));
        d = static_cast<float>(static_cast<double>(g * d) * std::sqrt(std::sqrt(ad)) / (ad + 1e-10));
    }
    const float shifted = d + 0.5f;
    const long double factor = static_cast<long double>(shifted) + 1.0L;
    const long double ms = std::trunc(factor * static_cast<long double>(a));
    // The factor lies in [1, 2], so only an absurd separation could leave 32 bits.
    if (!(ms >= 0.0L)) return 0;
    if (ms >= 4294967295.0L) return 4294967295u;
    return static_cast<uint32_t>(ms);
}

namespace {

// Why the record of the run copy's grid cannot be set up.
RunRefusal RecordRefusal(const RunCopy& run) {
    if (run.nflashx < 1 || run.nflashy < 1 || run.nscan < 1) return RunRefusal::NoPositions;
    const int64_t grid = static_cast<int64_t>(run.nflashx) * run.nflashy;
    if (grid <= kMaxRunSlots && run.idynmode != 0 && PromptCount(static_cast<int32_t>(grid), run.fdynjump) < 0) {
        return RunRefusal::PromptsBeyondGrid;
    }
    return RunRefusal::TooManySlots;
}

}  // namespace

RunController::RunController(RunPlatform platform) : platform_(std::move(platform)) {}

RunController::~RunController() {
    // A run that is still on when the window goes away must not leave its thread drawing.
    if (CFlash* e = engine()) {
        if (e->focusRunning()) {
            e->StopFocusThread();
            e->CloseRunTimers();
        }
    }
}

CFlash* RunController::engine() const {
    return DocumentAlive() ? &doc_->m_flash : nullptr;
}

bool RunController::DocumentAlive() const {
    // The document of the last run may have been closed since: only a document the program
    // still holds is touched.
    if (doc_ == nullptr || app_ == nullptr) return false;
    // Looks the pointer up among the application's open documents by identity.
    return std::find(app_->documents.begin(), app_->documents.end(), doc_) != app_->documents.end();
}

Prompt& RunController::prompt() const {
    return doc_->app.prompt;
}

// Precedence decides the state: a paused ramp reports Paused, and Calibrating needs both
// autoPhase_ and iautomode 1.
RunState RunController::state() const {
    if (popupShown_ == 0) return RunState::Idle;
    if (overlay_) return RunState::Overlay;
    if (paused_ != 0) return RunState::Paused;
    if (autoPhase_ != 0 && doc_ != nullptr && doc_->m_run.iautomode == 1) return RunState::Calibrating;
    if (rampActive_ != 0) return RunState::Ramping;
    return RunState::Waiting;
}

// Resets the window and timer flags for a new document; the calibration phase is on only in
// automatic mode 1.
void RunController::InitialUpdate(const CBlinkvaleDoc& doc) {
    popupShown_ = 0;
    busy_ = 0;
    mainTimerSet_ = 0;
    rampActive_ = 0;
    autoPhase_ = doc.m_run.iautomode == 1 ? 1 : 0;
}

// mainTimerSet_ tells Abort and EndOfRun that the main timer has to be killed.
void RunController::ArmMain(uint32_t ms) {
    platform_.timers.SetTimer(kMainTimerId, ms);
    mainTimerSet_ = 1;
}

// ---------------------------------------------------------------------------------------------
// Start

bool RunController::StartRequest(CBlinkvaleDoc& doc) {
    // One stimulus window: a second start while a run or the overlay is on it cannot be served.
    if (popupShown_ != 0) return false;
    // A document that does not accept measurements gets a message and no run.
    if (doc.m_acceptsMeasurement == 0) {
        doc.app.prompt.ShowMessage(kMsgActivate, kMsgActivationTitle, MessageIcon::Error);
        return false;
    }
    // An existing measurement is deleted only when the person confirms with OK; Cancel starts
    // nothing.
    if (doc.m_noMeasurement == 0) {
        if (!platform_.window.AskOkCancel(kMsgDeleteMeasurement)) return false;
        doc.ConfirmDeleteMeasurement();
    }
    platform_.window.LeaveColourTable();

    // The stimulus window comes up with the document.
    doc_ = &doc;
    app_ = &doc.app;
    CFlash& flash = doc.m_flash;
    EngineServices services;
    services.clock = &platform_.clock;
    services.flashTimer = &platform_.flashTimer;
    services.focusTimer = &platform_.focusTimer;
    services.sleeper = &platform_.sleeper;
    services.beeper = &platform_.beeper;
    services.prompt = &doc.app.prompt;
    services.threadPrompt = &platform_.threadPrompt;
    services.focusMode = platform_.focusMode;
    services.listener = platform_.listener;
    services.display = platform_.display;
    services.flashLog = platform_.flashLog;
    // The services go to the engine before anything in it is used, since calibration and test
    // setup draw and time through them.
    flash.AttachServices(services);
    // A calibration left by an aborted run must not keep blocking ENTER.
    flash.autoPhase.running = 0;
    flash.autoPhase.pending = 0;
    flash.rampStep = -1;

    screen_ = platform_.window.MonitorRect();
    // The column count follows from the monitor rectangle and the row count.
    doc.m_run.nflashx = ColumnsForRows(screen_, doc.m_run.nflashy);
    paused_ = 0;
    pausedSinceFlash_ = false;
    overlay_ = false;
    invalidPending_ = false;
    invalidRepeats_.clear();
    if (platform_.flashLog != nullptr) platform_.flashLog->BeginRun();
    // HideCursor's result is kept so WindowDown and DropLostDocument show the cursor again only
    // when it was hidden.
    cursorCount_ = platform_.window.HideCursor();
    platform_.window.Show();
    platform_.window.PresentNow();
    platform_.window.MakeTopmost();
    platform_.window.PresentNow();
    // Set before the preparation so that a refusal, through Abort and WindowDown, hides this
    // window again and clears the flag.
    popupShown_ = 1;

    // The test's separation starts from dyntidf; in automatic mode AutoStep replaces it during the
    // calibration.
    doc.m_run.iseptime = doc.m_run.dyntidf;
    if (doc.m_run.iautomode == 1) {
        autoPhase_ = 1;
        if (!PrepareAutoPhase()) return false;
    } else {
        autoPhase_ = 0;
        if (!PrepareTest()) return false;
    }
    busy_ = 0;
    // Even the first tick comes only after a random separation.
    ArmMain(RandomSeparation(static_cast<uint32_t>(doc.m_run.iseptime), flash.random));
    return true;
}

// Every preparation failure goes through here and returns false, so the window and timers are torn
// down by Abort.
void RunController::Refuse(const std::string& text) {
    prompt().ShowMessage(text, kMsgTitleAttention, MessageIcon::Exclamation);
    Abort();
}

bool RunController::PrepareTest() {
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    RunCopy& run = doc.m_run;
    if (platform_.display != nullptr && ShorterThanOneFrame(doc.m_param.lfltime, platform_.display->PeriodNs())) {
        Refuse(ShorterThanOneFrameText(doc.m_param.lfltime, platform_.display->PeriodNs()));
        return false;
    }
    if (run.iautogrid == 1) CFlash::AutoGrid(run, screen_);
    // SetUpRecord says only "no"; the reason shown is rebuilt by RecordRefusal from the same run
    // copy.
    if (SetUpRecord(doc.m_raw, run, doc.m_param, doc.app.theParam, screen_, platform_.clock) == 0) {
        Refuse(RunRefusalText(RecordRefusal(run)));
        return false;
    }
    const bool automatic = run.iautomode == 1;
    // In automatic mode LoadParameters and SetUpDrawing were already done by PrepareAutoPhase.
    if (!automatic) flash.LoadParameters(doc.m_param);
    // The same wall-clock seed goes to PrepareRun and to the catch trials below.
    const uint32_t seed = static_cast<uint32_t>(platform_.wallSeconds());
    if (flash.PrepareRun(run, doc.m_param, doc.m_raw, screen_, seed) == 0) {
        Refuse(RunRefusalText(flash.refusal()));
        return false;
    }
    if (!automatic) flash.SetUpDrawing(platform_.window);
    if (run.idynmode != 0) flash.MakeRampPens();
    if (!flash.StartFocusThread()) {
        Refuse(kMsgFocusThreadStart);
        return false;
    }
    doc.m_param.mfsize = flash.params().mfsize;
    // The flash timer is opened only when it is not open already, e.g. from the calibration phase.
    if (!platform_.flashTimer.IsOpen() && !platform_.flashTimer.Open()) {
        // Every flash would stay on the screen: the run cannot measure anything.
        Refuse(kMsgMainTimerCreate);
        return false;
    }
    flash.rampStep = -1;
    RecordDisplay();
    BeginCatchTrials(seed);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Automatic mode

bool RunController::PrepareAutoPhase() {
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    // The calibration flashes are held lfltime ms: beyond the hold's limit none would be erased.
    if (doc.m_param.lfltime > static_cast<int32_t>(kTimerWaitLimitMs)) {
        Refuse(RunRefusalText(RunRefusal::HoldTooLong));
        return false;
    }
    if (platform_.display != nullptr && ShorterThanOneFrame(doc.m_param.lfltime, platform_.display->PeriodNs())) {
        Refuse(ShorterThanOneFrameText(doc.m_param.lfltime, platform_.display->PeriodNs()));
        return false;
    }
    flash.LoadParameters(doc.m_param);
    const StimulusParams& p = flash.params();
    AutoPhaseState& a = flash.autoPhase;
    // The bracket starts at [crsmin, crsmax] with crsmin as the tested size, and both delay and
    // latency start at dlymax.
    a.upper = p.crsmax;
    a.lower = p.crsmin;
    a.tested = p.crsmin;
    a.trials = 0.0f;
    a.delay = p.dlymax;
    a.latency = p.dlymax;
    a.running = 1;
    a.pending = 1;
    a.flashCounter = platform_.clock.Now();
    // The first estimate is the geometric mean, e.g. crsmin 4 and crsmax 64 give 16.
    const float geometric = std::sqrt(p.crsmin * p.crsmax);
    flash.flashSize = geometric;
    a.estimate = geometric;
    flash.fullBrightSize = geometric;
    flash.SetUpDrawing(platform_.window);

    const Rect area = flash.drawingArea();
    const int32_t w = area.Width();
    const int32_t h = area.Height();
    const int32_t half = HalfArm(h, p.crsmax);
    // A bracket so large that no square fits leaves the square a point in the centre.
    const int32_t side = std::max(0, std::min((w - 2 * half) / 2, (h - 2 * half) / 2));
    a.x0 = (w - side) / 2;
    a.y0 = (h - side) / 2;
    // Scales a random value so that Next() = 32767 lands on the far edge of the square.
    a.scale = static_cast<double>(side) / 32767.0;

    if (!flash.StartFocusThread()) {
        Refuse(kMsgFocusThreadStart);
        return false;
    }
    doc.m_param.mfsize = flash.params().mfsize;
    if (!platform_.flashTimer.IsOpen() && !platform_.flashTimer.Open()) {
        Refuse(kMsgAutoTimerCreate);
        return false;
    }
    flash.SetFlashDueMs(p.lfltime);
    flash.random.Seed(static_cast<uint32_t>(platform_.wallSeconds()));
    const int64_t frequency = platform_.clock.Frequency();
    // Same fallback as in SetUpRecord; param.proc_freq is written only when the counter reported a
    // frequency.
    if (frequency > 0) {
        flash.counterFrequency = static_cast<double>(frequency);
        doc.m_param.proc_freq = flash.counterFrequency;
    } else {
        flash.counterFrequency = kFallbackCounterFrequency;
    }
    return true;
}

int32_t RunController::AutoStep() {
    CFlash& flash = doc_->m_flash;
    const StimulusParams& p = flash.params();
    AutoPhaseState& a = flash.autoPhase;

    // The position is drawn at every step, also the last one, which shows no flash.
    const int32_t x = a.x0 + static_cast<int32_t>(flash.random.Next() * a.scale);
    const int32_t y = a.y0 + static_cast<int32_t>(flash.random.Next() * a.scale);

    // Example from crsmin 4, crsmax 64: the first step (else branch) gives tested 16 and estimate
    // 16; if that is seen, upper becomes 16, lower stays 4 when fcrsinc > 1, and tested becomes 8;
    // if it is missed, upper stays 64, lower becomes 16 and tested 32, with estimate (16 + 32) / 2
    // = 24.
    if (a.pending == 0 && a.trials > 0.0f) {
        // Seen: the size becomes the upper bound, the lower bound drops by fcrsinc.
        a.delay = (static_cast<double>(a.trials) * a.delay + std::min(a.latency, p.dlymax)) /
                  static_cast<double>(a.trials + 1.0f);
        a.estimate = (a.estimate + a.tested) / 2.0f;
        a.trials += 1.0f;
        a.upper = a.tested;
        a.lower = std::max(a.lower / p.fcrsinc, p.crsmin);
        a.tested = std::sqrt(a.upper * a.lower);
    } else {
        // Missed (and the first step): the size becomes the lower bound, the upper one rises by
        // the same ratio.
        a.upper = std::min(a.upper * a.tested / a.lower, p.crsmax);
        a.lower = a.tested;
        a.tested = std::sqrt(a.upper * a.lower);
        a.estimate = (a.trials * a.estimate + a.tested) / (a.trials + 1.0f);
        a.trials += 1.0f;
    }

    const int32_t k = static_cast<int32_t>(a.trials + 0.5);
    bool finish;
    // Calibration ends after icrsmax trials, never within icrsmin, and between them once tested is
    // within 5 % of the estimate.
    if (k > p.icrsmax) {
        finish = true;
    } else if (k <= p.icrsmin) {
        finish = false;
    } else {
        finish = std::fabs(a.tested - a.estimate) < 0.05 * a.estimate;
    }

    if (!finish) {
        flash.SetFlashSize(a.tested);
        flash.DrawCalibrationFlash(x, y);
        a.pending = 1;
    } else {
        // running = 0 is what makes MainTick move on to PrepareTest.
        flash.flashSize = std::clamp(a.estimate * p.fcrsure, p.crsmin, p.crsmax);
        flash.SetFlashSize(flash.flashSize);
        a.running = 0;
    }
    // Example: fsecure 1.5 and a mean delay of 0.6 s give trunc(1500 × 0.6) = 900 ms, clamped to
    // the int32 range.
    const double separation = std::trunc(static_cast<double>(p.fsecure * 1000.0f) * a.delay);
    return static_cast<int32_t>(std::clamp(separation, 0.0, 2147483647.0));
}

// ---------------------------------------------------------------------------------------------
// Timer ticks

void RunController::OnTimer(int id) {
    // Ticks are ignored with no window up and during the overlay.
    if (popupShown_ == 0 || overlay_) return;
    if (!DocumentAlive()) {
        DropLostDocument();
        return;
    }
    // While paused the ticks keep coming and do nothing.
    if (paused_ != 0) return;
    if (id == kMainTimerId) {
        MainTick();
    } else if (id == kRampTimerId) {
        RampTick();
    }
}

void RunController::MainTick() {
    // busy_ keeps a tick from running inside another; no flash is chosen while a ramp is running.
    if (busy_ != 0 || rampActive_ != 0) return;
    busy_ = 1;
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    RunCopy& run = doc.m_run;
    CRawdata& raw = doc.m_raw;

    if (run.iautomode == 1 && autoPhase_ != 0) {
        if (flash.autoPhase.running == 0) {
            busy_ = 0;
            return;
        }
        // The calibration's separation becomes iseptime, which after PrepareTest also sets the
        // test's separations.
        run.iseptime = AutoStep();
        if (flash.autoPhase.running == 0) {
            // A failed PrepareTest has already aborted through Refuse, so nothing is re-armed.
            if (!PrepareTest()) {
                busy_ = 0;
                return;
            }
            autoPhase_ = 0;
        }
        busy_ = 0;
        ArmMain(RandomSeparation(static_cast<uint32_t>(run.iseptime), flash.random));
        return;
    }

    // A catch trial or a catch pause uses up this tick, and the grid flash waits for the next.
    if (CatchTick()) {
        busy_ = 0;
        return;
    }

    // Repeat decision. A flash not shown as asked is shown again, whatever the answer.
    const bool requeued = RequeueInvalidFlash();
    // bunanswered is set from bpending before the flash, as RecordFlash expects.
    raw.bunanswered = raw.bpending;
    // A flash is repeated only when it went unanswered and repeats are on or a pause came since
    // it; a requeued invalid flash takes the place of the repeat.
    const bool repeat = !requeued && raw.bunanswered != 0 && (run.irepeatm != 0 || pausedSinceFlash_);
    // The repeat count of the last entry, found by the same complement rule as in Recording.
    int32_t n = 0;
    if (raw.ilastflash >= 0) {
        if (static_cast<size_t>(raw.ilastflash) < raw.gridrep.size()) n = raw.gridrep[static_cast<size_t>(raw.ilastflash)];
    } else if (static_cast<size_t>(~raw.ilastflash) < raw.promptrep.size()) {
        n = raw.promptrep[static_cast<size_t>(~raw.ilastflash)];
    }

    // Flash step.
    if (repeat) {
        // After a pause the entry comes again at once; otherwise it is requeued only while its
        // count is below irepeatm.
        if (pausedSinceFlash_) {
            flash.StepBack();  // the same entry again at once
        } else if (n < run.irepeatm) {
            if (flash.StepBack()) flash.RequeueFlash();
        }
    }
    // At the start of the sequence, with no repeat, a pause flag from earlier is dropped.
    if (!repeat && flash.seqpos() == 0) pausedSinceFlash_ = false;
    // The entry is peeked before NextFlash moves on, so it is the entry of the flash about to be
    // drawn.
    const std::optional<int32_t> entry = flash.PeekEntry();
    const std::optional<FlashPosition> where = flash.NextFlash();

    if (where && entry) {
        bool rampStarted = false;
        // Static mode draws at once; in dynamic mode a grid entry starts a ramp stepped every
        // idynupd ms, and a prompt entry (< 0) is drawn at once.
        if (run.idynmode == 0) {
            flash.DrawStaticFlash(*where, *entry, repeat, raw, pausedSinceFlash_);
            NoteFrameVerdict();
        } else if (*entry >= 0) {
            flash.StartRamp(*where, *entry, repeat, raw, pausedSinceFlash_);
            platform_.timers.SetTimer(kRampTimerId, static_cast<uint32_t>(flash.params().idynupd));
            rampActive_ = 1;
            rampStarted = true;
        } else {
            flash.DrawPromptFlash(*where, *entry, repeat, raw, pausedSinceFlash_);
            NoteFrameVerdict();
        }
        flash.catchTrials.GridPresented();
        // During a ramp the main timer waits 10000 ms; RampTick or Answer re-arm it with a
        // separation when the ramp ends.
        ArmMain(rampStarted ? 10000u : RandomSeparation(static_cast<uint32_t>(run.iseptime), flash.random));
        busy_ = 0;
        return;
    }

    // With no position left, a flash still awaiting an answer counts as missed before the run is
    // evaluated.
    if (raw.bpending != 0) raw.nmissed += 1;
    EndOfRun();
    busy_ = 0;
}

void RunController::RampTick() {
    if (busy_ != 0) return;
    busy_ = 1;
    CFlash& flash = doc_->m_flash;
    // Steps while the step lies in [0, steps); the tick after the last step ends the ramp.
    if (rampActive_ != 0 && flash.rampStep >= 0 && flash.rampStep < flash.ramp().steps) {
        flash.RampStep();
    } else {
        // The ramp ran out unanswered: it stays pending for the next repeat decision.
        platform_.timers.KillTimer(kRampTimerId);
        rampActive_ = 0;
        flash.EndRamp();
        ArmMain(RandomSeparation(static_cast<uint32_t>(doc_->m_run.iseptime), flash.random));
    }
    busy_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Keys and buttons

void RunController::OnKeyDown(int key, std::optional<int64_t> pressedAt) {
    switch (key) {
        case kKeySpace: Answer(pressedAt); break;
        case kKeyEnter: TogglePause(); break;
        case kKeyEscape: Escape(); break;
        default: break;
    }
}

void RunController::OnLeftButtonDown(unsigned flags, std::optional<int64_t> pressedAt) {
    // The flags are compared whole, so a press with other flags set does nothing.
    if (flags == kButtonLeft) {
        Answer(pressedAt);
    } else if (flags == kButtonRight) {
        TogglePause();
    }
}

void RunController::StopRamp() {
    CFlash& flash = doc_->m_flash;
    if (rampActive_ != 0) {
        platform_.timers.KillTimer(kRampTimerId);
        rampActive_ = 0;
    }
    // The engine's ramp is ended even when the ramp timer was already gone.
    if (flash.rampStep >= 0) flash.EndRamp();
}

void RunController::Answer(std::optional<int64_t> pressedAt) {
    CFlash* flash = engine();
    if (flash == nullptr || !flash->focusRunning() || popupShown_ == 0) return;
    if (paused_ != 0) {
        // A press during a pause only beeps and counts for nothing.
        platform_.beeper.Beep(300, 500);
        return;
    }
    const int64_t now = platform_.clock.Now();
    // A stamp later than now is taken as now.
    const int64_t at = pressedAt ? std::min(*pressedAt, now) : now;
    CBlinkvaleDoc& doc = *doc_;
    if (doc.m_run.iautomode == 1 && autoPhase_ != 0) {
        AutoPhaseState& a = flash->autoPhase;
        // A press from before the calibration flash (handled after it) does not answer it.
        if (a.pending != 0 && at >= a.flashCounter) {
            // The latency is in seconds, since the flash counter, at the counter frequency set in
            // PrepareAutoPhase.
            a.latency = static_cast<double>(at - a.flashCounter) / flash->counterFrequency;
            a.pending = 0;
        }
        return;
    }
    // A catch trial takes the press first; then it reaches no grid flash.
    if (CatchTakesPress(at)) return;
    const AnswerOutcome outcome = RecordAnswerAt(doc.m_raw, at, flash->drawSize, flash->brightness);
    // Ignored and Early presses are passed to the catch trials as stray presses.
    if (outcome != AnswerOutcome::Recorded) flash->catchTrials.StrayPress(RecordSeconds(at));
    const bool dynamic = doc.m_run.idynmode != 0;
    // A last flash that is to be shown again is not the end of the run.
    if (flash->seqpos() < flash->total() || invalidPending_) {
        if (dynamic) {
            // In dynamic mode any press, also an ignored one, ends the ramp, and the next flash
            // follows after a random separation.
            StopRamp();
            ArmMain(RandomSeparation(static_cast<uint32_t>(doc.m_run.iseptime), flash->random));
        }
        // A blind-spot check due now comes a moment after this answer; the grid's own draw
        // above is made all the same, so its sequence of separations stays.
        if (outcome == AnswerOutcome::Recorded && rampActive_ == 0) {
            // The check's wait replaces the separation just armed.
            if (const std::optional<uint32_t> wait = flash->catchTrials.CheckAfterAnswer()) ArmMain(*wait);
        }
        return;
    }
    // A press on the last flash ends the run, evaluated as it stands.
    if (dynamic) StopRamp();
    EndOfRun();
}

void RunController::TogglePause() {
    CFlash* flash = engine();
    if (flash == nullptr || !flash->focusRunning() || popupShown_ == 0) return;
    // The calibration is not paused by ENTER; a pause it got from a lost screen ends with it.
    if (flash->autoPhase.running != 0 && paused_ == 0) return;
    // Pausing sets pausedSinceFlash_, so the next flash replaces the unanswered one; resuming
    // tells the catch trials.
    paused_ = paused_ != 0 ? 0 : 1;
    if (paused_ != 0) pausedSinceFlash_ = true;
    flash->ShowPause(paused_ != 0);
    if (paused_ == 0) flash->catchTrials.Resumed();
}

void RunController::ScreenLost() {
    CFlash* flash = engine();
    // A lost screen only pauses, never resumes, and does nothing when already paused or in the
    // overlay.
    if (flash == nullptr || !flash->focusRunning() || popupShown_ == 0 || overlay_ || paused_ != 0) return;
    paused_ = 1;
    pausedSinceFlash_ = true;
    flash->ShowPause(true);
}

// Example: 1 gives "The 1 answer given so far", 3 gives "The 3 answers given so far".
std::string DiscardAnswersQuestion(int32_t answers) {
    return "End the test now? The " + std::to_string(answers) + (answers == 1 ? " answer" : " answers") +
           " given so far will be discarded.";
}

void RunController::Escape() {
    // Minutes of answers are not thrown away by one key: the test pauses, and the person says.
    CBlinkvaleDoc* doc = document();
    // Asked only in the test proper with at least one response; Cancel leaves the run paused.
    if (popupShown_ != 0 && !overlay_ && doc != nullptr && autoPhase_ == 0 && doc->m_raw.nresps > 0) {
        if (paused_ == 0) TogglePause();
        if (!platform_.window.AskOkCancel(DiscardAnswersQuestion(doc->m_raw.nresps))) return;
    }
    AbortRun();
}

void RunController::AbortRun() {
    if (popupShown_ == 0) return;
    // The overlay has no run behind it, so hiding the window is all.
    if (overlay_) {
        platform_.window.Hide();
        popupShown_ = 0;
        overlay_ = false;
        return;
    }
    if (!DocumentAlive()) {
        DropLostDocument();
        return;
    }
    Abort();
}

void RunController::DocumentClosing(const CBlinkvaleDoc& doc) {
    // Closing another document leaves the run alone; the pointers are cleared after the abort so
    // that nothing reaches the closed document.
    if (&doc != doc_) return;
    AbortRun();
    doc_ = nullptr;
    app_ = nullptr;
}

void RunController::DropLostDocument() {
    // The engine went with its document (its focus thread was joined then); what is left is
    // the program's side of the window.
    platform_.timers.KillTimer(kMainTimerId);
    platform_.timers.KillTimer(kRampTimerId);
    mainTimerSet_ = 0;
    rampActive_ = 0;
    busy_ = 0;
    // Only a run window is painted, so the overlay has no painting to end.
    if (!overlay_) platform_.window.EndPaint();
    if (cursorCount_ != 0) platform_.window.ShowCursor();
    cursorCount_ = 0;
    platform_.window.Hide();
    popupShown_ = 0;
    overlay_ = false;
    paused_ = 0;
    pausedSinceFlash_ = false;
    doc_ = nullptr;
    app_ = nullptr;
}

void RunController::ShowFlashOverlay(CBlinkvaleDoc& doc) {
    if (popupShown_ != 0) return;
    // The overlay needs at least one recorded flash.
    if (doc.m_raw.nflashes == 0) {
        doc.app.prompt.ShowMessage(kMsgNoFlashes, "Information", MessageIcon::Information);
        return;
    }
    doc_ = &doc;
    app_ = &doc.app;
    platform_.window.Show();
    platform_.window.MakeTopmost();
    popupShown_ = 1;
    overlay_ = true;
    // In overlay mode OnTimer ignores ticks and AbortRun only hides the window.
    platform_.window.PaintFlashOverlay(doc);
}

// ---------------------------------------------------------------------------------------------
// End of a run

void RunController::WindowDown() {
    StimulusWindow& window = platform_.window;
    platform_.sleeper.SleepMs(0);
    if (cursorCount_ != 0) window.ShowCursor();
    cursorCount_ = 0;
    platform_.sleeper.SleepMs(0);
    window.Hide();
    platform_.sleeper.SleepMs(0);
    popupShown_ = 0;
    // Reads *doc_, so doc_ must still point to a held document here.
    window.UpdateViews(*doc_);
}

// Stops the catch trials, the focus thread and the timers, then takes the window down; the record
// is left unevaluated.
void RunController::Abort() {
    CFlash& flash = doc_->m_flash;
    flash.catchTrials.Stop();
    flash.StopFocusThread();
    flash.CloseRunTimers();
    if (rampActive_ != 0) {
        platform_.timers.KillTimer(kRampTimerId);
        rampActive_ = 0;
    }
    if (mainTimerSet_ != 0) {
        platform_.timers.KillTimer(kMainTimerId);
        mainTimerSet_ = 0;
    }
    flash.autoPhase.running = 0;
    flash.rampStep = -1;
    busy_ = 0;
    WindowDown();
    paused_ = 0;
    pausedSinceFlash_ = false;
}

void RunController::EndOfRun() {
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    flash.catchTrials.Stop();
    flash.StopFocusThread();
    flash.CloseRunTimers();
    // No ramp timer is left here: MainTick reaches the end only with no ramp active, and Answer
    // calls StopRamp first in dynamic mode.
    if (mainTimerSet_ != 0) {
        platform_.timers.KillTimer(kMainTimerId);
        mainTimerSet_ = 0;
    }

    std::optional<int64_t> measuredAt;
    // A measurement time is passed only when the document accepts measurements.
    if (doc.m_acceptsMeasurement == 1) measuredAt = platform_.wallSeconds();
    EvaluateRun(doc.m_raw, doc.m_param, doc.m_run.iseptime, measuredAt);
    // Every finished test is a measurement to keep, whatever it found: one without a single
    // valid answer (a field that saw nothing) is the result that matters most, and must not go
    // without the save question. MarkEvaluatedRun marks it modified.
    doc.MarkEvaluatedRun();
    doc.RebuildMaps();

    // Counts the runs this controller finished, over all documents, and stores the count as
    // imeasurs.
    finishedRuns_ += 1;
    doc.m_param.imeasurs = finishedRuns_;
    doc.StoreRunResults(flash.flashSize, flash.fullBrightSize);
    platform_.window.RunEvaluated(doc);
    WindowDown();
    // The warning comes after the window is down, so it is not hidden behind the stimulus window.
    if (doc.m_raw.frames.TooManyInvalid()) {
        prompt().ShowMessage(InvalidFlashesText(doc.m_raw.frames), "Information", MessageIcon::Information);
    }
}

// ---------------------------------------------------------------------------------------------
// Flashes not shown as asked

std::string InvalidFlashesText(const FrameRecord& frames) {
    // Example: 3 invalid of 120 held flashes gives "2.5"; with none held the share is 0.
    const double percent = frames.heldFlashes > 0 ? 100.0 * frames.invalidFlashes / frames.heldFlashes : 0.0;
    char share[32];
    std::snprintf(share, sizeof share, "%.1f", percent);
    return std::to_string(frames.invalidFlashes) + " of " + std::to_string(frames.heldFlashes) +
           " flashes (" + share + " %) were not shown on the screen as asked. They were shown again and "
           "their answers were not scored, but a display that drops or delays this many frames makes the "
           "flash timing of the whole test doubtful: close other programs and repeat the test.";
}

void RunController::NoteFrameVerdict() {
    CFlash& flash = doc_->m_flash;
    // A flash counts as invalid only when it was held on frames, its timing verdict is invalid and
    // a flash record exists to withdraw.
    invalidPending_ = flash.lastHeldOnFrames() && IsInvalidFlash(flash.lastTiming().verdict) &&
                      doc_->m_raw.nflashes > 0;
}

bool RunController::RequeueInvalidFlash() {
    if (!invalidPending_) return false;
    invalidPending_ = false;
    CBlinkvaleDoc& doc = *doc_;
    CFlash& flash = doc.m_flash;
    // Counted per entry index; the first lookup of an entry starts at 0.
    int32_t& shownAgain = invalidRepeats_[doc.m_raw.ilastflash];
    // A display that keeps failing at one flash must not keep the run from ending; the flash
    // then stays marked and unscored.
    if (shownAgain >= kMaxInvalidRepeats) return false;
    // If the record cannot be withdrawn the flash is not requeued and the normal repeat decision
    // applies.
    if (!WithdrawLatestFlash(doc.m_raw)) return false;
    shownAgain += 1;
    pausedSinceFlash_ = false;  // it is shown again anyway
    // A true return keeps MainTick from making a repeat of this flash as well.
    if (flash.StepBack()) flash.RequeueFlash();
    return true;
}

}  // namespace bv
