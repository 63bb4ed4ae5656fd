// Tests of the flash grid: columns from the screen aspect, pitch and offsets, the per-scan
// randomisation inside the cells and its draw order, the three arrangements, the preparation of
// a run with its refusals, and the run-time estimate behind AutoGrid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "document/Document.h"
#include "params/Param.h"
#include "platform/Clock.h"
#include "testrun/Flash.h"
#include "testrun/FlashGrid.h"
#include "testrun/Recording.h"
#include "util/MsvcRandom.h"

namespace bv {
namespace {

// A 1920 × 1080 screen with its corner at the origin, shared by the layout, preparation and
// AutoGrid tests below.
constexpr ScreenRect kFullHd{0, 0, 1920, 1080};

// Replays the generator from `seed`, throws away `skip` values and returns the next one, so a test
// can predict where another generator built from the same seed should stand after a known number
// of draws.
int ValueAfter(uint32_t seed, int skip) {
    MsvcRandom r(seed);
    for (int i = 0; i < skip; ++i) r.Next();
    return r.Next();
}

// 17 × 10 cells on 1920 × 1080 with a flash of 0.01 of the height: half arm 5, pitch 107.
GridLayout FullHdLayout() {
    // The optional is dereferenced unchecked: these are the inputs of the first
    // PitchOffsetsAndCentre case, which asserts that they give a layout.
    return *ComputeLayout(1920, 1080, 17, 10, 0.01f, 1.0f);
}

// A position at a chosen offset from the grid centre, with plain and randomised coordinates equal,
// so the arrangement tests can feed in points at known distances besides the real cells.
FlashPosition Probe(const GridLayout& g, int32_t dx, int32_t dy) {
    FlashPosition p;
    p.x = p.randX = g.cx + dx;
    p.y = p.randY = g.cy + dy;
    return p;
}

double Radius(const GridLayout& g, const FlashPosition& p) {
    return std::hypot(p.x - g.cx, p.y - g.cy);
}

// ---------------------------------------------------------------------------------------------

TEST(GridGeometry, ColumnsFollowTheScreenAspect) {
    struct Case {
        ScreenRect screen;
        int32_t rows, cols;
    };
    // The expected columns are rows · width / height cut down to an integer: 10 · 1920 / 1080 =
    // 17.8 gives 17, 10 · 1080 / 1920 = 5.6 gives 5, and 2 · 1280 / 1024 = 2.5 gives 2. Width
    // comes from the left and right edges, so a screen left of the origin counts the same. A
    // screen of no height, zero rows, or a row count whose product cannot be held all give 0.
    for (const Case& c : {Case{kFullHd, 10, 17}, Case{{0, 0, 1080, 1920}, 10, 5},
                          Case{{0, 0, 1280, 1024}, 2, 2}, Case{{-1920, 0, 0, 1080}, 20, 35},
                          Case{{0, 0, 1920, 0}, 10, 0}, Case{{0, 0, 1920, 1080}, 0, 0},
                          Case{{0, 0, 1920, 1}, std::numeric_limits<int32_t>::max(), 0}}) {
        EXPECT_EQ(ColumnsForRows(c.screen, c.rows), c.cols) << c.screen.right << "x" << c.screen.bottom;
    }
}

TEST(GridGeometry, PitchOffsetsAndCentre) {
    struct Case {
        int32_t w, h, cols, rows;
        float size, factor;
        int32_t pitch, xoff, yoff, cx, cy;
        float rmax;
    };
    // First case traced: half arm trunc(0.01 · 1080 / 2) = 5; rows give (1080 − 2·5)/10 = 107 and
    // columns (1920 − 10)/17 = 112, so the pitch is 107; xoff (1920 − 17·107)/2 = 50; yoff (1080 −
    // 10·107)/2 = 5. In the portrait case the half arm is 19 and (1920 − 38)/10 gives 188.
    const Case cases[] = {
        {1920, 1080, 17, 10, 0.01f, 1.0f, 107, 50, 5, 960, 540, 1055.6159f},
        // enlarged at the periphery (fcrpera 3): half arm 16 leaves less room
        {1920, 1080, 17, 10, 0.01f, 3.0f, 104, 76, 20, 960, 540, 1025.6003f},
        // portrait: the columns decide
        {1080, 1920, 5, 10, 0.02f, 1.0f, 188, 70, 20, 540, 960, 1050.9519f},
        // odd sizes: integer halves truncate
        {1365, 767, 13, 7, 0.001f, 1.0f, 105, 0, 16, 682, 383, 774.4760f},
    };
    for (const Case& c : cases) {
        const std::optional<GridLayout> g = ComputeLayout(c.w, c.h, c.cols, c.rows, c.size, c.factor);
        ASSERT_TRUE(g.has_value()) << c.w << "x" << c.h;
        EXPECT_EQ(g->pitch, c.pitch);
        EXPECT_EQ(g->xoff, c.xoff);
        EXPECT_EQ(g->yoff, c.yoff);
        EXPECT_EQ(g->cx, c.cx);
        EXPECT_EQ(g->cy, c.cy);
        EXPECT_NEAR(g->rmax, c.rmax, 1e-3);
    }
}

TEST(GridGeometry, PeripheryFactorOnlyForSizeEnhancement) {
    // Only modes 1, 2, 5 and 6 take the periphery factor; every other mode, including the
    // out-of-range 7 and −1, gets 1.
    for (int32_t mode : {1, 2, 5, 6}) EXPECT_EQ(PeripherySizeFactor(mode, 3.0f), 3.0f) << mode;
    for (int32_t mode : {0, 3, 4, 7, -1}) EXPECT_EQ(PeripherySizeFactor(mode, 3.0f), 1.0f) << mode;
}

TEST(GridGeometry, NoLayoutWithoutRoomOrWithAbsurdInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ComputeLayout(1920, 1080, 17, 10, 1.0f, 1.0f));   // the flash fills the height
    EXPECT_FALSE(ComputeLayout(1920, 1080, 17, 10, 0.1f, 1e30f));  // overflowing factor
    EXPECT_FALSE(ComputeLayout(1920, 1080, 2000, 10, 0.01f, 1.0f)); // cells under one pixel
    EXPECT_FALSE(ComputeLayout(1920, 1080, 0, 10, 0.01f, 1.0f));
    EXPECT_FALSE(ComputeLayout(0, 1080, 17, 10, 0.01f, 1.0f));
    // NaN compares false with everything, so a plain range check on the size would not catch it;
    // the layout has to refuse it.
    EXPECT_FALSE(ComputeLayout(1920, 1080, 17, 10, nan, 1.0f));
    EXPECT_FALSE(ComputeLayout(1920, 1080, 17, 10, -0.5f, 1.0f));
}

TEST(GridCells, EveryScanRepeatsTheCellsOfScanZero) {
    const GridLayout g = FullHdLayout();
    const std::vector<FlashPosition> cells = BuildCells(g, 2);
    // 17 × 10 cells for each of the 2 scans, stored scan by scan and row by row within a scan.
    ASSERT_EQ(cells.size(), 340u);
    const FlashPosition& p = cells[2 * 17 + 3];  // row 2, column 3
    // The cell's top-left corner is column · pitch + xoff, here 3 · 107 + 50 = 371; its centre
    // lies pitch/2 = 53 further in.
    EXPECT_EQ(p.x, 3 * 107 + 50);
    EXPECT_EQ(p.y, 2 * 107 + 5);
    EXPECT_EQ(p.cellX, p.x + 53);
    EXPECT_EQ(p.cellY, p.y + 53);
    for (size_t i = 0; i < 170; ++i) EXPECT_EQ(cells[i + 170], cells[i]);
}

// ---------------------------------------------------------------------------------------------

TEST(GridRandomisation, ZeroSpreadPutsEveryFlashAtItsCellCentre) {
    const GridLayout g = FullHdLayout();
    std::vector<FlashPosition> pos = BuildCells(g, 3);
    MsvcRandom random(5);
    // With all three spreads at zero the generator is still drawn from, but every offset it yields
    // is zero.
    RandomisePositions(pos, g.perScan(), g.pitch, Spread{0, 0, 0}, random);
    for (const FlashPosition& p : pos) {
        EXPECT_EQ(p.x, p.cellX);
        EXPECT_EQ(p.y, p.cellY);
        EXPECT_EQ(p.randX, p.x);
        EXPECT_EQ(p.randY, p.y);
    }
}

TEST(GridRandomisation, EveryFlashStaysInsideItsCell) {
    const GridLayout g = FullHdLayout();
    const Spread spreads[] = {{0.2, 0.6, 0.2}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0.5, 0.9, 0.5}};
    for (const Spread& s : spreads) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            std::vector<FlashPosition> pos = BuildCells(g, 2);
            MsvcRandom random(seed);
            RandomisePositions(pos, g.perScan(), g.pitch, s, random);
            for (const FlashPosition& p : pos) {
                const int32_t left = p.cellX - g.pitch / 2, top = p.cellY - g.pitch / 2;
                // ASSERT ends the whole test at the first flash outside its cell, so one failure
                // does not flood the log with 340 × 50 messages.
                ASSERT_TRUE(p.x >= left && p.x <= left + g.pitch && p.y >= top && p.y <= top + g.pitch)
                    << "spread " << s.dvari << "/" << s.dvarf << "/" << s.dvaro << " seed " << seed;
            }
        }
    }
}

