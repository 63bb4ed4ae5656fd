// The run controller: the start request and its checks, every transition of the run's state
// table, the calibration phase of automatic mode, ESC, the random separation, and the failure
// paths of the timers. Driven event by event on the virtual rig.

#include <gtest/gtest.h>

#include <cmath>

#include "RunControllerTestSupport.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

using testing_support::RunWorld;

// Holds one document world and one virtual rig, and drives the controller one event at a time.
// Each test inspects the controller, the rig's window and timers, and the document's record
// between events.
class RunControllerFixture : public ::testing::Test {
protected:
    RunController& c() { return rig.controller(); }
    CBlinkvaleDoc& doc() { return *w.doc; }
    // The record the controller fills during a run and evaluates when the run finishes.
    CRawdata& raw() { return w.doc->m_raw; }

    bool Start() { return c().StartRequest(doc()); }
    // Fires timers until one with `id` has been handed over.
    void Fire(int id) {
        // The bound turns a controller that keeps arming other timers into a failure instead of an
        // endless loop.
        for (int i = 0; i < 100000; ++i) {
            const std::optional<int> fired = rig.FireTimer();
            ASSERT_TRUE(fired.has_value()) << "no timer armed";
            if (*fired == id) return;
        }
        FAIL() << "timer " << id << " never fired";
    }
    // The main tick that shows the next flash (ramp ticks on the way are handed over too).
    void NextFlash() { Fire(kMainTimerId); }
    // Moves the virtual clock first, so the press lands `ms` after the current time, which is
    // after the hold of the flash just shown.
    void PressAfter(double ms) {
        rig.AdvanceMs(ms);
        rig.Press();
    }
    // Checks that the rig's timer table and the controller's own view of its timers agree, for
    // both the main timer and the ramp timer.
    void ExpectTimers(bool main, bool ramp) {
        EXPECT_EQ(rig.timers().IsSet(kMainTimerId), main);
        EXPECT_EQ(c().mainTimerSet(), main);
        EXPECT_EQ(rig.timers().IsSet(kRampTimerId), ramp);
        EXPECT_EQ(c().rampActive(), ramp);
    }
    // The complete torn-down state after any end of a run: idle, window hidden, cursor shown again
    // with its count back to 0, focus and drawing stopped, flash timer closed, and no timer armed.
    void ExpectIdleAndDown() {
        EXPECT_EQ(c().state(), RunState::Idle);
        EXPECT_FALSE(rig.window().shown);
        EXPECT_FALSE(rig.window().cursorHidden);
        EXPECT_EQ(c().cursorCount(), 0);
        EXPECT_FALSE(doc().m_flash.focusRunning());
        EXPECT_FALSE(doc().m_flash.drawingSetUp());
        EXPECT_FALSE(rig.flashTimer().IsOpen());
        ExpectTimers(false, false);
    }

    static VirtualRunOptions TimerHeld() {
        VirtualRunOptions o;
        // A refresh rate of 0 gives the rig no display frames to hold on.
        o.refreshHz = 0;
        return o;
    }

    // Declared before `rig`, so the document is built before the rig and destroyed after it.
    RunWorld w;
    // The desktop program's path: flashes held on the flash timer (FrameTimingTest holds them
    // on the frames of a virtual display).
    VirtualRig rig{TimerHeld()};
};

// ---------------------------------------------------------------------------------------------
// Start request

TEST_F(RunControllerFixture, StartRefusedForADocumentThatCannotTakeAMeasurement) {
    // A document that cannot take a measurement is refused at once: the activation message appears
    // and no delete question is asked.
    doc().m_acceptsMeasurement = 0;
    EXPECT_FALSE(Start());
    EXPECT_TRUE(w.prompt.Showed(kMsgActivate, "Activation Error"));
    // The system's words first, then the command that helps.
    EXPECT_EQ(std::string(kMsgActivate).rfind("Activate one New Document Window to start!\n", 0), 0u);
    EXPECT_NE(std::string(kMsgActivate).find("File › New (Ctrl+N)"), std::string::npos);
    EXPECT_EQ(c().state(), RunState::Idle);
    EXPECT_FALSE(rig.window().shown);
    EXPECT_TRUE(rig.window().questions.empty());
}

TEST_F(RunControllerFixture, StartAsksBeforeDeletingTheMeasurement) {
    // Runs both answers to the delete question. Declining leaves the measurement, the
    // empty-document count and the window untouched. Agreeing clears the measurement, counts the
    // document as empty, brings the window up and leaves the colour table once.
    for (bool ok : {false, true}) {
        RunWorld world;
        world.doc->m_noMeasurement = 0;
        world.app->emptyDocCount = 0;
        VirtualRunOptions options;
        options.confirmDelete = ok;
        VirtualRig r(options);
        EXPECT_EQ(r.controller().StartRequest(*world.doc), ok);
        ASSERT_EQ(r.window().questions.size(), 1u);
        EXPECT_EQ(r.window().questions[0], "You are going to delete the present measurement");
        EXPECT_EQ(world.doc->m_noMeasurement, ok ? 1 : 0);
        EXPECT_EQ(world.app->emptyDocCount, ok ? 1 : 0);
        EXPECT_EQ(r.window().shown, ok);
        EXPECT_EQ(r.window().colourTableLeft, ok ? 1 : 0);
        // Ends the started run before `r` goes out of scope.
        if (ok) r.controller().Escape();
    }
}

