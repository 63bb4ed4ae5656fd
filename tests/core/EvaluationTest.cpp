// Response evaluation: the timing window and hit marking, the end-of-run evaluation and the
// re-evaluation, the prompt reaction time and centre delay, the dynamic-mode sensitivities
// and per-cell prompt times, and records of interrupted runs or damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "analysis/DelayModel.h"
#include "analysis/Evaluation.h"
#include "analysis/RawData.h"
#include "params/Param.h"

namespace bv {
namespace {

// Writes a record the way a run does: flashes in the order shown, answers attributed to them.
// The screen is 1000 × 800; grid cells are 250 × 267 pixels.
struct RunBuilder {
    RunBuilder(int cols, int rows, int scans, int promptsPerScan) {
        raw.SizeForRun(cols, rows, scans, scans * (promptsPerScan + cols * rows));
        raw.rcscreen = {0, 0, 1000, 800};
        raw.dtgate = 0.95;
        raw.windisc = 3.0;
        raw.dreactime = 0.14;
        raw.imaxdly = 9999;
        raw.irampms = 1200;
        raw.irampstep = 50;
        raw.frampgrow = 1.1f;
        raw.frampbright = 0.05f;
        raw.dwindow = -1.0;  // untouched unless the evaluation sets it
    }
    int Write(int x, int y, float durms) {
        const int slot = raw.nflashes++;
        FlashRecord& f = raw.flashes[slot];
        f = FlashRecord{};
        f.dtflash = 2.0 * slot + 1.0;
        f.ix = f.icx = x;
        f.iy = f.icy = y;
        f.fsize = 0.1f;
        f.fbright = 1.0f;
        f.fdurms = durms;
        return slot;
    }
    // A static or ramp flash at grid cell (row, col) of a scan.
    int Grid(int scan, int row, int col, float durms = 1200.0f) {
        const int slot = Write(125 + col * 250, 133 + row * 267, durms);
        raw.gridslot[(scan * raw.nrows + row) * raw.ncols + col] = slot;
        return slot;
    }
    // A prompt flash at grid cell (row, col) of a scan.
    int Prompt(int scan, int row, int col) {
        const int slot = Write(125 + col * 250, 133 + row * 267, -50.0f);
        raw.promptslot[(scan * raw.nrows + row) * raw.ncols + col] = static_cast<int16_t>(slot);
        return slot;
    }
    void Answer(int slot, double rt) {
        ResponseRecord& r = raw.responses[raw.nresps++];
        r.dtresp = raw.flashes[slot].dtflash + rt;
        r.drtresp = rt;
        r.islot = slot;
        if (raw.flashes[slot].fdurms >= 0.0f) {
            ++raw.nrtsum;
            raw.dsumrt += rt;
        }
    }
    CRawdata raw;
};

CParam StaticParams() {
    CParam p;
    p.idynmode = 0;
    p.irespjmode = 0;
    p.iseptime = 800;
    p.dtgate = 0.95;
    p.windisc = 3.0;
    return p;
}

CParam DynamicParams() {
    CParam p;
    p.idynmode = 1;
    p.irespjmode = 1;
    p.iseptime = 800;
    p.lfldytime = 1200;
    p.dyntidf = 800;
    p.fldynnorm = 0.0f;
    p.fdycrsmin = 0.002f;
    p.fdynbrmin = 0.2f;
    p.dtgate = 0.95;
    p.windisc = 3.0;
    return p;
}

// A dynamic run over a 4 × 3 grid: one prompt flash and one ramp per cell and scan. Prompt
// answers take 0.3 s; ramp answers the prompt time plus 0.25 s plus a growth with the squared
// distance from the screen centre. The ramps in the last column of scan 0 go unanswered.
RunBuilder DynamicRun(int scans = 1) {
    RunBuilder b(4, 3, scans, 12);
    for (int s = 0; s < scans; ++s) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int p = b.Prompt(s, r, c);
                b.Answer(p, 0.3);
                const int g = b.Grid(s, r, c);
                if (s == 0 && c == 3) continue;
                const double dx = b.raw.flashes[g].ix - 500.0;
                const double dy = b.raw.flashes[g].iy - 400.0;
                b.Answer(g, 0.3 + 0.25 + 2e-6 * (dx * dx + dy * dy));
            }
        }
    }
    return b;
}