TEST(GridRandomisation, FullBaseOffsetIsSharedByEveryFlashOfAScan) {
    // dvaro = 1 with no per-flash spread: the whole scan moves by one offset in 0 … pitch.
    const GridLayout g = FullHdLayout();
    std::vector<FlashPosition> pos = BuildCells(g, 3);
    MsvcRandom random(2024);
    RandomisePositions(pos, g.perScan(), g.pitch, Spread{0, 0, 1}, random);
    std::set<std::pair<int32_t, int32_t>> first, later;
    for (size_t i = 0; i < pos.size(); ++i) {
        // Each flash's offset from its cell's top-left corner; with no per-flash spread, this is
        // only the base offset.
        const auto off = std::pair{pos[i].x - (pos[i].cellX - g.pitch / 2), pos[i].y - (pos[i].cellY - g.pitch / 2)};
        (i < 170 ? first : later).insert(off);
        EXPECT_TRUE(off.first >= 0 && off.first <= g.pitch && off.second >= 0 && off.second <= g.pitch);
    }
    // One base for all 170 flashes of scan 0 and a single other base for scans 1 and 2 together,
    // matching the two base draws the draw-order test follows.
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(later.size(), 1u);
}

TEST(GridRandomisation, DrawsBaseThenXAndYPerFlashScanZeroFirst) {
    // dvaro = 0 and a full spread make the base offsets 0 and each offset r · pitch / 32767,
    // exact in integers, so the test can follow the stream draw by draw.
    const GridLayout g = FullHdLayout();
    for (int32_t nscans : {1, 3}) {
        std::vector<FlashPosition> pos = BuildCells(g, nscans);
        const uint32_t seed = 777;
        MsvcRandom random(seed);
        RandomisePositions(pos, g.perScan(), g.pitch, Spread{1, 1, 0}, random);

        MsvcRandom stream(seed);
        // Rounds down: a draw of 16384 gives 16384 · 107 / 32767 = 53.
        auto offset = [&] { return stream.Next() * g.pitch / 32767; };
        std::vector<FlashPosition> expected = BuildCells(g, nscans);
        for (size_t i = 0; i < expected.size(); ++i) {
            // The stream order is two base draws, then x and y per flash; the base pair is drawn
            // at the first flash of scan 0 and at the first flash of scan 1.
            if (i == 0 || i == 170) {  // the base draws of scan 0 and of the later scans
                stream.Next();
                stream.Next();
            }
            expected[i].x += offset();
            expected[i].y += offset();
        }
        // With one scan, the generator has still taken 2 + 2 · 170 + 2 draws, so the later-scan
        // base pair must be skipped here too.
        if (nscans == 1) {  // the later-scan base is drawn even without a later scan
            stream.Next();
            stream.Next();
        }
        for (size_t i = 0; i < pos.size(); ++i) {
            ASSERT_EQ(pos[i].x, expected[i].x) << "position " << i << " of " << nscans << " scans";
            ASSERT_EQ(pos[i].y, expected[i].y) << "position " << i << " of " << nscans << " scans";
        }
        // The next values of both generators must agree, so randomising takes no draws beyond the
        // ones replayed.
        EXPECT_EQ(random.Next(), stream.Next()) << nscans << " scans";
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GridArrangement, EqualDistributionKeepsPositions) {
    const GridLayout g = FullHdLayout();
    std::vector<FlashPosition> pos = BuildCells(g, 1);
    MsvcRandom random(3);
    RandomisePositions(pos, g.perScan(), g.pitch, Spread{0.2, 0.6, 0.2}, random);
    const std::vector<FlashPosition> before = pos;
    const auto r = ArrangePositions(pos, g.perScan(), g, kEqualDistribution, 20.0f, 20.0f);
    ASSERT_TRUE(r);
    EXPECT_EQ(pos, before);
    // Pixels per unit are the screen diagonal in pixels over the screen size: 2202.9 / 20 ≈ 110.1.
    EXPECT_NEAR(r->ppu, std::hypot(1920.0, 1080.0) / 20.0, 1e-3);
    EXPECT_EQ(r->shrink, 1.0f);
}

TEST(GridArrangement, HighResolutionContractsTheCentre) {
    const GridLayout g = FullHdLayout();
    // Sigma is pitch · rows / 4 = 267.5 px; the factor below is 0.25 at the centre and tends to 1
    // far out, so the centre is contracted and the edges barely move.
    const double sigma2 = std::pow(107.0 * 10 / 4, 2);
    const std::pair<int32_t, int32_t> offsets[] = {{0, 0}, {40, 0}, {267, 0}, {-300, 200}, {0, -500}, {900, 0}};
    std::vector<FlashPosition> pos = BuildCells(g, 1);
    for (auto [dx, dy] : offsets) pos.push_back(Probe(g, dx, dy));
    ASSERT_TRUE(ArrangePositions(pos, g.perScan(), g, kHighResolution, 20.0f, 20.0f));
    for (size_t i = 0; i < std::size(offsets); ++i) {
        const auto [dx, dy] = offsets[i];
        const double f = 1.0 - 0.75 * std::exp(-(dx * dx + dy * dy) / sigma2);
        const FlashPosition& p = pos[170 + i];
        EXPECT_NEAR(p.x, g.cx + f * dx, 1.0) << dx << "," << dy;
        EXPECT_NEAR(p.y, g.cy + f * dy, 1.0) << dx << "," << dy;
    }
    EXPECT_EQ(pos[170].x, g.cx);  // the centre stays
    EXPECT_EQ(pos[170].y, g.cy);
    // At 40 px the factor is 1 − 0.75 · exp(−1600 / 71556) ≈ 0.267, so the probe lands about 10.7
    // px from the centre.
    EXPECT_NEAR(pos[171].x - g.cx, 10.66, 1.0);  // 40 px out: close to a quarter of the distance
}

TEST(GridArrangement, SphericalCorrectionKeepsCentreAndAxisExtent) {
    const GridLayout g = FullHdLayout();
    // The last cell's outer corner lies 908 px right of and 534 px below the centre; the larger
    // of the two is the extent the correction keeps.
    const int32_t m = 908;
    std::vector<FlashPosition> pos = BuildCells(g, 1);
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{m, 0}, std::pair{300, 200},
                          std::pair{-300, -200}, std::pair{m, 534}}) {
        pos.push_back(Probe(g, dx, dy));
    }
    const auto r = ArrangePositions(pos, g.perScan(), g, kSphericalCorrection, 20.0f, 20.0f);
    ASSERT_TRUE(r);
    // The head distance in pixels: 110.1 px per unit times a head distance of 20 gives about 2203
    // px.
    const double d = std::hypot(1920.0, 1080.0) / 20.0 * 20.0;
    // With m / d ≈ 0.412 and tan ≈ 0.437 the shrink is about 908 / 963 ≈ 0.943, which keeps the
    // probe at extent m on the axis exactly where it was.
    EXPECT_NEAR(r->shrink, m / (d * std::tan(m / d)), 1e-5);
    EXPECT_LT(r->shrink, 1.0f);

    EXPECT_EQ(pos[170].x, g.cx);
    EXPECT_EQ(pos[170].y, g.cy);
    EXPECT_NEAR(pos[171].x, g.cx + m, 1.0);
    EXPECT_EQ(pos[171].y, g.cy);
    // Points inside the kept extent move inward by more than 10 px from their 360.6 px radius.
    EXPECT_LT(Radius(g, pos[172]), std::hypot(300, 200) - 10);
    EXPECT_LT(Radius(g, pos[173]), std::hypot(300, 200) - 10);
    // The diagonal corner lies beyond the kept extent and is pushed outward, here past the
    // bottom of the screen: it is kept on the last row of pixels.
    EXPECT_GT(pos[174].x, g.cx + m);
    EXPECT_LT(pos[174].x, 1920);
    // The vertical coordinate is held at the last pixel row, 1079, and not left below the screen.
    EXPECT_EQ(pos[174].y, 1079);
}