TEST_F(RunControllerFixture, StartBringsTheWindowUpAndArmsTheFirstSeparation) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(c().state(), RunState::Waiting);
    EXPECT_TRUE(rig.window().shown);
    EXPECT_TRUE(rig.window().topmost);
    EXPECT_TRUE(rig.window().cursorHidden);
    // nslots 15 is the number of entries the record is set up for.
    EXPECT_EQ(doc().m_run.nflashx, 5);       // trunc(1920 · 3 / 1080)
    EXPECT_EQ(doc().m_run.iseptime, 800);    // dyntidf
    EXPECT_EQ(raw().nslots, 15);
    EXPECT_TRUE(doc().m_flash.focusRunning());
    // The start beeps once, at 3000 Hz for 300 ms.
    EXPECT_EQ(rig.beeper().tones, (std::vector<CountingBeeper::Tone>{{3000, 300}}));
    ExpectTimers(true, false);
    // The first separation lies between iseptime and twice iseptime, the range RandomSeparation
    // gives (tested at the end of this file).
    const uint32_t first = *rig.timers().Period(kMainTimerId);
    EXPECT_GE(first, 800u);
    EXPECT_LE(first, 1600u);
    // A second start while the window is up does nothing.
    EXPECT_FALSE(Start());
    c().Escape();
}

// ---------------------------------------------------------------------------------------------
// The state table, row by row

TEST_F(RunControllerFixture, WaitingShowsAndHoldsAStaticFlashPerMainTick) {
    // One main tick shows one static flash. It is recorded, stays pending until answered, adds one
    // hold on the flash timer, and is due for 50 ms; no ramp timer is armed.
    ASSERT_TRUE(Start());
    const int holdsBefore = rig.flashTimer().inner().holds;
    NextFlash();
    EXPECT_EQ(c().state(), RunState::Waiting);
    EXPECT_EQ(raw().nflashes, 1);
    EXPECT_EQ(raw().bpending, 1);
    EXPECT_EQ(rig.flashTimer().inner().holds, holdsBefore + 1);
    EXPECT_EQ(doc().m_flash.flashDueMs(), 50);
    ExpectTimers(true, false);
    EXPECT_FALSE(c().busy());
    c().Escape();
}

TEST_F(RunControllerFixture, WaitingGoesToRampingWhenARampStarts) {
    // Dynamic mode makes entries ramps, which the ramp timer steps.
    w.Set([](CParam& p) { p.idynmode = 1; });
    ASSERT_TRUE(Start());
    // Prompt entries never come first in a scan: the first entry is a ramp.
    NextFlash();
    EXPECT_EQ(c().state(), RunState::Ramping);
    ExpectTimers(true, true);
    EXPECT_EQ(rig.timers().Period(kRampTimerId), 50u);     // idynupd
    EXPECT_EQ(rig.timers().Period(kMainTimerId), 10000u);  // ignored while the ramp runs
    EXPECT_EQ(doc().m_flash.rampStep, 1);
    // Step 1 draws the ramp at its largest size, fdycrsmax, and at full brightness.
    EXPECT_FLOAT_EQ(raw().flashes[0].fsize, doc().m_param.fdycrsmax);
    EXPECT_FLOAT_EQ(raw().flashes[0].fbright, 1.0f);
    c().Escape();
}

TEST_F(RunControllerFixture, RampingEndsUnansweredAfterItsLastStep) {
    w.Set([](CParam& p) { p.idynmode = 1; });
    ASSERT_TRUE(Start());
    NextFlash();
    // The main tick already showed step 1, so steps − 1 ramp ticks keep it Ramping: 24 steps take
    // 23 ticks here. The tick after the last step ends the ramp unanswered, sets rampStep to −1
    // and arms a new separation.
    const int32_t steps = doc().m_flash.ramp().steps;  // 1200 / 50 = 24
    ASSERT_EQ(steps, 24);
    for (int32_t i = 1; i < steps; ++i) {
        Fire(kRampTimerId);
        EXPECT_EQ(c().state(), RunState::Ramping) << i;
    }
    EXPECT_EQ(doc().m_flash.rampStep, steps);
    Fire(kRampTimerId);
    EXPECT_EQ(c().state(), RunState::Waiting);
    ExpectTimers(true, false);
    EXPECT_EQ(doc().m_flash.rampStep, -1);
    const uint32_t sep = *rig.timers().Period(kMainTimerId);
    EXPECT_GE(sep, 800u);
    EXPECT_LE(sep, 1600u);
    EXPECT_EQ(raw().bpending, 1) << "the unanswered ramp stays pending";
    c().Escape();
}