TEST(EvaluationWindow, TimeGateOrDiscriminatorWindow) {
    struct Case {
        int idynmode;
        double davgrt;
        double window;
        float fsepsec;
    };
    const Case cases[] = {
        {0, 0.4, 0.76, 0.8f},  // time gate 0.95 × 0.8 s, shorter than 3 × 0.4 s
        {0, 0.2, 0.6, 0.8f},   // discriminator 3 × 0.2 s
        {1, 0.8, 1.9, 2.0f},   // dynamic: 800 ms + 1200 ms ramp, gate 0.95 × 2.0 s
        {1, 0.5, 1.5, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "idynmode " << c.idynmode << ", davgrt " << c.davgrt);
        RunBuilder b(2, 2, 1, 0);
        b.Answer(b.Grid(0, 0, 0), c.davgrt);
        CParam p = c.idynmode ? DynamicParams() : StaticParams();
        EvaluateRun(b.raw, p, 800);
        EXPECT_DOUBLE_EQ(b.raw.davgrt, c.davgrt);
        EXPECT_NEAR(b.raw.dwindow, c.window, 1e-12);
        EXPECT_FLOAT_EQ(b.raw.fsepsec, c.fsepsec);
    }
}

TEST(EvaluationWindow, HitsUpToAndIncludingTheWindow) {
    RunBuilder b(3, 2, 1, 0);
    b.raw.davgrt = 0.25;
    b.raw.windisc = 2.0;  // window 0.5 s, shorter than the gate 0.76 s
    const int atWindow = b.Grid(0, 0, 0);
    const int beyond = b.Grid(0, 0, 1);
    const int twice = b.Grid(0, 0, 2);
    const int unanswered = b.Grid(0, 1, 0);
    b.Answer(atWindow, 0.5);
    b.Answer(beyond, std::nextafter(0.5, 1.0));
    b.Answer(twice, 0.2);
    b.Answer(twice, 0.3);  // a late answer attributed to the same flash
    ApplyTimingWindow(b.raw, 800);
    EXPECT_EQ(b.raw.dwindow, 0.5);
    EXPECT_EQ(b.raw.flashes[atWindow].ihit, 1);
    EXPECT_EQ(b.raw.flashes[atWindow].drt, 0.5);
    EXPECT_EQ(b.raw.flashes[beyond].ihit, 0);
    EXPECT_EQ(b.raw.flashes[beyond].drt, 0.0);
    EXPECT_EQ(b.raw.flashes[twice].ihit, 1);
    EXPECT_EQ(b.raw.flashes[twice].drt, 0.3);
    EXPECT_EQ(b.raw.flashes[unanswered].ihit, 0);
    EXPECT_EQ(b.raw.nhits, 3);
    EXPECT_EQ(b.raw.noutside, 1);
}

TEST(EvaluationWindow, ResponsesNamingNoFlashAreNeverHits) {
    RunBuilder b(3, 2, 1, 0);
    b.raw.davgrt = 0.25;
    b.raw.windisc = 2.0;
    const int shown = b.Grid(0, 0, 0);
    b.Answer(shown, 0.2);
    for (int32_t bad : {-1, 4, 6, INT32_MAX, INT32_MIN}) {  // slots 1 … 5 were never shown
        b.Answer(shown, 0.2);
        b.raw.responses[b.raw.nresps - 1].islot = bad;
    }
    b.Answer(shown, 0.9);
    b.raw.responses[b.raw.nresps - 1].islot = -1;  // beyond the window: still counted there
    b.Answer(shown, std::numeric_limits<double>::quiet_NaN());
    ApplyTimingWindow(b.raw, 800);
    EXPECT_EQ(b.raw.nhits, 1);
    EXPECT_EQ(b.raw.noutside, 2);
    for (int k = 1; k < b.raw.nslots; ++k) EXPECT_EQ(b.raw.flashes[k].ihit, 0) << k;
}