TEST(GridArrangement, SphericalCorrectionRefusesAHeadTooCloseForTheScreen) {
    const GridLayout g = FullHdLayout();
    // Head distance 1 on a screen of size 100: the grid's extent lies far beyond 90°.
    std::vector<FlashPosition> pos = BuildCells(g, 1);
    // Screen size comes first and head distance second, as in every arrangement call here.
    EXPECT_FALSE(ArrangePositions(pos, g.perScan(), g, kSphericalCorrection, 100.0f, 1.0f));
    // 5.6 on 20: the kept extent is inside 90°, the grid's corners are not.
    const std::vector<FlashPosition> before = pos;
    EXPECT_FALSE(ArrangePositions(pos, g.perScan(), g, kSphericalCorrection, 20.0f, 5.6f));
    EXPECT_EQ(pos, before) << "positions moved before the refusal";
    // A head distance of 0 and a screen size of 0 are refused too, the latter even for the
    // arrangement that moves nothing.
    EXPECT_FALSE(ArrangePositions(pos, g.perScan(), g, kSphericalCorrection, 20.0f, 0.0f));
    EXPECT_FALSE(ArrangePositions(pos, g.perScan(), g, kEqualDistribution, 0.0f, 20.0f));
}

// ---------------------------------------------------------------------------------------------