TEST_F(RunControllerFixture, RampingAnsweredErasesTheRampAndSchedulesTheNextFlash) {
    w.Set([](CParam& p) { p.idynmode = 1; });
    ASSERT_TRUE(Start());
    NextFlash();
    // Two ramp ticks bring the ramp to step 3 before the answer.
    Fire(kRampTimerId);
    Fire(kRampTimerId);
    PressAfter(200);  // later than dreactime after the run's first flash
    EXPECT_EQ(c().state(), RunState::Waiting);
    ExpectTimers(true, false);
    EXPECT_EQ(doc().m_flash.rampStep, -1);
    EXPECT_EQ(raw().nresps, 1);
    EXPECT_EQ(raw().bpending, 0);
    const uint32_t sep = *rig.timers().Period(kMainTimerId);
    EXPECT_GE(sep, 800u);
    EXPECT_LE(sep, 1600u);
    c().Escape();
}

// Enter toggles the pause from Waiting and from Ramping, and the pause restores the state it
// interrupted.
TEST_F(RunControllerFixture, EnterPausesAndResumesWaitingAndRamping) {
    w.Set([](CParam& p) { p.idynmode = 1; });
    ASSERT_TRUE(Start());
    // Waiting → Paused → Waiting.
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Paused);
    EXPECT_TRUE(c().pausedSinceFlash());
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Waiting);
    // Ramping → Paused: ticks do nothing, the ramp keeps its size; an answer only beeps.
    NextFlash();
    Fire(kRampTimerId);
    const float size = doc().m_flash.drawSize;
    const int32_t step = doc().m_flash.rampStep;
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Paused);
    // Five ticks while paused must neither step the ramp nor show anything.
    for (int i = 0; i < 5; ++i) rig.FireTimer();
    EXPECT_FLOAT_EQ(doc().m_flash.drawSize, size);
    EXPECT_EQ(doc().m_flash.rampStep, step);
    const size_t tones = rig.beeper().count();
    rig.Press();
    // A press while paused gives only the 300 Hz, 500 ms beep; no response is recorded.
    EXPECT_EQ(rig.beeper().tones.back(), (CountingBeeper::Tone{300, 500}));
    EXPECT_EQ(rig.beeper().count(), tones + 1);
    EXPECT_EQ(raw().nresps, 0);
    // Unpausing takes two seconds.
    const double before = rig.Seconds();
    // Resuming advances the virtual clock by exactly 2.0 s before the state returns.
    rig.Enter();
    EXPECT_NEAR(rig.Seconds() - before, 2.0, 1e-9);
    EXPECT_EQ(c().state(), RunState::Ramping);
    ExpectTimers(true, true);
    c().Escape();
}

// The window losing the screen pauses as ENTER does, in every running state (in the
// calibration too, which ENTER alone cannot pause); a second loss keeps the pause; ENTER
// resumes; nothing is shown and no miss is counted meanwhile.
TEST_F(RunControllerFixture, LosingTheScreenPausesUntilEnter) {
    // Each pass builds its own world and rig, with settings chosen so that one timer fire reaches
    // the state under test.
    enum class Reach { Waiting, Ramping, Calibrating };
    for (Reach reach : {Reach::Waiting, Reach::Ramping, Reach::Calibrating}) {
        RunWorld world;
        world.Set([&](CParam& p) {
            p.idynmode = reach == Reach::Ramping ? 1 : 0;
            p.iautomode = reach == Reach::Calibrating ? 1 : 0;
        });
        VirtualRig r;
        int flashes = 0;
        r.onFlash = [&](const FlashEvent&) { ++flashes; };
        ASSERT_TRUE(r.controller().StartRequest(*world.doc));
        // The single fire either starts the calibration, starts a ramp, or shows a static flash.
        r.FireTimer();
        const RunState before = r.controller().state();
        ASSERT_EQ(before, reach == Reach::Calibrating ? RunState::Calibrating
                          : reach == Reach::Ramping   ? RunState::Ramping
                                                      : RunState::Waiting);
        r.controller().ScreenLost();
        EXPECT_EQ(r.controller().state(), RunState::Paused);
        r.controller().ScreenLost();
        EXPECT_EQ(r.controller().state(), RunState::Paused) << "a second loss must not resume";
        const int shown = flashes;
        const int32_t missed = world.doc->m_raw.nmissed;
        // Twenty ticks while paused must show no flash and count no miss.
        for (int i = 0; i < 20; ++i) r.FireTimer();
        EXPECT_EQ(flashes, shown) << "flashes out of sight";
        EXPECT_EQ(world.doc->m_raw.nmissed, missed);
        r.Enter();
        EXPECT_EQ(r.controller().state(), before);
        // ESC here finds no answers, so it ends the run without a question.
        r.Esc();
    }
    // Nothing to pause on the flash grid or with the window down.
    c().ScreenLost();
    // The fixture's rig was never started, so a screen loss leaves it Idle.
    EXPECT_EQ(c().state(), RunState::Idle);
}

