// The map builder: map and corner-grid dimensions, the corner geometry of every case, cell
// values with and without interpolation, the dynamic-mode stretch and its normalisation value,
// and records that cannot or can only partly be mapped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/Dense.h"
#include "analysis/RawData.h"
#include "params/Param.h"

namespace bv {
namespace {

// A record of a complete run over an nx × ny grid in `scans` scans, one slot per grid flash in
// presentation order. Cell centres lie 100 px apart horizontally and 80 px vertically, so that
// halves and quarters of the spacing are whole pixels and x and y cannot be confused.
struct GridRun {
    GridRun(int nx, int ny, int scans) : nx(nx), ny(ny) {
        const int n = nx * ny * scans;
        raw.ncols = nx;
        raw.nrows = ny;
        raw.nscans = scans;
        raw.nslots = n;
        raw.nflashes = n;
        raw.rcscreen = {0, 0, 100 * nx + 100, 80 * ny + 60};
        raw.flashes.resize(n);
        raw.gridslot.resize(n);
        raw.fsensit.assign(n, 0.0f);
        raw.fpromptrt.assign(n, 0.0f);
        raw.davgrt = raw.drtref = 0.4;
        for (int f = 0; f < n; ++f) {
            raw.gridslot[f] = f;
            const int pos = f % (nx * ny);
            FlashRecord& rec = raw.flashes[f];
            rec.icx = rec.ix = Qx(pos % nx);
            rec.icy = rec.iy = Qy(pos / nx);
            rec.fdurms = 50.0f;
        }
    }
    static int Qx(int k) { return 100 + 100 * k; }
    static int Qy(int r) { return 60 + 80 * r; }
    int Slot(int s, int r, int k) const { return (s * ny + r) * nx + k; }
    void Hit(int s, int r, int k, double rt) {
        raw.flashes[Slot(s, r, k)].ihit = 1;
        raw.flashes[Slot(s, r, k)].drt = rt;
    }
    int nx, ny;
    CRawdata raw;
};

CDense Builder(int interopt) {
    CParam p;
    p.interopt = interopt;
    CDense d;
    d.Init(p);
    return d;
}

void ExpectUnitMaps(const CDense& d) {
    ASSERT_EQ(d.fsensmap.size(), static_cast<size_t>(d.W()) * d.H());
    ASSERT_EQ(d.frtmap.size(), d.fsensmap.size());
    for (float v : d.fsensmap) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    for (float v : d.frtmap) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
}

TEST(DenseLayout, MapAndCornerGridDimensions) {
    struct Case {
        int integr, interopt, W, H;
    };
    const Case cases[] = {
        {1, 0, 9, 5}, {1, 1, 19, 11}, {0, 0, 10, 6}, {0, 1, 19, 11}, {2, 0, 8, 4}, {2, 1, 17, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "I " << c.integr << ", interpolation " << c.interopt);
        GridRun run(10, 6, 2);
        CDense d = Builder(c.interopt);
        ASSERT_TRUE(d.BuildMaps(run.raw, 10, 6, c.integr, 2, 0, 1));
        EXPECT_EQ(d.W(), c.W);
        EXPECT_EQ(d.H(), c.H);
        EXPECT_EQ(d.ncorncols, c.W + 1);
        EXPECT_EQ(d.ncornrows, c.H + 1);
        EXPECT_EQ(d.corners.size(), static_cast<size_t>((c.W + 1) * (c.H + 1)));
        EXPECT_EQ(d.devpoints.size(), d.corners.size());
        EXPECT_EQ(d.fsamples, static_cast<float>((c.integr + 1) * (c.integr + 1) * 2));
        ExpectUnitMaps(d);
    }
}

TEST(DenseLayout, CornerGridOfEveryCase) {
    // On an even grid every case gives a regular lattice of corners: origin offset from the
    // first cell centre and spacing, per axis (grid spacing 100 × 80).
    struct Case {
        int integr, interopt;
        int x0, dx, y0, dy;
    };
    const Case cases[] = {
        {0, 0, -50, 100, -40, 80},  // cells centred on the grid positions
        {1, 0, 0, 100, 0, 80},      // corners on the grid positions
        {2, 0, 50, 100, 40, 80},    // halfway between positions
        {3, 0, 100, 100, 80, 80},   // on the positions, one in from the edge
        {0, 1, -25, 50, -20, 40},   // half-spacing cells, quarter points
        {1, 1, -25, 50, -20, 40},
        {2, 1, -25, 50, -20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "I " << c.integr << ", interpolation " << c.interopt);
        GridRun run(10, 6, 1);
        CDense d = Builder(c.interopt);
        ASSERT_TRUE(d.BuildMaps(run.raw, 10, 6, c.integr, 1, 0, 1));
        for (int i = 0; i <= d.H(); ++i)
            for (int j = 0; j <= d.W(); ++j) {
                const MapPoint expected{GridRun::Qx(0) + c.x0 + c.dx * j, GridRun::Qy(0) + c.y0 + c.dy * i};
                ASSERT_EQ(d.Corner(i, j), expected) << "corner " << i << ", " << j;
            }
    }
}

TEST(DenseValues, StaticHitsAndResponseTimes) {
    // One grid position, I = 0, no interpolation; times at davgrt (0.4 s) encode as 0.5.
    struct Case {
        int scans;
        std::vector<double> hits;  // response time per scan; 0 = miss
        float sens, rt;
    };
    const Case cases[] = {
        {2, {0.4, 0}, 0.5f, 0.25f},   // hit in one of two scans
        {1, {0.4}, 1.0f, 0.5f},       // answered exactly at the average time
        {2, {0.4, 0.4}, 1.0f, 0.5f},
        {1, {0}, 0.0f, 0.0f},
        {1, {0.8}, 1.0f, 0.25f},      // twice the average time: a quarter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scans << " scans, first time " << c.hits[0]);
        GridRun run(3, 2, c.scans);
        for (int s = 0; s < c.scans; ++s)
            if (c.hits[s] > 0) run.Hit(s, 1, 2, c.hits[s]);
        CDense d = Builder(0);
        ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 0, c.scans, 0, 1));
        EXPECT_FLOAT_EQ(d.Sensitivity(1, 2), c.sens);
        EXPECT_FLOAT_EQ(d.ResponseTime(1, 2), c.rt);
        EXPECT_EQ(d.Sensitivity(0, 0), 0.0f);
        EXPECT_EQ(run.raw.fvalmax, 1.0f * (c.sens > 0));
        EXPECT_EQ(run.raw.fvalmin, 0.0f);
    }
}

