// What the engine draws on the stimulus window, checked on the recording canvas: the pens and
// their colours, the cross of a flash and its hold, the periphery enhancement, the focus ring
// frame by frame, and the pause text.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "RunControllerTestSupport.h"
#include "document/Document.h"
#include "platform/Clock.h"
#include "testrun/Flash.h"
#include "testrun/Recording.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

using testing_support::RecordingPrompt;

// BeginPaint reports this area, and SetUp takes the grid's columns from it.
constexpr ScreenRect kScreen{0, 0, 1920, 1080};

// Records what the engine shows. Each PresentNow stores the canvas call count in marks, so a test
// can tell which calls were on screen at each present; both present paths count presents made
// while this thread holds the drawing lock.
class RecordingSurface final : public StimulusSurface {
public:
    // Every paint hands out the same recording canvas, so calls build up across paints until a
    // test clears them.
    Canvas& BeginPaint(Rect& area) override {
        area = Rect{0, 0, kScreen.right, kScreen.bottom};
        ++begins;
        return canvas;
    }
    void EndPaint() override { ++ends; }
    void PresentNow() override {
        ++presents;
        marks.push_back(canvas.calls.size());
        // A real window's paint takes the drawing lock: presenting while holding it would hang.
        if (lock != nullptr && lock->HeldByThisThread()) ++presentsHoldingLock;
    }
    // Counts the request but records no mark: only PresentNow shows the canvas at once.
    void RequestPresent() override {
        ++requests;
        if (lock != nullptr && lock->HeldByThisThread()) ++presentsHoldingLock;
    }

    RecordingCanvas canvas;
    // Set by Prepare to the engine's drawing lock; while it is null the lock checks are skipped.
    const DrawingLock* lock = nullptr;
    int begins = 0, ends = 0, presents = 0, requests = 0, presentsHoldingLock = 0;
    std::vector<size_t> marks;  // canvas calls at each PresentNow
};

// Each sleep is recorded and advances the virtual clock by exactly its milliseconds, so waits cost
// no real time and show up in clock.Now().
class ClockSleeper final : public Sleeper {
public:
    explicit ClockSleeper(VirtualClock& clock) : clock_(clock) {}
    void SleepMs(uint32_t ms) override {
        sleeps.push_back(ms);
        clock_.AdvanceMs(ms);
    }
    std::vector<uint32_t> sleeps;

private:
    VirtualClock& clock_;
};

// The engine on a recording canvas, with virtual time and a static grid of 5 × 3 prepared.
class StimulusFixture : public ::testing::Test {
protected:
    // Loops call SetUp again to restore these values before each Prepare; the run copy mirrors the
    // parameters, and its columns come from ColumnsForRows for 3 rows on kScreen.
    void SetUp() override {
        param.nflashy = 3;
        param.nscan = 1;
        param.idynmode = 0;
        param.iautomode = 0;
        run.nflashy = 3;
        run.nflashx = ColumnsForRows(kScreen, 3);
        run.nscan = 1;
    }

    // The order matters: services attached, the surface pointed at the engine's lock, the hold
    // timer opened, the record set up, parameters loaded, the run prepared with seed 42, drawing
    // set up, ramp pens made only in dynamic mode, then the focus thread started. Tests that run
    // Prepare again stop the focus thread first.
    void Prepare() {
        EngineServices s;
        s.clock = &clock;
        s.flashTimer = &hold;
        s.focusTimer = &focusHold;
        s.sleeper = &sleeper;
        s.beeper = &beeper;
        s.prompt = &prompt;
        s.threadPrompt = &prompt;
        s.focusMode = FocusMode::Stepped;
        flash.AttachServices(s);
        surface.lock = &flash.drawingLock();
        ASSERT_TRUE(hold.Open());
        run.idynmode = param.idynmode;
        // SetUpRecord and PrepareRun signal success by a positive result.
        ASSERT_GT(SetUpRecord(raw, run, param, app, kScreen, clock), 0);
        flash.LoadParameters(param);
        ASSERT_GT(flash.PrepareRun(run, param, raw, kScreen, 42), 0);
        flash.SetUpDrawing(surface);
        if (param.idynmode != 0) flash.MakeRampPens();
        // Frees the drawing lock, as at every run start.
        ASSERT_TRUE(flash.StartFocusThread());
    }

    // Copies the canvas calls from index from to the end; from must not exceed the call count.
    std::vector<DrawCall> CallsSince(size_t from) const {
        return {surface.canvas.calls.begin() + static_cast<std::ptrdiff_t>(from), surface.canvas.calls.end()};
    }

    VirtualClock clock{1'000'000'000, 5'000'000'000};
    VirtualHoldTimer hold{clock};
    VirtualHoldTimer focusHold{clock};
    ClockSleeper sleeper{clock};
    CountingBeeper beeper;
    RecordingPrompt prompt;
    RecordingSurface surface;
    CParam param;
    CParam app;
    RunCopy run;
    CRawdata raw;
    CFlash flash;
    // Passed by reference to each flash drawing.
    bool pausedSinceFlash = false;
};