class GridPrepare : public testing::Test {
protected:
    // A 17 × 10 grid with 2 scans; fpixpcm and fshrink start at 7.5 so a test can tell whether
    // preparation wrote them.
    void SetUp() override {
        run.nflashy = 10;
        run.nflashx = 17;
        run.nscan = 2;
        run.integr = 15;
        run.idynmode = 0;
        run.fdynjump = 0.25f;
        param.idynmode = 0;
        param.fpixpcm = 7.5f;  // must be overwritten only by a prepared run
        param.fshrink = 7.5f;
    }
    // Sets the record up against a virtual clock, then prepares; the return value is the number of
    // entries in the run, 0 when it is refused.
    int32_t SetUpAndPrepare(uint32_t seed = 99) {
        CParam app;
        VirtualClock clock;
        SetUpRecord(raw, run, param, app, kFullHd, clock);
        return flash.PrepareRun(run, param, raw, kFullHd, seed);
    }

    // Shared by the two helpers: preparation may rewrite the run and the parameters (integr goes
    // from 15 to 9) and fills the record.
    RunCopy run;
    CParam param;
    CRawdata raw;
    CFlash flash;
};

TEST_F(GridPrepare, StaticRunPresentsEveryPositionOfEveryScan) {
    ASSERT_EQ(SetUpAndPrepare(), 340);
    EXPECT_EQ(flash.refusal(), RunRefusal::None);
    EXPECT_EQ(flash.layout().pitch, 107);
    EXPECT_EQ(run.integr, 9);
    EXPECT_EQ(flash.flashSize, param.crssdf);
    EXPECT_EQ(param.fpixpcm, flash.ppu());
    EXPECT_NEAR(param.fpixpcm, std::hypot(1920.0, 1080.0) / 20.0, 1e-3);
    EXPECT_EQ(param.fshrink, 1.0f);

    std::vector<int> shown(340, 0);
    for (int i = 0; i < 340; ++i) {
        // PeekEntry shows the index NextFlash is about to hand out, so each presented position can
        // be matched to its slot in positions().
        const std::optional<int32_t> entry = flash.PeekEntry();
        const std::optional<FlashPosition> p = flash.NextFlash();
        ASSERT_TRUE(entry && p);
        ASSERT_TRUE(*entry >= 0 && *entry < 340);
        EXPECT_EQ(*p, flash.positions()[static_cast<size_t>(*entry)]);
        ++shown[static_cast<size_t>(*entry)];
        // Entries come in scan blocks: the first 170 presentations all belong to scan 0.
        EXPECT_EQ(*entry / 170, i / 170) << "entry of another scan";
    }
    EXPECT_FALSE(flash.NextFlash());
    // Each of the 340 slots was shown exactly once, none twice and none skipped.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 1), 340);
}