// ESC once answers have been recorded: the test pauses and the person is asked. Cancel keeps
// the test paused with its answers; OK ends it as before. Without answers ESC asks nothing.
TEST_F(RunControllerFixture, EscapeWithAnswersPausesAndAsksFirst) {
    ASSERT_TRUE(Start());
    NextFlash();
    PressAfter(400);
    ASSERT_EQ(raw().nresps, 1);
    rig.window().answerOk = false;
    rig.Esc();
    EXPECT_EQ(c().state(), RunState::Paused);
    ASSERT_EQ(rig.window().questions.size(), 1u);
    // The question names the count of answers; the record keeps them while the person decides.
    EXPECT_EQ(rig.window().questions[0], "End the test now? The 1 answer given so far will be discarded.");
    EXPECT_EQ(raw().nresps, 1);
    // Asked again while paused; OK ends the test, nothing evaluated.
    rig.window().answerOk = true;
    rig.Esc();
    EXPECT_EQ(rig.window().questions.size(), 2u);
    ExpectIdleAndDown();
    EXPECT_EQ(doc().m_noMeasurement, 1);
    // The wording follows the count: "1 answer" in the singular, "45 answers" in the plural.
    EXPECT_EQ(DiscardAnswersQuestion(45), "End the test now? The 45 answers given so far will be discarded.");

    // After the discard the document has no measurement, so the restart asks nothing either. ESC
    // before any answer then ends the run without a question, and the question count stays at 2.
    ASSERT_TRUE(Start());
    NextFlash();
    rig.Esc();
    EXPECT_EQ(rig.window().questions.size(), 2u) << "no answers, no question";
    ExpectIdleAndDown();
}

TEST_F(RunControllerFixture, EscapeEndsEveryActiveState) {
    enum class Reach { Waiting, Ramping, Paused, Calibrating };
    for (Reach reach : {Reach::Waiting, Reach::Ramping, Reach::Paused, Reach::Calibrating}) {
        RunWorld world;
        world.Set([&](CParam& p) {
            p.idynmode = reach == Reach::Ramping ? 1 : 0;
            p.iautomode = reach == Reach::Calibrating ? 1 : 0;
        });
        VirtualRig r;
        ASSERT_TRUE(r.controller().StartRequest(*world.doc));
        r.FireTimer();
        if (reach == Reach::Paused) r.Enter();
        // Indexed by the enum's value, so this array must list the states in the order of Reach.
        const RunState expected[] = {RunState::Waiting, RunState::Ramping, RunState::Paused, RunState::Calibrating};
        ASSERT_EQ(r.controller().state(), expected[static_cast<int>(reach)]);
        r.Esc();
        EXPECT_EQ(r.controller().state(), RunState::Idle);
        EXPECT_FALSE(r.window().shown);
        EXPECT_FALSE(r.timers().IsSet(kMainTimerId));
        EXPECT_FALSE(r.timers().IsSet(kRampTimerId));
        EXPECT_FALSE(world.doc->m_flash.focusRunning());
        EXPECT_FALSE(r.controller().paused());
        // Each ESC refreshes the view exactly once.
        EXPECT_EQ(r.window().viewUpdates, 1);
    }
}

TEST_F(RunControllerFixture, WaitingEndsTheRunWhenNoEntryIsLeft) {
    // With irepeatm at 0 the 15 entries are each shown once and never repeated.
    w.Set([](CParam& p) { p.irepeatm = 0; });
    ASSERT_TRUE(Start());
    for (int i = 0; i < 15; ++i) NextFlash();
    EXPECT_EQ(c().state(), RunState::Waiting);
    EXPECT_EQ(raw().nflashes, 15);
    // The last flash is left unanswered: the next main tick ends the run and counts it missed.
    NextFlash();
    ExpectIdleAndDown();
    EXPECT_EQ(c().finishedRuns(), 1);
    // All 15 flashes were left unanswered, and every one of them counts as missed; the record is
    // still evaluated.
    EXPECT_EQ(raw().nmissed, 15);
    EXPECT_EQ(doc().m_evaluated, 1);
    // Not one answer, and still a measurement to keep: it asks before it goes.
    EXPECT_TRUE(doc().IsModified()) << "no hits";
}

// Answers every entry 300 ms after it appears, stepping a ramp once first when one is running. The
// guard stops the loop after 100 rounds if the sequence never reaches its total.
TEST_F(RunControllerFixture, AnsweringTheLastEntryEndsTheRunAtOnce) {
    w.Set([](CParam& p) { p.idynmode = 1; });
    ASSERT_TRUE(Start());
    int guard = 0;
    while (doc().m_flash.seqpos() < doc().m_flash.total() && ++guard < 100) {
        NextFlash();
        if (c().rampActive()) Fire(kRampTimerId);
        PressAfter(300);
    }
    // The last answer ends the run by itself, with no further main tick needed.
    ExpectIdleAndDown();
    EXPECT_EQ(c().finishedRuns(), 1);
    EXPECT_EQ(raw().nflashes, raw().nslots);
    EXPECT_EQ(raw().nresps, raw().nslots);
    EXPECT_EQ(doc().m_flash.rampStep, -1);
    EXPECT_TRUE(doc().IsModified());
    // The finished run counts as the document's first measurement.
    EXPECT_EQ(doc().m_param.imeasurs, 1);
}