// ---------------------------------------------------------------------------------------------
// Pens

TEST(StimulusPens, FlashPenBlendsTheFlashColourTowardTheBackground) {
    struct Case {
        int32_t icolset;
        float brightness;
        Colorref expected;
        int32_t width;
    };
    // Set 0 is white on black with width 1, sets 1 and 2 draw with width 2. Each channel is
    // brightness · flash + (1 − brightness) · background, plus 0.5 and truncated: for yellow on
    // blue at 0.25, red is 63.75 + 0.5 → 64 and blue 191.25 + 0.5 → 191.
    const Case cases[] = {
        {0, 1.0f, 0xFFFFFF, 1},
        {0, 0.5f, Rgb(128, 128, 128), 1},  // trunc(127.5 + 0.5)
        {0, 0.1f, Rgb(26, 26, 26), 1},
        {1, 0.25f, Rgb(64, 64, 191), 2},   // yellow on blue
        {1, 1.0f, 0x00FFFF, 2},
        {2, 0.5f, Rgb(128, 128, 0), 2},    // red on green
    };
    for (const Case& c : cases) {
        CParam p;
        p.icolset = c.icolset;
        const Pen pen = FlashPen(StimulusParams::From(p), c.brightness);
        EXPECT_EQ(pen.color, c.expected) << c.icolset << " " << c.brightness;
        EXPECT_EQ(pen.width, c.width);
    }
}

TEST(StimulusPens, BrightnessIsTheSizeOverFullBrightnessLimitedToATenthAndOne) {
    struct Case {
        float size, fullBright, expected;
    };
    // The quotient size / fullBright is limited to [0.1, 1]: 0.01 / 0.2 = 0.05 becomes 0.1, 0.005
    // / 0.01 = 0.5 stays, 0.03 / 0.01 = 3 becomes 1, and 0 / 0 gives 1.
    const Case cases[] = {
        {0.01f, 0.2f, 0.1f},    // fbright 0.05 is drawn at 0.1
        {0.01f, 0.1f, 0.1f},    // exactly 0.1
        {0.005f, 0.01f, 0.5f},
        {0.01f, 0.01f, 1.0f},
        {0.03f, 0.01f, 1.0f},
        {0.0f, 0.0f, 1.0f},     // no quotient: full brightness
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FlashBrightness(c.size, c.fullBright), c.expected) << c.size << "/" << c.fullBright;
}

TEST(StimulusPens, FocusPensRunFromFocusToDepthColourDimmedByBrightness) {
    StimulusParams p = StimulusParams::From(CParam{});  // 15 pens, 0x00FFFF to 0xFF7F00
    std::vector<Pen> pens = FocusPens(p, 1.0f);
    ASSERT_EQ(pens.size(), 15u);
    EXPECT_EQ(pens[0].color, 0x00FFFFu);
    EXPECT_EQ(pens[14].color, 0xFF7F00u);
    // Pen 7 of 15 is half way: red 0 → 255 gives 127, green 255 → 127 gives 191, blue 0 → 255
    // gives 127.
    EXPECT_EQ(pens[7].color, Rgb(127, 191, 127));  // floor(floor((7F + 7D)·255 / 14) / 255)
    // Half brightness scales every channel: 255 becomes 128 and 127 becomes 63, so 0x00FFFF turns
    // into Rgb(128, 128, 0) and 0xFF7F00 into Rgb(0, 63, 128).
    pens = FocusPens(p, 0.5f);                      // t = 128
    EXPECT_EQ(pens[0].color, Rgb(128, 128, 0));
    EXPECT_EQ(pens[14].color, Rgb(0, 63, 128));

    struct Width {
        int32_t ifoclinewidth, lineWidth, expected;
    };
    // With ifoclinewidth 0 the width comes from lineWidth, and lineWidth 4 gives 3; a nonzero
    // ifoclinewidth such as 5 is used as it stands.
    for (const Width& w : {Width{0, 4, 3}, Width{0, 1, 1}, Width{0, 2, 2}, Width{5, 1, 5}}) {
        p.ifoclinewidth = w.ifoclinewidth;
        p.lineWidth = w.lineWidth;
        EXPECT_EQ(FocusPens(p, 1.0f)[3].width, w.expected) << w.ifoclinewidth << " " << w.lineWidth;
    }
    // One pen only: the focus colour, not a division by zero.
    p.ncrcol = 1;
    pens = FocusPens(p, 1.0f);
    ASSERT_EQ(pens.size(), 1u);
    EXPECT_EQ(pens[0].color, 0x00FFFFu);
}