TEST_F(GridPrepare, SameSeedSameFlashesAtTheSamePlaces) {
    ASSERT_GT(SetUpAndPrepare(4711), 0);
    CFlash again;
    RunCopy run2 = run;
    CParam param2 = param;
    ASSERT_GT(again.PrepareRun(run2, param2, raw, kFullHd, 4711), 0);
    // The same seed gives the same positions and the same entry order; a seed one higher gives
    // other positions.
    EXPECT_EQ(again.positions(), flash.positions());
    EXPECT_EQ(again.sequence().entries(), flash.sequence().entries());
    ASSERT_GT(again.PrepareRun(run2, param2, raw, kFullHd, 4712), 0);
    EXPECT_NE(again.positions(), flash.positions());
    // The whole preparation took positions, then one draw per entry: the run's later draws
    // continue from there.
    ASSERT_GT(SetUpAndPrepare(4711), 0);
    // Randomising two scans takes (2 + 2 · 170) + (2 + 2 · 170) = 684 draws and the sequence one
    // per entry, 340 more, so the run continues after draw 1024.
    EXPECT_EQ(flash.random.Next(), ValueAfter(4711, (2 + 2 * 170) + (2 + 2 * 170) + 340));
}

TEST_F(GridPrepare, DynamicRunAddsPromptsAndTheRamp) {
    run.idynmode = param.idynmode = 1;
    // Prompts are 0.25 of 170 positions = 42.5, taken as 43, per scan: (170 + 43) · 2 = 426
    // entries.
    ASSERT_EQ(SetUpAndPrepare(), (170 + 43) * 2);
    EXPECT_EQ(run.njump, 43);
    EXPECT_EQ(flash.nprompt(), 43);
    int prompts = 0;
    while (std::optional<int32_t> e = flash.PeekEntry()) {
        const std::optional<FlashPosition> p = flash.NextFlash();
        ASSERT_TRUE(p);
        // Prompt entries are negative; their bitwise complement is the position they reuse, so −1
        // means position 0.
        if (*e < 0) {
            ++prompts;
            EXPECT_EQ(*p, flash.positions()[static_cast<size_t>(~*e)]);
        }
    }
    // 43 prompts in each of the 2 scans.
    EXPECT_EQ(prompts, 86);
    // lfldytime 1200 in steps of idynupd 50; sizes 0.002 … 0.2; brightness from 0.2.
    EXPECT_EQ(flash.ramp().steps, 24);
    EXPECT_EQ(raw.irampstep, 50);
    EXPECT_EQ(raw.irampms, 1200);
    // The size grows from 0.002 to 0.2, a factor of 100 spread over 24 steps, so each step
    // multiplies it by the 24th root of 100; brightness climbs the 0.8 from 0.2 to 1 over 23
    // intervals.
    EXPECT_NEAR(raw.frampgrow, std::pow(100.0, 1.0 / 24), 1e-6);
    EXPECT_NEAR(raw.frampbright, 0.8 / 23, 1e-7);
}