TEST(DenseValues, BlocksAndInterpolation) {
    // 3 × 3 grid, I = 1: one hit at the centre lies in all four blocks (0.25 each).
    GridRun run(3, 3, 1);
    run.Hit(0, 1, 1, 0.4);
    CDense plain = Builder(0);
    ASSERT_TRUE(plain.BuildMaps(run.raw, 3, 3, 1, 1, 0, 1));
    ASSERT_EQ(plain.W(), 2);
    for (float v : plain.fsensmap) EXPECT_FLOAT_EQ(v, 0.25f);

    // Interpolated to 5 × 5: even cells smooth a position with its diagonal blocks, the rest
    // lie halfway between.
    CDense interp = Builder(1);
    ASSERT_TRUE(interp.BuildMaps(run.raw, 3, 3, 1, 1, 0, 1));
    const float expected[5][5] = {
        {0.2f, 0.2f, 0.2f, 0.2f, 0.2f},   {0.2f, 0.25f, 0.3f, 0.25f, 0.2f}, {0.2f, 0.3f, 0.4f, 0.3f, 0.2f},
        {0.2f, 0.25f, 0.3f, 0.25f, 0.2f}, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
    };
    ASSERT_EQ(interp.W(), 5);
    ASSERT_EQ(interp.H(), 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            EXPECT_FLOAT_EQ(interp.Sensitivity(i, j), expected[i][j]) << i << ", " << j;
            EXPECT_FLOAT_EQ(interp.ResponseTime(i, j), 0.5f * expected[i][j]) << i << ", " << j;
        }

    // The smallest interpolated map (2 × 2 grid, 3 × 3 cells): only corners and halfway cells.
    GridRun small(2, 2, 1);
    small.Hit(0, 0, 0, 0.4);
    CDense s = Builder(1);
    ASSERT_TRUE(s.BuildMaps(small.raw, 2, 2, 1, 1, 0, 1));
    const float expectedSmall[3][3] = {{0.4f, 0.3f, 0.2f}, {0.3f, 0.25f, 0.2f}, {0.2f, 0.2f, 0.2f}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(s.Sensitivity(i, j), expectedSmall[i][j]) << i << ", " << j;
}

// A dynamic run over 3 × 2 positions whose 2 × 2 blocks average 0.4 and 0.8 while the single
// flashes range from 0.1 to 1.
GridRun StretchRun() {
    GridRun run(3, 2, 1);
    const float values[2][3] = {{0.1f, 0.6f, 1.0f}, {0.3f, 0.6f, 1.0f}};
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) run.raw.fsensit[run.Slot(0, r, k)] = values[r][k];
    run.raw.fnormused = 0.2f;
    run.raw.fnormref = 0.0f;
    return run;
}