TEST(StimulusPens, RampPensRiseFromTheLeastBrightnessToTheFlashColour) {
    CParam param;
    param.icolset = 1;  // yellow on blue
    const StimulusParams p = StimulusParams::From(param);
    // With 23 steps from fdynbrmin, the 24 pens run from the least brightness up to the full flash
    // colour.
    const float step = (1.0f - p.fdynbrmin) / 23.0f;
    const std::vector<Pen> pens = RampPens(p, 24, step);
    ASSERT_EQ(pens.size(), 24u);
    EXPECT_EQ(pens.front().color, Rgb(51, 51, 204));  // 0.2 of yellow over blue
    EXPECT_EQ(pens.back().color, 0x00FFFFu);
    // Toward yellow on blue, red rises and blue falls from pen to pen, and never the other way.
    for (size_t j = 1; j < pens.size(); ++j) {
        EXPECT_GE(RedOf(pens[j].color), RedOf(pens[j - 1].color));
        EXPECT_LE(BlueOf(pens[j].color), BlueOf(pens[j - 1].color));
        EXPECT_EQ(pens[j].width, 2);
    }
}

TEST(StimulusPens, UnknownColourSetFallsBackToTheFirst) {
    CParam param;
    // icolset 4 falls back to the first colour set, and ncrcol 0 is raised to a single pen.
    param.icolset = 4;
    param.ncrcol = 0;
    const StimulusParams p = StimulusParams::From(param);
    EXPECT_EQ(p.flashColour, param.ucolflash1);
    EXPECT_EQ(p.backColour, param.ucolbackg1);
    EXPECT_EQ(p.ncrcol, 1);
}

// ---------------------------------------------------------------------------------------------
// Flashes