// Holds up to the limit run: 1000 ms at the centre, and an enhancement whose outermost flash
// stays within it (the refusal looks at the positions of this run, not at a bound).
TEST_F(GridPrepare, HoldsWithinTheLimitAreAccepted) {
    struct Case {
        int32_t lfltime, icrsperi;
        float fcrpera;
    };
    for (const Case& c : {Case{1000, 0, 3.0f}, Case{300, 3, 3.0f}, Case{500, 1, 3.0f}}) {
        RunCopy r = run;
        CParam p = param;
        p.lfltime = c.lfltime;
        p.icrsperi = c.icrsperi;
        p.fcrpera = c.fcrpera;
        CRawdata record;
        CFlash engine;
        EXPECT_GT(engine.PrepareRun(r, p, record, kFullHd, 1), 0) << c.lfltime << " " << c.icrsperi;
        double longest = 0;
        // The longest hold is taken over the positions this preparation made, so it depends on
        // where the outer flashes actually fall.
        for (const FlashPosition& at : engine.positions()) {
            longest = std::max(longest, StaticHoldMs(p.lfltime, p.icrsperi, p.fcrpera, at.x - engine.layout().cx,
                                                     at.y - engine.layout().cy, engine.layout().rmax));
        }
        EXPECT_LE(longest, 1000.0);
        if (c.icrsperi == 3) {
            // With a base of 300 ms, an outer hold above 600 ms shows that the enhancement
            // lengthened it.
            EXPECT_GT(longest, 600.0) << "the outer flashes are held longer";
        }
    }
}