TEST(EvaluationRun, RunWithoutResponsesRatesZeroAndMarksNothing) {
    for (bool promptAnswerOnly : {false, true}) {
        SCOPED_TRACE(promptAnswerOnly);
        RunBuilder b(2, 2, 1, 4);
        b.Grid(0, 0, 0);
        const int p = b.Prompt(0, 0, 0);
        if (promptAnswerOnly) b.Answer(p, 0.3);  // responses, but none to a ramp: nrtsum = 0
        b.raw.ffixhor = b.raw.ffixver = 55.0f;
        CParam param = DynamicParams();
        EvaluateRun(b.raw, param, 800);
        EXPECT_EQ(b.raw.ffixhor, 0.0f);
        EXPECT_EQ(b.raw.ffixver, 0.0f);
        EXPECT_EQ(b.raw.davgrt, 0.0);
        EXPECT_EQ(b.raw.drtref, 0.0);
        EXPECT_EQ(b.raw.dwindow, -1.0);
        EXPECT_EQ(b.raw.nhits, 0);
        // The prompt answer is counted, outside any window, as a re-evaluation finds it.
        EXPECT_EQ(b.raw.noutside, promptAnswerOnly ? 1 : 0);
        if (promptAnswerOnly) {
            CRawdata re = b.raw;
            Reevaluate(re, param, param, 800);
            EXPECT_EQ(re.nhits, 0);
            EXPECT_EQ(re.noutside, b.raw.noutside);
        }
        EXPECT_FLOAT_EQ(b.raw.fsepsec, 2.0f);
        for (const FlashRecord& f : b.raw.flashes) EXPECT_EQ(f.ihit, 0);
    }
}

TEST(EvaluationRun, MeasurementTimeAndStaticResponseMapChoice) {
    RunBuilder b(2, 2, 1, 0);
    b.Answer(b.Grid(0, 0, 0), 0.4);
    b.raw.tmeasured = 17;
    CRawdata again = b.raw;

    CParam stat = StaticParams();
    EvaluateRun(b.raw, stat, 800, int64_t{1700000000});
    EXPECT_EQ(b.raw.tmeasured, 1700000000);
    EXPECT_EQ(stat.irespjmode, 1);  // static mode always uses the response times themselves
    EXPECT_EQ(b.raw.drtref, b.raw.davgrt);

    CParam dyn = DynamicParams();
    dyn.irespjmode = 0;
    EvaluateRun(again, dyn, 800);
    EXPECT_EQ(again.tmeasured, 17);
    EXPECT_EQ(dyn.irespjmode, 0);
}

TEST(EvaluationRun, ReevaluationWithTheRunSettingsReproducesTheRun) {
    for (int scans : {1, 2}) {
        SCOPED_TRACE(scans);
        RunBuilder b = DynamicRun(scans);
        CParam param = DynamicParams();
        EvaluateRun(b.raw, param, param.iseptime);
        const CRawdata run = b.raw;
        ASSERT_GT(run.nhits, 0);

        // A later session: the record reloaded, hit marks and results rebuilt from the answers.
        CRawdata re = run;
        for (FlashRecord& f : re.flashes) f.ihit = 7;
        re.fsensit.assign(re.fsensit.size(), 0.5f);
        Reevaluate(re, param, param, param.iseptime);
        EXPECT_EQ(re.nhits, run.nhits);
        EXPECT_EQ(re.noutside, run.noutside);
        EXPECT_EQ(re.dwindow, run.dwindow);
        EXPECT_EQ(re.drtref, run.drtref);
        EXPECT_EQ(re.dpromptrt, run.dpromptrt);
        EXPECT_EQ(re.dcentredly, run.dcentredly);
        EXPECT_EQ(re.fnormused, run.fnormused);
        EXPECT_EQ(re.fsensit, run.fsensit);
        EXPECT_EQ(re.fpromptrt, run.fpromptrt);
        EXPECT_EQ(re.ffixhor, run.ffixhor);
        EXPECT_EQ(re.ffixver, run.ffixver);
        EXPECT_EQ(re.flashes, run.flashes);

        // A tighter gate loses the slow answers; every answer is still counted once.
        CParam tight = param;
        tight.dtgate = 0.3;  // 0.6 s of 2.0 s
        Reevaluate(re, tight, param, param.iseptime);
        EXPECT_EQ(re.dtgate, 0.3);
        EXPECT_NEAR(re.dwindow, 0.6, 1e-12);
        EXPECT_LT(re.nhits, run.nhits);
        EXPECT_EQ(re.nhits + re.noutside, re.nresps);
    }
}