// In automatic mode the run calibrates first, on main ticks only, and sets up the record only when
// the calibration ends.
TEST_F(RunControllerFixture, CalibrationEndsInWaitingWithTheRecordSetUp) {
    w.Set([](CParam& p) { p.iautomode = 1; });
    ASSERT_TRUE(Start());
    EXPECT_EQ(c().state(), RunState::Calibrating);
    EXPECT_EQ(raw().nslots, 0) << "the record is set up after the calibration";
    ExpectTimers(true, false);
    int ticks = 0;
    while (c().state() == RunState::Calibrating && ticks < 100) {
        NextFlash();
        ++ticks;
    }
    EXPECT_EQ(c().state(), RunState::Waiting);
    EXPECT_FALSE(c().autoPhase());
    EXPECT_EQ(raw().nslots, 15);
    EXPECT_EQ(raw().nflashes, 0);
    EXPECT_EQ(doc().m_flash.autoPhase.running, 0);
    // The calibration runs at most icrsmax + 1 trials.
    EXPECT_LE(doc().m_flash.autoPhase.trials, static_cast<float>(doc().m_param.icrsmax + 1));
    ExpectTimers(true, false);
    c().Escape();
}

TEST_F(RunControllerFixture, OverlayNeedsRecordedFlashesAndClosesWithEscape) {
    // Without recorded flashes the overlay is refused with an information message.
    c().ShowFlashOverlay(doc());
    EXPECT_TRUE(w.prompt.Showed("No Flashes shot yet!", "Information"));
    EXPECT_EQ(c().state(), RunState::Idle);

    raw().nflashes = 3;
    c().ShowFlashOverlay(doc());
    EXPECT_EQ(c().state(), RunState::Overlay);
    EXPECT_TRUE(rig.window().shown);
    EXPECT_EQ(rig.window().overlaysPainted, 1);
    ExpectTimers(false, false);
    // While the overlay holds the window, starts are refused, and presses and Enter are ignored;
    // only ESC closes it.
    EXPECT_FALSE(Start()) << "the window is taken";
    rig.Press();
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Overlay);
    rig.Esc();
    EXPECT_EQ(c().state(), RunState::Idle);
    EXPECT_FALSE(rig.window().shown);
}

// ---------------------------------------------------------------------------------------------
// Calibration phase

TEST_F(RunControllerFixture, EnterDuringTheCalibrationDoesNothing) {
    // Enter during the calibration neither pauses the run nor marks a pause since the flash.
    w.Set([](CParam& p) { p.iautomode = 1; });
    ASSERT_TRUE(Start());
    NextFlash();
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Calibrating);
    EXPECT_FALSE(c().paused());
    EXPECT_FALSE(c().pausedSinceFlash());
    c().Escape();
    // The next start takes its mode from the settings anew.
    w.Set([](CParam& p) { p.iautomode = 0; });
    ASSERT_TRUE(Start());
    EXPECT_EQ(c().state(), RunState::Waiting);
    EXPECT_FALSE(c().autoPhase());
    rig.Enter();
    EXPECT_EQ(c().state(), RunState::Paused) << "a calibration cut short must not block pausing later";
    c().Escape();
}