TEST(DenseStretch, SensitivityStretchedToTheFlashRange) {
    GridRun run = StretchRun();
    CDense d = Builder(0);
    ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 1, 1, 1, 1));
    EXPECT_FLOAT_EQ(run.raw.fvalmax, 1.0f);
    EXPECT_FLOAT_EQ(run.raw.fvalmin, 0.1f);
    EXPECT_NEAR(d.Sensitivity(0, 0), 0.1f, 1e-6);
    EXPECT_NEAR(d.Sensitivity(0, 1), 1.0f, 1e-6);
    EXPECT_NEAR(run.raw.fnormused, 0.2f * 2.25f, 1e-6);

    // Without integration there is nothing to stretch.
    GridRun flat = StretchRun();
    CDense f = Builder(0);
    ASSERT_TRUE(f.BuildMaps(flat.raw, 3, 2, 0, 1, 1, 1));
    EXPECT_FLOAT_EQ(f.Sensitivity(0, 0), 0.1f);
    EXPECT_EQ(flat.raw.fnormused, 0.2f);
}

TEST(DenseStretch, NormalisationScaledOncePerEvaluation) {
    GridRun run = StretchRun();
    CDense d = Builder(0);
    ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 1, 1, 1, 1));
    const float once = run.raw.fnormused;
    EXPECT_NEAR(once, 0.45f, 1e-6);

    // The build after a save follows no evaluation: the shown value must not grow.
    ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 1, 1, 1, 1));
    EXPECT_EQ(run.raw.fnormused, once);

    // A new evaluation writes its own value, which is scaled again.
    run.raw.fnormused = 0.2f;
    ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 1, 1, 1, 1));
    EXPECT_EQ(run.raw.fnormused, once);

    // An evaluation with another normalisation that happens to give the last shown value.
    run.raw.fnormref = 0.45f;
    run.raw.fnormused = once;
    ASSERT_TRUE(d.BuildMaps(run.raw, 3, 2, 1, 1, 1, 1));
    EXPECT_NEAR(run.raw.fnormused, once * 2.25f, 1e-5);
}

TEST(DenseValues, DynamicResponseTimesFromRampsOrPromptCells) {
    // Two scans of a 2 × 2 grid; the ramp of (0, 1) in scan 0 answered 1.0 s after its start.
    GridRun run(2, 2, 2);
    run.Hit(0, 0, 1, 1.0);
    run.raw.dcentredly = 0.6;
    run.raw.drtref = 0.4;
    run.raw.fpromptrt[1] = 0.4f;  // cell (0, 1)
    run.raw.bpromptrt = 1;

    // Ramp times: 1.0 − 0.6 = 0.4 s = drtref in one of two scans.
    CDense ramp = Builder(0);
    ASSERT_TRUE(ramp.BuildMaps(run.raw, 2, 2, 0, 2, 1, 0));
    EXPECT_FLOAT_EQ(ramp.ResponseTime(0, 1), 0.25f);
    EXPECT_EQ(ramp.ResponseTime(0, 0), 0.0f);

    // Prompt times: both scans contribute the cell's time, hit or not.
    CDense prompt = Builder(0);
    ASSERT_TRUE(prompt.BuildMaps(run.raw, 2, 2, 0, 2, 1, 1));
    EXPECT_FLOAT_EQ(prompt.ResponseTime(0, 1), 0.5f);  // 2^(−0.4 / 0.4) in both scans
    EXPECT_EQ(prompt.ResponseTime(1, 1), 0.0f);        // no prompt time in that cell

    // Without a positive reference no time can be encoded.
    run.raw.drtref = -0.3;
    ASSERT_TRUE(prompt.BuildMaps(run.raw, 2, 2, 0, 2, 1, 1));
    ExpectUnitMaps(prompt);
    EXPECT_EQ(prompt.ResponseTime(0, 1), 0.0f);
}