TEST(EvaluationPrompt, AveragePromptTimeIsClamped) {
    struct Case {
        std::vector<double> prompts;
        double expected;
    };
    const Case cases[] = {
        {{0.9, 0.9}, 0.8},
        {{0.1, 0.1}, 0.15},
        {{}, 0.15},
        {{0.4, 0.6}, 0.5},
        {{0.3}, 0.3},  // a single prompt hit is its own average
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RunBuilder b(2, 2, 1, 4);
        int cell = 0;
        for (double t : c.prompts) {
            const int p = b.Prompt(0, cell / 2, cell % 2);
            ++cell;
            b.raw.flashes[p].ihit = 1;
            b.raw.flashes[p].drt = t;
        }
        const double got = PromptDelay(b.raw, 2000);
        EXPECT_NEAR(got, c.expected, 1e-6);
        EXPECT_EQ(b.raw.dpromptrt, got);
    }
}

TEST(EvaluationPrompt, CentreDelayFittedOrFallingBackToTheRamp) {
    // Fewer than two ramp hits: the fit falls back, the centre delay is the whole ramp.
    RunBuilder few(2, 2, 1, 4);
    const int g = few.Grid(0, 0, 0);
    few.raw.flashes[g].ihit = 1;
    few.raw.flashes[g].drt = 0.9;
    PromptDelay(few.raw, 2000);
    EXPECT_FLOAT_EQ(static_cast<float>(few.raw.dcentredly), 2.0f);

    // Ramp hits on a paraboloid 0.25 s above the prompt time at the centre.
    RunBuilder b = DynamicRun();
    b.raw.davgrt = b.raw.dsumrt / b.raw.nrtsum;
    ApplyTimingWindow(b.raw, 2000);
    const double prompt = PromptDelay(b.raw, 2000);
    EXPECT_NEAR(prompt, 0.3, 1e-6);
    EXPECT_NEAR(b.raw.dcentredly, 0.25, 1e-3);

    // A fitted delay beyond the ramp is held at the ramp time.
    for (FlashRecord& f : b.raw.flashes)
        if (f.fdurms >= 0.0f && f.ihit) f.drt += 3.0;
    PromptDelay(b.raw, 2000);
    EXPECT_FLOAT_EQ(static_cast<float>(b.raw.dcentredly), 2.0f);
}

TEST(EvaluationSensitivity, RampStrength) {
    // 0.5 s into a ramp of 50 ms steps: 10 steps.
    EXPECT_NEAR(RampStrength(0.5f, 0.05f, 1.1f, 0.05f, 0.002f, 0.2f),
                0.002 * std::pow(1.1, 10) * (10 * 0.05 + 0.2), 1e-7);
    EXPECT_FLOAT_EQ(RampStrength(0.0f, 0.05f, 1.1f, 0.05f, 0.002f, 0.2f), 0.002f * 0.2f);
    // No step period or growth factor (records of the oldest layout): finite.
    EXPECT_FLOAT_EQ(RampStrength(0.5f, 0.0f, 1.1f, 0.05f, 0.002f, 0.2f), 0.002f * 0.2f);
    EXPECT_TRUE(std::isfinite(RampStrength(0.0f, 0.05f, 0.0f, 0.05f, 0.002f, 0.2f)));
    EXPECT_TRUE(std::isfinite(RampStrength(0.5f, 0.05f, -1.0f, 0.05f, 0.002f, 0.2f)));
}