TEST_F(RunControllerFixture, CalibrationStepsAndFinalSizeStayInTheirBounds) {
    struct Case {
        // Rows also cover icrsmin and icrsmax both 0, and icrsmin above icrsmax; the bounds
        // checked below must still hold.
        const char* answers;  // per calibration flash, repeated: y answered, n not
        int32_t icrsmin, icrsmax;
        float crsmin, crsmax;
    };
    const Case cases[] = {
        {"y", 5, 12, 0.002f, 0.1f}, {"n", 5, 12, 0.002f, 0.1f}, {"yn", 5, 12, 0.002f, 0.1f},
        {"nny", 3, 6, 0.01f, 0.05f}, {"n", 0, 0, 0.002f, 0.1f}, {"y", 20, 8, 0.002f, 0.1f},
    };
    for (const Case& k : cases) {
        RunWorld world;
        world.Set([&](CParam& p) {
            p.iautomode = 1;
            p.icrsmin = k.icrsmin;
            p.icrsmax = k.icrsmax;
            p.crsmin = k.crsmin;
            p.crsmax = k.crsmax;
        });
        VirtualRig r;
        int shown = 0;
        std::string script = k.answers;
        // Every flash shown during the calibration must be a calibration flash, sized within
        // crsmin … crsmax with 0.1 % tolerance for float error.
        r.onFlash = [&](const FlashEvent& e) {
            EXPECT_EQ(e.kind, FlashEvent::Kind::Calibration);
            EXPECT_GE(e.size, k.crsmin * 0.999f);
            EXPECT_LE(e.size, k.crsmax * 1.001f);
            ++shown;
        };
        ASSERT_TRUE(r.controller().StartRequest(*world.doc));
        int ticks = 0;
        while (r.controller().state() == RunState::Calibrating && ticks < 200) {
            const int before = shown;
            // Calibration arms only the main timer, so every fire must be that timer.
            ASSERT_EQ(r.FireTimer(), kMainTimerId);
            // The script is read cyclically by the number of flashes shown so far. "nny", for
            // example, answers every third flash, 300 ms after it appears.
            if (shown > before && script[static_cast<size_t>(before) % script.size()] == 'y') {
                r.AdvanceMs(300);
                r.Press();
            }
            ++ticks;
        }
        const AutoPhaseState& a = world.doc->m_flash.autoPhase;
        EXPECT_EQ(r.controller().state(), RunState::Waiting) << k.answers;
        EXPECT_LE(a.trials, static_cast<float>(k.icrsmax + 1)) << k.answers;
        // trials runs one ahead of the flashes actually shown.
        EXPECT_EQ(shown, static_cast<int>(a.trials) - 1) << k.answers;
        EXPECT_GE(world.doc->m_flash.flashSize, k.crsmin) << k.answers;
        EXPECT_LE(world.doc->m_flash.flashSize, k.crsmax) << k.answers;
        // The test runs at brightness size / sqrt(crsmin · crsmax), limited to 0.1 … 1.
        const float b = world.doc->m_flash.flashSize / std::sqrt(k.crsmin * k.crsmax);
        EXPECT_FLOAT_EQ(world.doc->m_flash.brightness, std::clamp(b, 0.1f, 1.0f)) << k.answers;
        r.controller().Escape();
    }
}

TEST_F(RunControllerFixture, UnansweredCalibrationKeepsTheLongestSeparation) {
    w.Set([](CParam& p) {
        // With no calibration flash answered, the separation is taken from dlymax scaled by
        // fsecure.
        p.iautomode = 1;
        p.dlymax = 1.0;
        p.fsecure = 1.9f;
    });
    ASSERT_TRUE(Start());
    while (c().state() == RunState::Calibrating) NextFlash();
    // autoDelay never left dlymax: trunc(1.9 · 1000 · 1.0).
    EXPECT_EQ(doc().m_run.iseptime, 1900);
    c().Escape();
}

// ---------------------------------------------------------------------------------------------
// Escape and the document

TEST_F(RunControllerFixture, EscapeLeavesAPartialRecordUnevaluatedAndTheDocumentUnmodified) {
    // Four flashes, each answered 400 ms after it appears, then ESC. The run ends idle with a
    // partial record: flashes and answers are kept, no hits are counted, the document stays
    // unmodified, and nothing is stored in the saved settings.
    ASSERT_TRUE(Start());
    for (int i = 0; i < 4; ++i) {
        NextFlash();
        PressAfter(400);
    }
    const CParam paramBefore = doc().m_param;
    rig.Esc();
    ExpectIdleAndDown();
    EXPECT_EQ(raw().nflashes, 4);
    EXPECT_EQ(raw().nresps, 4);
    EXPECT_EQ(raw().nhits, 0) << "not evaluated";
    EXPECT_EQ(doc().m_evaluated, 0);
    EXPECT_EQ(doc().m_noMeasurement, 1);
    EXPECT_EQ(w.app->emptyDocCount, 1);
    EXPECT_FALSE(doc().IsModified());
    EXPECT_EQ(c().finishedRuns(), 0);
    EXPECT_EQ(doc().m_param.imeasurs, paramBefore.imeasurs);
    EXPECT_EQ(doc().m_paramSaved.crsused, CParam{}.crsused) << "nothing stored";
}