TEST_F(StimulusFixture, SetUpFillsTheBackgroundAndDimFlashesUseTheLeastBrightness) {
    // Yellow on blue with crssdf 0.01 and fbright 0.05; the brightness comes out at its floor of
    // 0.1.
    param.icolset = 1;
    param.crssdf = 0.01f;
    param.fbright = 0.05f;
    Prepare();
    ASSERT_FALSE(surface.canvas.calls.empty());
    // The first drawing fills the whole screen with the background, blue under set 1.
    const DrawCall& fill = surface.canvas.calls.front();
    EXPECT_EQ(fill.kind, DrawCall::Kind::FillRect);
    EXPECT_EQ(fill.rect, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(fill.fill, 0xFF0000u);
    EXPECT_FLOAT_EQ(flash.brightness, 0.1f);
    // 0.1 of yellow over blue: red and green 25.5 + 0.5 → 26, blue 229.5 + 0.5 → 230.
    EXPECT_EQ(flash.flashPen().color, Rgb(26, 26, 230));  // 0.1 of yellow over blue
    EXPECT_EQ(flash.half(), 5);                            // trunc(1080 · 0.01 · 0.5 + 0.5)
}

TEST_F(StimulusFixture, StaticFlashIsACrossHeldForItsDurationThenErased) {
    // Each width gets a fresh parameter set, record and canvas; the focus thread is stopped so
    // that Prepare can start it again.
    for (int32_t width : {1, 2}) {
        SetUp();
        raw = CRawdata{};
        surface.canvas.calls.clear();
        param.iflashwidth1 = width;
        flash.StopFocusThread();
        Prepare();
        const FlashPosition at{700, 400, 0, 0, 690, 410};
        const size_t from = surface.canvas.calls.size();
        const int64_t t0 = clock.Now();
        ASSERT_EQ(flash.DrawStaticFlash(at, 3, false, raw, pausedSinceFlash), HoldOutcome::Erased);
        // In virtual time the hold is exactly lfltime, 50 ms = 50,000,000 ns.
        EXPECT_EQ(clock.Now() - t0, 50'000'000) << "held lfltime";

        // With width 1 each arm ends one pixel further (end = 1); with width 2 it does not.
        const int32_t half = 5, end = width == 1 ? 1 : 0;
        const std::vector<DrawCall> calls = CallsSince(from);
        ASSERT_EQ(calls.size(), 4u);
        // Calls 0 and 1 draw the vertical and horizontal arms, and calls 2 and 3 erase the same
        // two lines in the background colour.
        const Rect lines[] = {{700, 400 - half, 700, 400 + half + end}, {700 - half, 400, 700 + half + end, 400}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(calls[static_cast<size_t>(i)].kind, DrawCall::Kind::Line);
            EXPECT_EQ(calls[static_cast<size_t>(i)].rect, lines[i % 2]) << width << " " << i;
            EXPECT_EQ(calls[static_cast<size_t>(i)].pen.width, width);
        }
        EXPECT_EQ(calls[0].pen.color, 0xFFFFFFu);
        EXPECT_EQ(calls[2].pen.color, 0x000000u) << "erased with the background";
        // Shown right after drawing and right after erasing.
        ASSERT_GE(surface.marks.size(), 2u);
        // The second-to-last present comes after the two drawn lines and the last after the two
        // erasing lines.
        EXPECT_EQ(surface.marks[surface.marks.size() - 2], from + 2);
        EXPECT_EQ(surface.marks.back(), from + 4);

        // ix is the drawn x, 700, while icy takes the position's last field, 410, not its y of
        // 400.
        ASSERT_EQ(raw.nflashes, 1);
        const FlashRecord& f = raw.flashes[0];
        EXPECT_EQ(f.ix, 700);
        EXPECT_EQ(f.icy, 410);
        EXPECT_FLOAT_EQ(f.fsize, 0.01f);
        EXPECT_FLOAT_EQ(f.fbright, 1.0f);
        EXPECT_FLOAT_EQ(f.fdurms, 50.0f);
        // dtflash is the seconds from the record's qpcstart to the moment of drawing.
        EXPECT_DOUBLE_EQ(f.dtflash, static_cast<double>(t0 - raw.qpcstart) / 1e9);
        EXPECT_EQ(raw.gridslot[3], 0);
    }
}

// fcrpera 3 is the factor at rmax. Modes 5 and 6 scale size and duration, 1 and 2 size only, 3 and
// 4 duration only; at half the distance modes 1 and 3 give 2 while 2 and 4 give 1.5, and at the
// centre every mode gives 1.
TEST_F(StimulusFixture, PeripheryEnhancementScalesSizeAndDurationByDistance) {
    struct Case {
        int32_t icrsperi;
        double distance;  // share of rmax
        float sizeFactor, durationFactor;
    };
    const Case cases[] = {
        {0, 1.0, 1.0f, 1.0f}, {5, 1.0, 3.0f, 3.0f}, {5, 0.0, 1.0f, 1.0f}, {1, 0.5, 2.0f, 1.0f},
        {2, 0.5, 1.5f, 1.0f}, {3, 0.5, 1.0f, 2.0f}, {4, 0.5, 1.0f, 1.5f}, {6, 1.0, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SetUp();
        raw = CRawdata{};
        param.icrsperi = c.icrsperi;
        param.fcrpera = 3.0f;
        flash.StopFocusThread();
        Prepare();
        const GridLayout& g = flash.layout();
        // Along the diagonal toward the grid's top-left corner, which lies at rmax.
        const int32_t x = g.cx + static_cast<int32_t>(std::lround((g.xoff - g.cx) * c.distance));
        const int32_t y = g.cy + static_cast<int32_t>(std::lround((g.yoff - g.cy) * c.distance));
        const int64_t t0 = clock.Now();
        ASSERT_EQ(flash.DrawStaticFlash(FlashPosition{x, y, 0, 0, x, y}, 0, false, raw, pausedSinceFlash),
                  HoldOutcome::Erased);
        const float s = 0.01f * c.sizeFactor;
        EXPECT_NEAR(raw.flashes[0].fsize, s, 2e-4) << c.icrsperi << " " << c.distance;
        EXPECT_NEAR(raw.flashes[0].fdurms, 50.0f * c.durationFactor, 0.2) << c.icrsperi << " " << c.distance;
        // The arm half follows the enlarged drawSize, not the base size.
        EXPECT_EQ(flash.half(), HalfArm(1080, flash.drawSize));
        EXPECT_NEAR(static_cast<double>(clock.Now() - t0) / 1e6, 50.0 * c.durationFactor, 1.0);
    }
}

TEST_F(StimulusFixture, HoldBeyondTheWaitLimitReportsAndLeavesTheFlashOnTheScreen) {
    // lfltime 500 tripled by mode 3 at the corner gives a hold of 1500 ms.
    param.lfltime = 500;
    Prepare();
    // A run refuses such settings; the hold itself still reports a wait that ends at its limit.
    param.icrsperi = 3;
    param.fcrpera = 3.0f;
    flash.LoadParameters(param);
    const GridLayout& g = flash.layout();
    const size_t from = surface.canvas.calls.size();
    const int64_t t0 = clock.Now();
    // The hold stops at the 1 s limit and reports WaitFailed; the flash is recorded and stays
    // drawn, with no erasing lines.
    EXPECT_EQ(flash.DrawStaticFlash(FlashPosition{g.xoff, g.yoff, 0, 0, 0, 0}, 0, false, raw, pausedSinceFlash),
              HoldOutcome::WaitFailed);
    EXPECT_NEAR(static_cast<double>(flash.flashDueMs()), 1500.0, 1.0) << "500 ms three times as long";
    EXPECT_TRUE(prompt.Showed("Wait for Timer Event failed in Main Ignition", "Attention"));
    EXPECT_EQ(clock.Now() - t0, 1'000'000'000) << "the wait ends at its limit";
    EXPECT_EQ(CallsSince(from).size(), 2u) << "drawn, never erased";
    EXPECT_EQ(raw.nflashes, 1);

    // failArm makes arming the hold fail, which gives SetFailed and its own message.
    hold.failArm = true;
    EXPECT_EQ(flash.DrawStaticFlash(FlashPosition{g.cx, g.cy, 0, 0, 0, 0}, 1, false, raw, pausedSinceFlash),
              HoldOutcome::SetFailed);
    EXPECT_TRUE(prompt.Showed("Set Waitable Timer failed in Main Ignition", "Attention"));
}

// idynmode 1 with fdynjump 0.2 prepares the ramp that DrawPromptFlash follows.
TEST_F(StimulusFixture, PromptFlashTakesTheSizeItsRampReachedAtFullBrightness) {
    param.idynmode = 1;
    run.fdynjump = 0.2f;
    Prepare();
    const FlashPosition at = flash.positions()[2];
    flash.StartRamp(at, 2, false, raw, pausedSinceFlash);
    for (int i = 0; i < 3; ++i) flash.RampStep();
    // fsize is set by hand to the size a ramp stopped by an answer would have recorded.
    raw.flashes[0].fsize = 0.07f;  // as an answer at that step leaves it
    raw.bpending = 0;
    flash.EndRamp();
    const size_t from = surface.canvas.calls.size();
    // The slot goes in as ~2. The prompt flash is drawn at the ramp's recorded size, full
    // brightness and the last ramp pen; its record has fdurms −50, and promptslot[2] becomes 1.
    ASSERT_EQ(flash.DrawPromptFlash(at, ~2, false, raw, pausedSinceFlash), HoldOutcome::Erased);
    EXPECT_FLOAT_EQ(flash.drawSize, 0.07f);
    EXPECT_FLOAT_EQ(flash.brightness, 1.0f);
    EXPECT_EQ(flash.half(), HalfArm(1080, 0.07f));
    const std::vector<DrawCall> calls = CallsSince(from);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].pen, flash.rampPens().back());
    EXPECT_FLOAT_EQ(raw.flashes[1].fdurms, -50.0f);
    EXPECT_FLOAT_EQ(raw.flashes[1].fsize, 0.07f);
    EXPECT_EQ(raw.promptslot[2], 1);
}

// StartRamp sets rampStep to 1 and draws the ignition; each RampStep adds one step, multiplying
// the size by growth and adding brightStep; EndRamp erases the cross and sets rampStep to −1.
TEST_F(StimulusFixture, RampGrowsStepByStepInItsPensAndIsErasedAtItsSize) {
    param.idynmode = 1;
    Prepare();
    const FlashPosition at = flash.positions()[0];
    const size_t from = surface.canvas.calls.size();
    flash.StartRamp(at, 0, false, raw, pausedSinceFlash);
    EXPECT_EQ(flash.rampStep, 1);
    for (int i = 0; i < 4; ++i) flash.RampStep();
    EXPECT_EQ(flash.rampStep, 5);
    const RampSetup& r = flash.ramp();
    float size = param.fdycrsmin;
    for (int i = 0; i < 4; ++i) size *= r.growth;
    EXPECT_FLOAT_EQ(flash.drawSize, size);
    // brightStep is added four times rather than multiplied by four, in step with the brightness
    // built up one step at a time.
    EXPECT_FLOAT_EQ(flash.brightness, param.fdynbrmin + r.brightStep + r.brightStep + r.brightStep + r.brightStep);
    flash.EndRamp();
    EXPECT_EQ(flash.rampStep, -1);

    const std::vector<DrawCall> calls = CallsSince(from);
    // Each of the five drawings (ignition and four steps) is two lines, 10 calls, and the erasure
    // adds two more.
    ASSERT_EQ(calls.size(), 12u);  // ignition, four steps, erasure
    for (size_t step = 0; step < 5; ++step) {
        EXPECT_EQ(calls[2 * step].pen, flash.rampPens()[step]) << step;
        if (step > 0) {
            EXPECT_GE(calls[2 * step].rect.bottom - calls[2 * step].rect.top,
                      calls[2 * step - 2].rect.bottom - calls[2 * step - 2].rect.top) << "drawn over the smaller one";
        }
    }
    EXPECT_EQ(calls[10].pen.color, 0x000000u);
    // The erasure covers the rect of the last step drawn, since each step is drawn over the
    // smaller one before it.
    EXPECT_EQ(calls[10].rect, calls[8].rect) << "erased at the size it reached";
    // Recorded once, at ignition, with the final size and full brightness.
    ASSERT_EQ(raw.nflashes, 1);
    // The flash is recorded once at ignition, with fdycrsmax as size, full brightness and 1200 ms
    // as duration.
    EXPECT_FLOAT_EQ(raw.flashes[0].fsize, param.fdycrsmax);
    EXPECT_FLOAT_EQ(raw.flashes[0].fbright, 1.0f);
    EXPECT_FLOAT_EQ(raw.flashes[0].fdurms, 1200.0f);
}

// ---------------------------------------------------------------------------------------------
// Focus ring

TEST(StimulusFocusRing, RotationStepAndCycleFollowMfsize) {
    struct Case {
        int32_t mfsize, step, fitted;
    };
    // From the cases: mfsize 36 gives step 5 and cycle 36, 100 gives 4 and 90, 10 gives 18 and 10,
    // 68 gives 5 and 72; in each case the fitted cycle times the step is 180 or 360.
    for (const Case& c : {Case{36, 5, 36}, Case{100, 4, 90}, Case{90, 4, 90}, Case{10, 18, 10}, Case{68, 5, 72}}) {
        EXPECT_EQ(RingRotationStep(c.mfsize), c.step) << c.mfsize;
        EXPECT_EQ(FittedRingCycle(c.mfsize, c.step), c.fitted) << c.mfsize;
    }
}

// With icynflg set, starting the ring refits mfsize 100 to 90 in the engine's parameters and in
// the ring's cycle; with icynflg 0 both stay at 100. The step is 4 either way.
TEST_F(StimulusFixture, DepthColouringRefitsMfsizeWhenTheRingStarts) {
    for (int32_t icynflg : {0, 1}) {
        SetUp();
        flash.StopFocusThread();
        param.mfsize = 100;
        param.icynflg = icynflg;
        Prepare();
        ASSERT_TRUE(flash.StartFocusThread());
        EXPECT_EQ(flash.focusRing().step(), 4);
        EXPECT_EQ(flash.params().mfsize, icynflg ? 90 : 100);
        EXPECT_EQ(flash.focusRing().cycle(), icynflg ? 90 : 100);
        flash.StopFocusThread();
    }
}

// Frames of a ring with polar rotation, step 5: a vertical line at 90° and 270°, an ellipse
// elsewhere; the first frame erases the starting ring.
TEST_F(StimulusFixture, RingFramesTurnShrinkAndColour) {
    param.mfsize = 36;
    Prepare();
    ASSERT_TRUE(flash.StartFocusThread());
    // Starting the ring sounds a single tone of 3000 for 300.
    EXPECT_EQ(beeper.tones, (std::vector<CountingBeeper::Tone>{{3000, 300}}));
    const int32_t cx = 960, cy = 540;
    const std::vector<Pen>& pens = flash.focusPens();

    size_t from = surface.canvas.calls.size();
    flash.DrawFocusFrame();
    std::vector<DrawCall> calls = CallsSince(from);
    // A frame erases the previous ring and its 4 ticks, then draws the new ring and its 4 ticks,
    // so calls[5] is the ring drawn.
    ASSERT_EQ(calls.size(), 10u);  // erase: ring + 4 ticks; draw: ring + 4 ticks
    EXPECT_EQ(calls[0].kind, DrawCall::Kind::Ellipse);
    // At k = 0 the radius is 0.5 · 0.1 · 36 · 1080 / 36 = 54, a 108-pixel square around the
    // centre.
    EXPECT_EQ(calls[0].rect, (Rect{cx - 54, cy - 54, cx + 54, cy + 54})) << "k = 0, angle 0: diameter focsz · h";
    EXPECT_EQ(calls[0].pen.color, 0x000000u);
    EXPECT_EQ(calls[0].brush.style, BrushStyle::Hollow);
    EXPECT_EQ(surface.marks.back(), surface.canvas.calls.size()) << "each frame is shown";

    int lines = 0;
    for (int frame = 2; frame <= 72; ++frame) {
        from = surface.canvas.calls.size();
        flash.DrawFocusFrame();
        calls = CallsSince(from);
        const int32_t angle = flash.focusRing().angle();
        // With the first DrawFocusFrame counted as frame 1, frame n stands at 5n mod 360 degrees,
        // and 72 frames make a full turn.
        ASSERT_EQ(angle, (5 * frame) % 360);
        const DrawCall& ring = calls[5];
        const int32_t k = flash.focusRing().shrink();
        // R = 0.5 · focsz · (m − k / focdiv) · h / m with focdiv 2, kept as a float.
        const float r = static_cast<float>(0.5 * static_cast<double>(0.1f * (36.0f - static_cast<float>(k) / 2.0f)) * 1080 / 36);
        const int32_t ri = static_cast<int32_t>(r + 0.5);
        // Among frames 2 to 72 only frame 18 (90°) and frame 54 (270°) collapse the ellipse into a
        // vertical line, hence the two lines counted.
        if (angle == 90 || angle == 270) {
            ++lines;
            EXPECT_EQ(ring.kind, DrawCall::Kind::Line) << angle;
            EXPECT_EQ(ring.rect, (Rect{cx, cy - ri, cx, cy + ri})) << angle;
        } else {
            EXPECT_EQ(ring.kind, DrawCall::Kind::Ellipse) << angle;
            // The height is exactly 2R rounded; the width of the turned ellipse may be at most one
            // pixel more.
            EXPECT_EQ(ring.rect.bottom - ring.rect.top, 2 * ri) << angle;
            EXPECT_LE(ring.rect.right - ring.rect.left, 2 * ri + 1) << angle;
        }
        if (angle == 180) {
            EXPECT_EQ(ring.pen, pens.back()) << "depth colour half way round";
        }
        if (angle == 0) {
            EXPECT_EQ(ring.pen, pens.front());
        }
        // The previous frame is erased first, in the background colour.
        EXPECT_EQ(calls[0].pen.color, 0x000000u);
    }
    EXPECT_EQ(lines, 2);
    flash.StopFocusThread();
    // EndPaint runs once, at StopFocusThread.
    EXPECT_EQ(surface.ends, 1);
}

TEST_F(StimulusFixture, RingDiameterFollowsTheShrinkSettings) {
    struct Case {
        int32_t idirshrk;
        float focdiv;
        int32_t diameterAtK0, diameterAtKm;
    };
    // idirshrk 0 keeps 108 throughout. With shrinking, focdiv 2 halves the diameter at k = 36 (0.5
    // · 0.1 · 18 · 30 = 27, diameter 54), and focdiv 1 takes it to 0.
    for (const Case& c : {Case{0, 2.0f, 108, 108}, Case{1, 2.0f, 108, 54}, Case{1, 1.0f, 108, 0}}) {
        SetUp();
        flash.StopFocusThread();
        surface.canvas.calls.clear();
        param.mfsize = 36;
        param.irotflg = 0;  // plain circles
        param.idirshrk = c.idirshrk;
        param.focdiv = c.focdiv;
        Prepare();
        ASSERT_TRUE(flash.StartFocusThread());
        int32_t smallest = 1 << 30, largest = 0;
        for (int frame = 0; frame < 72; ++frame) {
            const size_t from = surface.canvas.calls.size();
            flash.DrawFocusFrame();
            const DrawCall& ring = surface.canvas.calls[from + 5];
            ASSERT_EQ(ring.kind, DrawCall::Kind::Ellipse);
            smallest = std::min(smallest, ring.rect.bottom - ring.rect.top);
            largest = std::max(largest, ring.rect.bottom - ring.rect.top);
            // shrink() equal to mfsize, 36, is the deepest point of the shrink.
            if (flash.focusRing().shrink() == 36) {
                EXPECT_EQ(ring.rect.bottom - ring.rect.top, c.diameterAtKm);
            }
        }
        EXPECT_EQ(largest, c.diameterAtK0) << c.idirshrk << " " << c.focdiv;
        EXPECT_EQ(smallest, c.diameterAtKm) << c.idirshrk << " " << c.focdiv;
        flash.StopFocusThread();
    }
}

// A focus pen wider than the flash line must be erased as wide as it was drawn.
TEST_F(StimulusFixture, WideRingIsErasedAsWideAsItWasDrawn) {
    param.ifoclinewidth = 5;
    Prepare();
    ASSERT_TRUE(flash.StartFocusThread());
    flash.DrawFocusFrame();
    const size_t from = surface.canvas.calls.size();
    flash.DrawFocusFrame();
    const std::vector<DrawCall> calls = CallsSince(from);
    // Both the drawing and the erasing pen take ifoclinewidth 5.
    EXPECT_EQ(calls[5].pen.width, 5);
    EXPECT_EQ(calls[0].pen.width, 5);
    // from − 5 is the ring drawn in the previous frame, whose 10 calls place its ring fifth.
    EXPECT_EQ(calls[0].rect, surface.canvas.calls[from - 5].rect) << "the previous ring, where it was";
    flash.StopFocusThread();
}

TEST_F(StimulusFixture, StopWithoutARunningRingStillReleasesTheDrawing) {
    Prepare();
    EXPECT_TRUE(flash.drawingSetUp());
    flash.StopFocusThread();
    EXPECT_FALSE(flash.drawingSetUp());
    EXPECT_FALSE(flash.focusRunning());
    EXPECT_EQ(surface.ends, 1);
    // A second stop finds nothing to release and does not end the paint again.
    flash.StopFocusThread();
    EXPECT_EQ(surface.ends, 1) << "released once";
}

// ---------------------------------------------------------------------------------------------
// Pause text

TEST_F(StimulusFixture, PauseTextIsCentredInItsBoxAndRemovedAfterTwoSeconds) {
    param.icolset = 1;  // a blue background shows what the removal fills with
    Prepare();
    ASSERT_TRUE(flash.StartFocusThread());
    const Font before = surface.canvas.CurrentFont();
    // Two flashes into the run: the pause says how far the test is and what the keys do.
    ASSERT_TRUE(flash.NextFlash().has_value());
    ASSERT_TRUE(flash.NextFlash().has_value());
    flash.ShowPause(true);
    const std::string progress = "2 of " + std::to_string(flash.total()) + " flashes";
    // The box spans (480, 180)–(1440, 360) on the 1920 × 1080 screen, and each of its three lines
    // gets a 60-pixel third.
    const std::pair<const char*, Rect> lines[] = {
        {"PAUSED", Rect{480, 180, 1440, 240}},
        {progress.c_str(), Rect{480, 240, 1440, 300}},
        {"ENTER continues, ESC ends the test", Rect{480, 300, 1440, 360}},
    };
    for (const auto& [line, part] : lines) {
        const DrawCall* text = surface.canvas.FindText(line);
        ASSERT_NE(text, nullptr) << line;
        EXPECT_EQ(text->rect, part) << "in its third of the box (480, 180)–(1440, 360): " << line;
        EXPECT_EQ(text->flags, textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine);
        EXPECT_EQ(text->textColor, 0x00FFFFu);
        EXPECT_TRUE(text->transparentText);
        EXPECT_EQ(text->font.height, 32) << "fits the 960-pixel box in the full font";
        EXPECT_TRUE(text->font.bold);
    }
    // Drawing the pause text selects its bold font and then puts the earlier font back.
    EXPECT_EQ(surface.canvas.CurrentFont(), before) << "the previous font is selected again";

    const int64_t t0 = clock.Now();
    flash.ShowPause(false);
    // Removal waits 2 s as two 1000 ms sleeps, then fills the box with the background colour.
    EXPECT_EQ(sleeper.sleeps, (std::vector<uint32_t>{1000, 1000}));
    EXPECT_EQ(clock.Now() - t0, 2'000'000'000);
    const DrawCall& fill = surface.canvas.calls.back();
    EXPECT_EQ(fill.kind, DrawCall::Kind::FillRect);
    EXPECT_EQ(fill.rect, (Rect{480, 180, 1440, 360}));
    EXPECT_EQ(fill.fill, 0xFF0000u) << "filled with the background, not black";
    flash.StopFocusThread();
}

// On a small screen a line too wide for the box is drawn in a smaller font, never past the
// box (whose fill removes the text again).
TEST(StimulusPauseText, LinesTooWideForTheBoxShrink) {
    // A 640 × 480 surface that records drawing but presents nothing.
    class SmallSurface final : public StimulusSurface {
    public:
        Canvas& BeginPaint(Rect& area) override {
            area = Rect{0, 0, 640, 480};
            return canvas;
        }
        void EndPaint() override {}
        void PresentNow() override {}
        void RequestPresent() override {}
        RecordingCanvas canvas;
    } surface;
    StimulusPainter painter;
    painter.SetUp(surface, StimulusParams{});
    const std::string wide = "ENTER continues, ESC ends the test";
    painter.DrawPauseText({"PAUSED", wide});
    const DrawCall* paused = surface.canvas.FindText("PAUSED");
    const DrawCall* keys = surface.canvas.FindText(wide);
    ASSERT_NE(paused, nullptr);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(paused->font.height, 32);
    // "PAUSED" keeps the full 32-pixel font, while the key line gets a smaller one, small enough
    // that its characters at CharWidth fit the box width.
    EXPECT_LT(keys->font.height, 32);
    const int32_t boxWidth = painter.PauseBox().Width();
    EXPECT_LE(static_cast<int32_t>(wide.size()) * RecordingCanvas::CharWidth(keys->font.height), boxWidth);
}

// ---------------------------------------------------------------------------------------------
// The drawing lock and presenting

// Every drawing of a run shows its result only after the drawing lock is free again: the
// window's paint takes the lock, so a present under it would wait for itself (the resume from a
// pause used to hang the program that way).
TEST_F(StimulusFixture, NothingIsPresentedWhileTheDrawingLockIsHeld) {
    // Static mode covers a flash and a calibration flash, dynamic mode a ramp and a prompt flash;
    // both then draw three ring frames and a pause and resume. The counters are reset before
    // Prepare so each mode is counted alone.
    for (int32_t dynamic : {0, 1}) {
        SetUp();
        raw = CRawdata{};
        param.idynmode = dynamic;
        run.fdynjump = 0.2f;
        flash.StopFocusThread();
        surface.presents = surface.requests = surface.presentsHoldingLock = 0;
        Prepare();
        const FlashPosition at = flash.positions()[1];
        if (dynamic == 0) {
            ASSERT_EQ(flash.DrawStaticFlash(at, 1, false, raw, pausedSinceFlash), HoldOutcome::Erased);
            flash.SetFlashSize(0.02f);
            ASSERT_EQ(flash.DrawCalibrationFlash(at.x, at.y), HoldOutcome::Erased);
        } else {
            flash.StartRamp(at, 1, false, raw, pausedSinceFlash);
            flash.RampStep();
            flash.EndRamp();
            ASSERT_EQ(flash.DrawPromptFlash(at, ~1, false, raw, pausedSinceFlash), HoldOutcome::Erased);
        }
        for (int i = 0; i < 3; ++i) flash.DrawFocusFrame();
        flash.ShowPause(true);
        flash.ShowPause(false);
        // Every drawing must reach the screen, at least 8 presents in each mode.
        EXPECT_GE(surface.presents, 8) << "every drawing is shown";
        EXPECT_EQ(surface.presentsHoldingLock, 0) << "dynamic " << dynamic;
        EXPECT_FALSE(flash.drawingLock().HeldByThisThread()) << "released after every drawing";
        flash.StopFocusThread();
    }
}

TEST(DrawingLockOwner, KnowsTheThreadThatHoldsIt) {
    DrawingLock lock;
    // Released first so that the checks start from a lock nobody holds.
    lock.Release();
    EXPECT_FALSE(lock.HeldByThisThread());
    lock.Acquire();
    EXPECT_TRUE(lock.HeldByThisThread());
    bool heldThere = true;
    // Ownership belongs to the thread: the lock held here reads as not held from another thread.
    std::thread other([&] { heldThere = lock.HeldByThisThread(); });
    other.join();
    EXPECT_FALSE(heldThere) << "held by this thread, not by the other";
    lock.Release();
    EXPECT_FALSE(lock.HeldByThisThread());
    ASSERT_TRUE(lock.TryAcquire());
    EXPECT_TRUE(lock.HeldByThisThread());
    // Reset leaves the lock held by no thread, even straight after TryAcquire.
    lock.Reset();
    EXPECT_FALSE(lock.HeldByThisThread());
}

}  // namespace
}  // namespace bv