TEST(DenseHostile, GridsThatCannotBeBuilt) {
    struct Case {
        int nx, ny;
    };
    for (const Case c : {Case{1, 6}, Case{10, 1}, Case{0, 0}, Case{-3, 6}, Case{11, 6}, Case{INT32_MAX, INT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.nx << " × " << c.ny);
        GridRun run(10, 6, 1);
        CDense d = Builder(1);
        EXPECT_FALSE(d.BuildMaps(run.raw, c.nx, c.ny, 1, 1, 0, 1));
        EXPECT_EQ(d.W(), 0);
        EXPECT_EQ(d.H(), 0);
        EXPECT_TRUE(d.fsensmap.empty());
        EXPECT_TRUE(d.corners.empty());
    }
    // A record without any slot (nothing run, or N = 0 in a file).
    CRawdata empty;
    CDense d = Builder(0);
    EXPECT_FALSE(d.BuildMaps(empty, 10, 6, 1, 1, 1, 1));
    EXPECT_EQ(empty.fvalmax, 0.0f);
    EXPECT_EQ(empty.fvalmin, 0.0f);
}

TEST(DenseHostile, IncompleteAndDamagedRecordsBuildInsideTheirArrays) {
    struct Case {
        const char* what;
        int integr, scans, idynmode;
        void (*damage)(CRawdata&);
    };
    const Case cases[] = {
        {"integration beyond the grid", 99, 2, 0, [](CRawdata&) {}},
        {"negative integration", -1, 2, 0, [](CRawdata&) {}},
        {"no scans", 1, 0, 0, [](CRawdata&) {}},
        {"more scans than recorded", 1, 7, 1, [](CRawdata&) {}},
        {"interrupted run", 1, 2, 0, [](CRawdata& r) { r.nflashes = 30; }},
        {"slots out of range",
         1, 2, 1,
         [](CRawdata& r) {
             r.gridslot[3] = -1;
             r.gridslot[4] = r.nslots;
             r.gridslot[5] = INT32_MIN;
             r.gridslot[62] = INT32_MAX;
         }},
        {"counts beyond the arrays", 1, 2, 1, [](CRawdata& r) { r.nflashes = 1 << 30; }},
        {"no sensitivities loaded", 1, 2, 1, [](CRawdata& r) { r.fsensit.clear(); r.fpromptrt.clear(); }},
        {"prompt cells missing", 0, 2, 1, [](CRawdata& r) { r.bpromptrt = 1; r.fpromptrt.resize(3); }},
        {"no average time", 0, 2, 0, [](CRawdata& r) { r.davgrt = 0; }},
        {"negative average time", 0, 2, 0, [](CRawdata& r) { r.davgrt = -0.4; }},
        {"damaged values",
         1, 2, 1,
         [](CRawdata& r) {
             r.fsensit[0] = std::numeric_limits<float>::quiet_NaN();
             r.fsensit[1] = 7.0f;
             r.fsensit[2] = -3.0f;
             r.flashes[3].drt = std::numeric_limits<double>::infinity();
             r.flashes[6].icx = INT32_MAX;
         }},
    };
    for (const Case& c : cases) {
        for (int interopt : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", interpolation " << interopt);
            GridRun run(10, 6, 2);
            for (int s = 0; s < 2; ++s)
                for (int r = 0; r < 6; ++r)
                    for (int k = 0; k < 10; ++k)
                        if ((r + k + s) % 3) {
                            run.Hit(s, r, k, 0.3 + 0.01 * k);
                            run.raw.fsensit[run.Slot(s, r, k)] = 0.1f * (k % 10);
                        }
            c.damage(run.raw);
            CDense d = Builder(interopt);
            ASSERT_TRUE(d.BuildMaps(run.raw, 10, 6, c.integr, c.scans, c.idynmode, 1));
            EXPECT_GE(d.nintegr, 0);
            EXPECT_LE(d.nintegr, 5);
            EXPECT_EQ(d.corners.size(), static_cast<size_t>(d.ncorncols) * d.ncornrows);
            ExpectUnitMaps(d);
            EXPECT_TRUE(std::isfinite(run.raw.fnormused));
            EXPECT_LE(run.raw.fvalmin, run.raw.fvalmax);
        }
    }
}