TEST_F(GridPrepare, AbsurdSettingsAreRefusedWithoutTouchingTheDocument) {
    struct Case {
        const char* name;
        void (*spoil)(RunCopy&, CParam&);
        RunRefusal why;
    };
    const Case cases[] = {
        {"no columns", [](RunCopy& r, CParam&) { r.nflashx = 0; }, RunRefusal::NoPositions},
        {"no scans", [](RunCopy& r, CParam&) { r.nscan = 0; }, RunRefusal::NoPositions},
        {"too many slots", [](RunCopy& r, CParam&) { r.nflashy = 200; r.nflashx = 356; }, RunRefusal::TooManySlots},
        {"prompts beyond grid", [](RunCopy& r, CParam&) { r.idynmode = 1; r.njump = 171; }, RunRefusal::PromptsBeyondGrid},
        {"negative prompts", [](RunCopy& r, CParam&) { r.idynmode = 1; r.njump = -1; }, RunRefusal::PromptsBeyondGrid},
        {"spread above 1", [](RunCopy&, CParam& p) { p.dvarf = 1.5; }, RunRefusal::BadSpread},
        {"spread NaN", [](RunCopy&, CParam& p) { p.dvaro = std::nan(""); }, RunRefusal::BadSpread},
        {"flash too large", [](RunCopy&, CParam& p) { p.crssdf = 1.0f; }, RunRefusal::FlashTooLarge},
        {"screen size 0", [](RunCopy&, CParam& p) { p.fscreen = 0.0f; }, RunRefusal::BadScreenSize},
        {"head too close", [](RunCopy&, CParam& p) { p.isphere = 2; p.fscreen = 100; p.fdisthead = 1; }, RunRefusal::SphericalUndefined},
        {"one ramp step", [](RunCopy& r, CParam& p) { r.idynmode = 1; r.njump = 10; p.lfldytime = 60; p.idynupd = 50; }, RunRefusal::BadRamp},
        {"no update period", [](RunCopy& r, CParam& p) { r.idynmode = 1; r.njump = 10; p.idynupd = 0; }, RunRefusal::BadRamp},
        {"ramp of zero size", [](RunCopy& r, CParam& p) { r.idynmode = 1; r.njump = 10; p.fdycrsmin = 0; }, RunRefusal::BadRamp},
        {"hold beyond its limit", [](RunCopy&, CParam& p) { p.lfltime = 1001; }, RunRefusal::HoldTooLong},
        {"prompt hold beyond its limit", [](RunCopy& r, CParam& p) { r.idynmode = 1; r.njump = 10; p.lfltime = 1500; }, RunRefusal::HoldTooLong},
        {"outer holds beyond the limit", [](RunCopy&, CParam& p) { p.lfltime = 500; p.icrsperi = 3; p.fcrpera = 3.0f; }, RunRefusal::PeripheryHoldTooLong},
        {"quadratic outer holds", [](RunCopy&, CParam& p) { p.lfltime = 400; p.icrsperi = 6; p.fcrpera = 3.0f; }, RunRefusal::PeripheryHoldTooLong},
    };
    for (const Case& c : cases) {
        RunCopy r = run;
        CParam p = param;
        CRawdata record;
        c.spoil(r, p);
        CFlash engine;
        EXPECT_EQ(engine.PrepareRun(r, p, record, kFullHd, 1), 0) << c.name;
        EXPECT_EQ(engine.refusal(), c.why) << c.name;
        EXPECT_STRNE(RunRefusalText(engine.refusal()), "") << c.name;
        EXPECT_EQ(engine.total(), 0) << c.name;
        EXPECT_FALSE(engine.NextFlash()) << c.name;
        // Called on an engine with nothing queued; the test only needs it to return.
        engine.RequeueFlash();
        EXPECT_EQ(p.fpixpcm, 7.5f) << c.name;
        EXPECT_EQ(p.fshrink, 7.5f) << c.name;
        // None of the refusals may leave ramp values in the record or scale values in the
        // parameters.
        EXPECT_EQ(record.irampms, 0) << c.name;
    }
    CFlash engine;
    // An empty screen is its own refusal, checked before the grid.
    EXPECT_EQ(engine.PrepareRun(run, param, raw, ScreenRect{0, 0, 0, 0}, 1), 0);
    EXPECT_EQ(engine.refusal(), RunRefusal::NoScreen);
    // A refusal does not stick: the next good preparation runs.
    EXPECT_EQ(engine.PrepareRun(run, param, raw, kFullHd, 1), 340);
}