// Every finished run adds one to the document's measurement count, both in the settings and in the
// saved settings.
TEST_F(RunControllerFixture, FinishedRunsAreCountedIntoEachDocument) {
    ASSERT_TRUE(Start());
    while (c().state() != RunState::Idle) {
        NextFlash();
        // The press is made only while the run is still up, because the last tick may have ended
        // it.
        if (c().state() != RunState::Idle) PressAfter(350);
    }
    EXPECT_EQ(doc().m_param.imeasurs, 1);
    // The same document again, after agreeing to delete its measurement.
    ASSERT_TRUE(Start());
    // Restarting deletes the measurement and counts the document as empty again; finishing the run
    // brings the count back to 0.
    EXPECT_EQ(w.app->emptyDocCount, 1);
    while (c().state() != RunState::Idle) NextFlash();
    EXPECT_EQ(c().finishedRuns(), 2);
    EXPECT_EQ(doc().m_param.imeasurs, 2);
    EXPECT_EQ(doc().m_paramSaved.imeasurs, 2);
    EXPECT_EQ(w.app->emptyDocCount, 0);
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(RunControllerFixture, RunThatCannotHoldFlashesStopsWithTheTimerMessage) {
    // When the flash timer cannot be opened, the start is refused. The message names the auto
    // timer or the main timer according to the mode.
    for (int32_t automode : {0, 1}) {
        RunWorld world;
        world.Set([&](CParam& p) { p.iautomode = automode; });
        VirtualRig r;
        r.flashTimer().inner().failOpen = true;
        EXPECT_FALSE(r.controller().StartRequest(*world.doc));
        EXPECT_TRUE(world.prompt.Showed(automode ? "Creation Waitable Timer for Auto Flashes failed!"
                                                 : "Creation Waitable Timer for Main Flashes failed!",
                                        "Attention"));
        EXPECT_EQ(r.controller().state(), RunState::Idle);
        EXPECT_FALSE(r.window().shown);
        EXPECT_FALSE(world.doc->m_flash.focusRunning());
        EXPECT_FALSE(r.timers().IsSet(kMainTimerId));
        EXPECT_EQ(world.doc->m_evaluated, 0);
    }
}

TEST_F(RunControllerFixture, SettingsThatCannotBeRunAreRefusedWithTheirReason) {
    struct Case {
        // Each row's lambda captures nothing, so it converts to this function pointer.
        void (*change)(CParam&);
        RunRefusal reason;
    };
    // Each row applies one change to otherwise runnable settings, and must be refused with its own
    // reason before anything is shown or armed.
    const Case cases[] = {
        {[](CParam& p) { p.dvari = 1.5; }, RunRefusal::BadSpread},
        {[](CParam& p) { p.idynmode = 1; p.lfldytime = 60; }, RunRefusal::BadRamp},
        {[](CParam& p) { p.idynmode = 1; p.fdynjump = 3.0f; }, RunRefusal::PromptsBeyondGrid},
        {[](CParam& p) { p.nscan = 0; }, RunRefusal::NoPositions},
        {[](CParam& p) { p.lfltime = 1500; }, RunRefusal::HoldTooLong},
        {[](CParam& p) { p.iautomode = 1; p.lfltime = 1200; }, RunRefusal::HoldTooLong},  // before the calibration
        {[](CParam& p) { p.lfltime = 400; p.icrsperi = 5; p.fcrpera = 3.0f; }, RunRefusal::PeripheryHoldTooLong},
    };
    for (const Case& k : cases) {
        RunWorld world;
        world.Set(k.change);
        VirtualRig r;
        EXPECT_FALSE(r.controller().StartRequest(*world.doc));
        EXPECT_TRUE(world.prompt.Showed(RunRefusalText(k.reason), "Attention")) << RunRefusalText(k.reason);
        EXPECT_EQ(r.controller().state(), RunState::Idle);
        EXPECT_FALSE(r.window().shown);
        EXPECT_FALSE(r.timers().IsSet(kMainTimerId));
        EXPECT_EQ(world.doc->m_evaluated, 0);
    }
}

// The virtual hold ends at the same limit as the real one, counted from the start of the hold,
// also when ring frames are drawn during it (they used to start the limit again).
TEST_F(RunControllerFixture, VirtualHoldKeepsItsLimitWhileTheRingTurns) {
    // The hold is asked to reach a point 1500 ms away with a 1000 ms limit. It times out after
    // exactly 1000 ms of virtual time, even though ring frames were drawn during it. A second
    // hold, 999 ms away, stays under the limit and is reached.
    ASSERT_TRUE(Start());
    const int64_t start = rig.clock().Now();
    const int64_t framesBefore = rig.ringFrames();
    const HoldResult held = rig.flashTimer().HoldUntil(start + rig.clock().CountsForMs(1500), 1000);
    EXPECT_EQ(held, HoldResult::TimedOut);
    EXPECT_EQ(rig.clock().Now() - start, rig.clock().CountsForMs(1000));
    EXPECT_GT(rig.ringFrames(), framesBefore) << "the ring turned during the hold";
    const int64_t again = rig.clock().Now();
    EXPECT_EQ(rig.flashTimer().HoldUntil(again + rig.clock().CountsForMs(999), 1000), HoldResult::Reached);
    EXPECT_EQ(rig.clock().Now() - again, rig.clock().CountsForMs(999));
    c().Escape();
}

// An answer carries the time of its key press: pressed during a flash hold, handled only after
// it, it is still timed at the press. A press time after "now" is taken as now.
TEST_F(RunControllerFixture, AnswersAreTimedAtTheirPress) {
    // The press time is given in counts from qpcstart at 1e9 counts per second, as the conversion
    // below shows.
    w.Set([](CParam& p) {
        p.lfltime = 600;
        p.irepeatm = 0;  // the unanswered first flash keeps its record
    });
    ASSERT_TRUE(Start());
    NextFlash();  // shown and held 600 ms; the clock is past the hold now
    ASSERT_EQ(raw().nflashes, 1);
    rig.AdvanceMs(1000);  // the first flash is now more than dreactime back
    NextFlash();
    ASSERT_EQ(raw().nflashes, 2);
    const double second = raw().flashes[1].dtflash;
    const int64_t pressed = raw().qpcstart + static_cast<int64_t>((second + 0.3) * 1e9);
    ASSERT_LT(pressed, rig.clock().Now()) << "pressed during the hold, handled after it";
    // The key is handled after the second flash's hold, yet it carries its press time. It is
    // recorded against slot 1 with a reaction time of 0.3 s.
    c().OnKeyDown(kKeySpace, pressed);
    ASSERT_EQ(raw().nresps, 1);
    EXPECT_NEAR(raw().responses[0].dtresp, second + 0.3, 1e-9);
    EXPECT_EQ(raw().responses[0].islot, 1);
    EXPECT_NEAR(raw().responses[0].drtresp, 0.3, 1e-9);

    NextFlash();
    const int64_t now = rig.clock().Now();
    // A press time 5 s in the future is recorded as the current time.
    c().Answer(now + 5'000'000'000);
    ASSERT_EQ(raw().nresps, 2);
    EXPECT_NEAR(raw().responses[1].dtresp, static_cast<double>(now - raw().qpcstart) / 1e9, 1e-9);
    c().AbortRun();
}

// When arming the flash timer fails, a message appears, but the flash is still drawn and recorded
// and the run goes on.
TEST_F(RunControllerFixture, FlashWhoseTimerCannotBeArmedStaysOnTheScreen) {
    ASSERT_TRUE(Start());
    rig.flashTimer().inner().failArm = true;
    NextFlash();
    EXPECT_TRUE(w.prompt.Showed("Set Waitable Timer failed in Main Ignition", "Attention"));
    EXPECT_EQ(raw().nflashes, 1) << "drawn and recorded";
    EXPECT_EQ(c().state(), RunState::Waiting) << "the run goes on";
    c().Escape();
}

// A counter without a frequency: the calibration times with 3500000 counts per second and the
// document keeps the frequency it had.
TEST(RunControllerCounter, CalibrationWithoutACounterFrequencyFallsBack) {
    // Only the controller's counter lacks a frequency. The timers and holds run on their own
    // virtual clock, so the start can still proceed.
    class NoFrequencyClock final : public Clock {
    public:
        int64_t Now() const override { return 123456; }
        int64_t Frequency() const override { return 0; }
    } clock;
    RunWorld w;
    w.Set([](CParam& p) { p.iautomode = 1; });
    w.doc->m_param.proc_freq = 2.5e9;
    VirtualClock timerClock;
    VirtualTimers timers(timerClock);
    VirtualHoldTimer hold(timerClock), focus(timerClock);
    ThreadSleeper sleeper;
    CountingBeeper beeper;
    NullCanvas canvas;
    VirtualWindow window(ScreenRect{0, 0, 1920, 1080}, canvas, true);
    RunController c(RunPlatform{clock, timers, hold, focus, sleeper, beeper, window, w.prompt,
                                [] { return int64_t{1'700'000'000}; }, FocusMode::Stepped, nullptr});
    ASSERT_TRUE(c.StartRequest(*w.doc));
    EXPECT_DOUBLE_EQ(w.doc->m_flash.counterFrequency, 3500000.0);
    EXPECT_DOUBLE_EQ(w.doc->m_param.proc_freq, 2.5e9);
    c.Escape();
}

// ---------------------------------------------------------------------------------------------
// Random separation

TEST(RunControllerSeparation, FactorLiesInOneToTwoAndFollowsTheClosedForm) {
    // The probe copies the generator before each draw, so `r` is the value RandomSeparation
    // consumes, provided that it takes one value per call. With a = 1000: u = 0.5 gives 1500 ms, u
    // = 1 gives 2000 ms, and u = 0 gives 1000 ms. The 1 ms tolerance absorbs rounding.
    MsvcRandom gen(12345);
    const uint32_t a = 1000;
    double sum = 0;
    for (int i = 0; i < 32768 * 2; ++i) {
        MsvcRandom probe = gen;
        const int r = probe.Next();
        const uint32_t ms = RandomSeparation(a, gen);
        ASSERT_GE(ms, a);
        ASSERT_LE(ms, 2 * a);
        // |d| = 0.5 · (2|u − 0.5|)^(1/64) with the sign of u − 0.5.
        const double u = r / 32767.0;
        const double m = 0.5 * std::pow(2.0 * std::fabs(u - 0.5), 1.0 / 64.0);
        const double expected = ((u < 0.5 ? -m : m) + 1.5) * a;
        EXPECT_NEAR(static_cast<double>(ms), expected, 1.0) << r;
        sum += ms;
    }
    // Over 65536 draws the mean factor must lie within 0.01 of 1.5.
    EXPECT_NEAR(sum / (32768 * 2) / a, 1.5, 0.01);
}

}  // namespace
}  // namespace bv