TEST(EvaluationSensitivity, FixedAndAutomaticNormalisation) {
    RunBuilder b(3, 1, 1, 0);
    const float smin = 0.1f, bmin = 0.2f;
    auto strength = [&](float t) { return RampStrength(t, 0.05f, 1.1f, 0.05f, smin, bmin); };
    // Ramp hits 0.3 s after the prompt time (0.3 s), 1.0 s after, and one past the ramp's end.
    const double times[] = {0.6, 1.3, 5.0};
    for (int c = 0; c < 3; ++c) {
        const int g = b.Grid(0, 0, c);
        b.raw.flashes[g].ihit = 1;
        b.raw.flashes[g].drt = times[c];
    }
    const float sEarly = strength(0.3f), sLate = strength(1.0f), sEnd = strength(1.2f);
    ASSERT_LT(sEarly, 0.5f);
    ASSERT_GT(sLate, 0.5f);

    DynamicSensitivity(b.raw, 0.3, 0.2, 0.5f, smin, bmin, 1);
    EXPECT_EQ(b.raw.fnormref, 0.5f);
    EXPECT_EQ(b.raw.fnormused, 0.5f);
    EXPECT_EQ(b.raw.fsensit[0], 1.0f);  // weaker than the normalisation: full sensitivity
    // Times into the ramp are single precision: a few units in the last place.
    EXPECT_NEAR(b.raw.fsensit[1], 0.5f / sLate, 1e-6);
    EXPECT_NEAR(b.raw.fsensit[2], 0.5f / sEnd, 1e-6);  // limited to the ramp's end

    // Automatic: the strength at the centre delay is the normalisation.
    DynamicSensitivity(b.raw, 0.3, 0.3, 0.0f, smin, bmin, 1);
    EXPECT_EQ(b.raw.fnormref, 0.0f);
    EXPECT_FLOAT_EQ(b.raw.fnormused, strength(0.3f));
    EXPECT_NEAR(b.raw.fsensit[0], 1.0f, 1e-6);
    EXPECT_NEAR(b.raw.fsensit[1], strength(0.3f) / sLate, 1e-6);
    // A centre delay beyond the ramp is limited to it.
    DynamicSensitivity(b.raw, 0.3, 9.0, 0.0f, smin, bmin, 1);
    EXPECT_FLOAT_EQ(b.raw.fnormused, sEnd);

    // No step period: every value finite and within 0 … 1.
    b.raw.irampstep = 0;
    DynamicSensitivity(b.raw, 0.3, 0.3, 0.0f, smin, bmin, 1);
    for (float v : b.raw.fsensit) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(EvaluationSensitivity, PromptTimesPerCellAndTheirFilling) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> hits;  // cell, prompt time (3 × 3 grid)
        int cell;
        float expected;
    };
    const Case cases[] = {
        {"one measured neighbour", {{1, 0.5}}, 4, 0.5f},
        {"the only value, two rings away", {{1, 0.5}}, 8, 0.5f},
        {"two neighbours in the first ring", {{1, 0.4}, {3, 0.6}, {8, 0.9}}, 0, 0.5f},
        {"a measured cell keeps its time", {{1, 0.4}, {3, 0.6}}, 3, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunBuilder b(3, 3, 1, 9);
        double sum = 0;
        for (auto [cell, t] : c.hits) {
            const int p = b.Prompt(0, cell / 3, cell % 3);
            b.raw.flashes[p].ihit = 1;
            b.raw.flashes[p].drt = t;
            sum += t;
        }
        b.raw.drtref = 0.77;
        DynamicSensitivity(b.raw, 0.3, 0.2, 0.0f, 0.002f, 0.2f, 1);
        EXPECT_EQ(b.raw.bpromptrt, 1);
        EXPECT_NEAR(b.raw.drtref, sum / c.hits.size(), 1e-6);
        EXPECT_NEAR(b.raw.fpromptrt[c.cell], c.expected, 1e-6);
        for (int k = 0; k < 9; ++k) EXPECT_GT(b.raw.fpromptrt[k], 0.0f) << k;

        // Ramp times chosen for the response map: the reference and the cells stay unfilled.
        b.raw.drtref = 0.77;
        DynamicSensitivity(b.raw, 0.3, 0.2, 0.0f, 0.002f, 0.2f, 0);
        EXPECT_EQ(b.raw.bpromptrt, 0);
        EXPECT_EQ(b.raw.drtref, 0.77);
        int empty = 0;
        for (int k = 0; k < 9; ++k) empty += b.raw.fpromptrt[k] == 0.0f;
        EXPECT_EQ(empty, 9 - static_cast<int>(c.hits.size()));
    }
}

TEST(EvaluationSensitivity, FilledCellsNeverFillOthers) {
    // 5 × 2 grid, prompt times only at the two ends of the first row. The middle cell's first
    // ring holds no measured time (only cells filled before it), so it takes the second ring.
    RunBuilder b(5, 2, 1, 10);
    for (auto [col, t] : {std::pair{0, 0.4}, std::pair{4, 0.8}}) {
        const int p = b.Prompt(0, 0, col);
        b.raw.flashes[p].ihit = 1;
        b.raw.flashes[p].drt = t;
    }
    DynamicSensitivity(b.raw, 0.3, 0.2, 0.0f, 0.002f, 0.2f, 1);
    EXPECT_NEAR(b.raw.fpromptrt[1], 0.4f, 1e-6);
    EXPECT_NEAR(b.raw.fpromptrt[2], 0.6f, 1e-6);
    EXPECT_NEAR(b.raw.fpromptrt[3], 0.8f, 1e-6);
}