// ---------------------------------------------------------------------------------------------

constexpr ScreenRect kSquare{0, 0, 100, 100};

// One scan of 800 ms separations and 1200 ms ramps; columns are not set, the estimate derives them
// from the screen.
RunCopy EstimateRun(int32_t rows, int32_t idynmode, float fdynjump) {
    RunCopy r;
    r.nflashy = rows;
    r.nscan = 1;
    r.iseptime = 800;
    r.idynmode = idynmode;
    r.lfldytime = 1200;
    r.fdynjump = fdynjump;
    return r;
}

TEST(AutoGrid, EstimateCountsSeparationsPromptsAndRamps) {
    struct Case {
        int32_t idynmode;
        float fdynjump;
        int32_t nscan;
        float seconds;
    };
    // 5 × 5 positions at 800 ms, times the mean factor 1.5; prompts add entries in both modes,
    // a dynamic run adds one ramp of 1.2 s per position.
    for (const Case& c : {Case{0, 0.0f, 1, 30.0f}, Case{1, 0.0f, 1, 60.0f}, Case{0, 0.25f, 1, 37.2f},
                          Case{1, 0.25f, 2, 134.4f}}) {
        RunCopy r = EstimateRun(5, c.idynmode, c.fdynjump);
        r.nscan = c.nscan;
        EXPECT_FLOAT_EQ(CFlash::EstimateRunTime(r, kSquare), c.seconds);
        // The estimate writes the columns into the run: 5 on a square screen with 5 rows.
        EXPECT_EQ(r.nflashx, 5);
    }
}

TEST(AutoGrid, ExactTargetKeepsItsRowCountFromAnyStart) {
    // 0.5 minutes = 30 s, exactly the estimate of 5 rows.
    for (int32_t start : {0, 2, 5, 9, 20, 1000}) {
        RunCopy r = EstimateRun(start, 0, 0.0f);
        r.ftimemax = 0.5f;
        // Starts below, at and far above the answer must all end on 5 rows, so the search does not
        // depend on where it begins.
        ASSERT_TRUE(CFlash::AutoGrid(r, kSquare));
        EXPECT_EQ(r.nflashy, 5) << "from " << start;
        EXPECT_EQ(r.nflashx, 5);
    }
}

TEST(AutoGrid, TakesTheLargestRowCountWithinTheTargetOrTheBound) {
    for (int32_t idynmode : {0, 1}) {
        for (float minutes : {0.001f, 0.1f, 1.0f, 2.5f, 5.0f, 8.0f, 30.0f, 1e6f}) {
            for (int32_t start : {2, 7, 20}) {
                RunCopy r = EstimateRun(start, idynmode, 0.25f);
                r.ftimemax = minutes;
                ASSERT_TRUE(CFlash::AutoGrid(r, kFullHd));
                // Reference answer by brute force: the largest row count from 2 to 20 whose
                // estimate fits the target, or 2 when none does, as with 0.001 minutes.
                int32_t best = 2;
                for (int32_t rows = 2; rows <= 20; ++rows) {
                    RunCopy probe = EstimateRun(rows, idynmode, 0.25f);
                    if (CFlash::EstimateRunTime(probe, kFullHd) <= minutes * 60.0f) best = rows;
                }
                EXPECT_EQ(r.nflashy, best) << minutes << " min, mode " << idynmode << ", from " << start;
                EXPECT_EQ(r.nflashx, ColumnsForRows(kFullHd, best));
            }
        }
    }
}

TEST(AutoGrid, ZeroEstimateAndEmptyScreen) {
    RunCopy r = EstimateRun(6, 0, 0.25f);
    r.iseptime = 0;  // every row count fits
    r.ftimemax = 1.0f;
    ASSERT_TRUE(CFlash::AutoGrid(r, kFullHd));
    // A zero estimate fits any target, so the search stops at the upper bound of 20 rows.
    EXPECT_EQ(r.nflashy, 20);

    RunCopy empty = EstimateRun(6, 0, 0.25f);
    // With no screen height there are no columns to estimate with: AutoGrid fails and leaves the
    // row count as it was.
    EXPECT_FALSE(CFlash::AutoGrid(empty, ScreenRect{0, 0, 1920, 0}));
    EXPECT_EQ(empty.nflashy, 6);
}

}  // namespace
}  // namespace bv