TEST(DenseHostile, MissingPositionsKeepTheCornerGrid) {
    GridRun full(10, 6, 2);
    CDense reference = Builder(0);
    ASSERT_TRUE(reference.BuildMaps(full.raw, 10, 6, 0, 2, 0, 1));

    // Position (2, 3) never shown in scan 0: its cell centre comes from scan 1.
    GridRun partial(10, 6, 2);
    partial.raw.gridslot[partial.Slot(0, 2, 3)] = -1;
    // Position (4, 7) never shown at all: its column and row give it.
    partial.raw.gridslot[partial.Slot(0, 4, 7)] = -1;
    partial.raw.gridslot[partial.Slot(1, 4, 7)] = -1;
    CDense d = Builder(0);
    ASSERT_TRUE(d.BuildMaps(partial.raw, 10, 6, 0, 2, 0, 1));
    EXPECT_EQ(d.corners, reference.corners);

    // Nothing shown at all: an even division of the screen, the cells in their order.
    GridRun none(10, 6, 1);
    none.raw.nflashes = 0;
    CDense e = Builder(0);
    ASSERT_TRUE(e.BuildMaps(none.raw, 10, 6, 0, 1, 0, 1));
    for (int i = 0; i < e.H(); ++i)
        for (int j = 0; j < e.W(); ++j) {
            EXPECT_LT(e.Corner(i, j).x, e.Corner(i, j + 1).x);
            EXPECT_LT(e.Corner(i, j).y, e.Corner(i + 1, j).y);
        }
    for (float v : e.fsensmap) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(none.raw.fvalmax, 0.0f);
    EXPECT_EQ(none.raw.fvalmin, 0.0f);
}

// A flash the screen did not show as asked (left marked at the end of its repeats) is not a
// miss: the position's value comes from its other scans, as if that scan had not been.
TEST(DenseValues, FlashNotShownAsAskedIsLeftOut) {
    GridRun run(3, 3, 2);
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) run.Hit(s, r, k, 0.4);
    CDense all = Builder(0);
    ASSERT_TRUE(all.BuildMaps(run.raw, 3, 3, 0, 2, 0, 1));

    GridRun marked = run;
    marked.raw.flashes[marked.Slot(1, 1, 1)].ihit = 0;  // no answer was scored for it
    marked.raw.flashes[marked.Slot(1, 1, 1)].drt = 0;
    marked.raw.frames.present = true;
    marked.raw.frames.entries.assign(marked.raw.flashes.size(), FrameSlot{});
    marked.raw.frames.entries[marked.Slot(1, 1, 1)].verdict = FrameVerdict::Long;
    CDense left = Builder(0);
    ASSERT_TRUE(left.BuildMaps(marked.raw, 3, 3, 0, 2, 0, 1));
    EXPECT_EQ(left.fsensmap, all.fsensmap);
    EXPECT_EQ(left.frtmap, all.frtmap);

    // Unmarked, the same record reads as a miss there.
    marked.raw.frames.present = false;
    CDense missed = Builder(0);
    ASSERT_TRUE(missed.BuildMaps(marked.raw, 3, 3, 0, 2, 0, 1));
    EXPECT_NE(missed.fsensmap, all.fsensmap);
}

}  // namespace
}  // namespace bv