TEST(EvaluationSensitivity, PromptTimesAveragedOverScans) {
    RunBuilder b(2, 1, 2, 2);
    auto prompt = [&](int scan, int col, double t) {
        const int p = b.Prompt(scan, 0, col);
        b.raw.flashes[p].ihit = 1;
        b.raw.flashes[p].drt = t;
    };
    prompt(0, 0, 0.4);
    prompt(1, 0, 0.6);
    prompt(1, 1, 0.5);
    DynamicSensitivity(b.raw, 0.3, 0.2, 0.0f, 0.002f, 0.2f, 1);
    EXPECT_NEAR(b.raw.fpromptrt[0], 0.5f, 1e-5);
    EXPECT_NEAR(b.raw.fpromptrt[1], 0.5f, 1e-5);
    EXPECT_NEAR(b.raw.drtref, 0.5, 1e-6);
}

TEST(EvaluationHostile, DamagedRecordsEvaluateInsideTheirArrays) {
    struct Case {
        const char* what;
        void (*damage)(CRawdata&);
    };
    const Case cases[] = {
        {"counts beyond the arrays", [](CRawdata& r) { r.nflashes = 1 << 30; r.nresps = 1 << 30; }},
        {"negative counts", [](CRawdata& r) { r.nflashes = -1; r.nresps = -7; r.nrtsum = -2; }},
        {"response slots out of range",
         [](CRawdata& r) {
             r.responses[0].islot = -1;
             r.responses[1].islot = r.nslots;
             r.responses[2].islot = INT32_MAX;
         }},
        {"prompt slots out of range",
         [](CRawdata& r) {
             r.promptslot[0] = -5;
             r.promptslot[1] = 30000;
             r.promptslot[2] = static_cast<int16_t>(r.nflashes);
         }},
        {"grid larger than the record", [](CRawdata& r) { r.nrows = 1000; r.ncols = 1000; }},
        {"rows × cols overflowing 32 bits", [](CRawdata& r) { r.nrows = INT32_MAX; r.ncols = INT32_MAX; }},
        {"absurd scan count", [](CRawdata& r) { r.nscans = INT32_MAX; }},
        {"no ramp step, no growth", [](CRawdata& r) { r.irampstep = 0; r.irampms = 0; r.frampgrow = 0; }},
        {"arrays not loaded", [](CRawdata& r) { r.fsensit.clear(); r.fpromptrt.clear(); r.promptslot.clear(); }},
        {"not-a-number times",
         [](CRawdata& r) {
             r.responses[3].drtresp = std::numeric_limits<double>::quiet_NaN();
             r.dsumrt = std::numeric_limits<double>::quiet_NaN();
         }},
        {"no slots at all",
         [](CRawdata& r) {
             r.flashes.clear();
             r.responses.clear();
             r.gridslot.clear();
             r.promptslot.clear();
             r.fsensit.clear();
             r.fpromptrt.clear();
         }},
        {"an interrupted run", [](CRawdata& r) { r.nflashes = 5; r.nresps = 4; }},
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", idynmode " << mode);
            RunBuilder b = DynamicRun(2);
            c.damage(b.raw);
            CParam param = mode ? DynamicParams() : StaticParams();
            CRawdata run = b.raw;
            EvaluateRun(run, param, 800);
            Reevaluate(b.raw, param, param, 800);
            for (const CRawdata* r : {&run, &b.raw}) {
                EXPECT_TRUE(std::isfinite(r->ffixhor));
                EXPECT_TRUE(std::isfinite(r->ffixver));
                EXPECT_TRUE(std::isfinite(r->dcentredly));
                EXPECT_TRUE(std::isfinite(r->dpromptrt));
                EXPECT_TRUE(std::isfinite(r->fnormused));
                for (float v : r->fsensit) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
                for (float v : r->fpromptrt) EXPECT_TRUE(std::isfinite(v));
                EXPECT_LE(r->nhits + r->noutside, std::max(0, std::min<int32_t>(r->nresps, r->responses.size())));
            }
        }
    }
}

}  // namespace
}  // namespace bv
