// Comparison and trend on whole simulated tests: what they must find in fields whose truth we
// know (the same eye again, a scotoma that grows) and must not find in a stable eye.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "compare/Comparison.h"
#include "compare/Deviation.h"
#include "compare/MeasurementFacts.h"
#include "compare/Trend.h"
#include "document/ByteArchive.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

// A prompt that shows nothing and answers every request with nullopt: no password and no save
// path.
class SilentPrompt final : public Prompt {
public:
    void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
};

// Measure copies these values into the document's parameters and into the simulated observer, so
// the map and the eye use the same geometry; fscreen and fdisthead need only share one unit.
struct Screen {
    ScreenRect rect{0, 0, 1920, 1080};
    float fscreen = 20;    // diagonal
    float fdisthead = 20;  // eye to screen, same unit
};

// Seconds in a mean Gregorian year: 365.2425 × 86400 = 31,556,952. Differences of measuredAt
// divided by it give years.
constexpr double kYear = 365.2425 * 86400;

class SimulatedSeries : public ::testing::Test {
protected:
    SimulatedSeries()
        : app(prompt, system, (std::filesystem::temp_directory_path() / "bv-series-unused.ini").string()) {}

    MeasurementFacts Measure(const ObserverSettings& observer, int64_t start, const Screen& screen = {},
                             const std::function<void(const CBlinkvaleDoc&)>& inspect = nullptr) {
        // Each measurement uses a fresh document built on the fixture's AppState.
        CBlinkvaleDoc doc(app);
        EXPECT_TRUE(doc.OnNewDocument(1e9));
        doc.m_param.iautogrid = 0;
        doc.m_param.nflashy = 8;
        doc.m_param.nscan = 2;
        doc.m_param.integr = 0;
        doc.m_param.interopt = 0;
        doc.m_param.fscreen = screen.fscreen;
        doc.m_param.fdisthead = screen.fdisthead;
        doc.RefreshRunCopies(true);
        VirtualRunOptions options;
        options.screen = screen.rect;
        options.wallStart = start;
        SimulatedObserver eye(observer, options.screen, screen.fscreen, screen.fdisthead,
                              static_cast<uint64_t>(start) * 7919u + 3);
        VirtualRun run(eye, options);
        const VirtualRunSummary summary = run.Run(doc);
        EXPECT_TRUE(summary.completed);
        // inspect runs while the document still exists; FactsOf then extracts the facts under the
        // label "t" followed by the start.
        if (inspect) inspect(doc);
        return FactsOf(doc, "t" + std::to_string(start));
    }

    // Five tests over four years; the scotoma at (x, y) grows linearly from r0 to r1.
    TrendResult Series(int64_t seed, std::optional<Scotoma> from, double r1, CommonGrid* gridOut = nullptr) {
        std::vector<MeasurementFacts> tests;
        for (int k = 0; k < 5; ++k) {
            ObserverSettings s;
            if (from) {
                Scotoma sc = *from;
                // The radius grows linearly with k / 4: from radius 3 to r1 = 9 the five tests use
                // 3, 4.5, 6, 7.5 and 9.
                sc.radius = from->radius + (r1 - from->radius) * k / 4.0;
                s.scotomas.push_back(sc);
            }
            // Each test begins a whole number of years (kYear truncated to 31,556,952 s) after the
            // first, and seed × 1000 keeps different series apart.
            tests.push_back(Measure(s, 1'800'000'000 + seed * 1000 + k * static_cast<int64_t>(kYear)));
        }
        std::vector<FieldMap> maps;
        for (const MeasurementFacts& m : tests) maps.push_back(m.field);
        // A single grid is chosen for all five maps, and each map is resampled onto it so that
        // values line up cell by cell across the tests.
        const CommonGrid grid = ChooseCommonGrid(maps);
        TrendInput in;
        for (const MeasurementFacts& m : tests) {
            // Years are counted from the first test, so the first entry is 0.
            in.years.push_back(static_cast<double>(m.measuredAt - tests[0].measuredAt) / kYear);
            in.values.push_back(Resample(m.field, grid));
        }
        // The general height is taken out before the trend, so a shift shared by the whole field
        // does not count as a local change.
        RemoveGeneralHeight(in);
        if (gridOut) *gridOut = grid;
        return AnalyseTrend(in, {});
    }

    SilentPrompt prompt;
    FixedSystemInfo system{std::string("sim"), std::string("127.0.0.1")};
    AppState app;
};

TEST_F(SimulatedSeries, AMeasurementComparedWithItselfDoesNotChangeAnywhere) {
    ObserverSettings s;
    // A scotoma centred at (−8, 4) with radius 5 gives the field some structure; comparing the map
    // with itself must still show no change.
    s.scotomas.push_back({-8, 4, 5, 1});
    const MeasurementFacts m = Measure(s, 1'800'000'000);
    ASSERT_FALSE(m.field.Empty());
    const Comparison c = CompareFields(m.field, m.field);
    EXPECT_GT(c.summary.cells, 20u);
    for (const CellDifference& d : c.cells) EXPECT_EQ(d.diff, 0);
    EXPECT_EQ(c.summary.worse + c.summary.better, 0u);
}

TEST_F(SimulatedSeries, TheSameEyeOnTwoScreensStaysWithinTheRetestLimit) {
    const ObserverSettings healthy;
    Screen other;
    // A second screen differing in resolution, diagonal and head distance measures the same
    // healthy eye.
    other.rect = {0, 0, 1280, 1024};
    other.fscreen = 17;
    other.fdisthead = 15;
    const MeasurementFacts a = Measure(healthy, 1'800'000'000);
    const MeasurementFacts b = Measure(healthy, 1'800'050'000, other);
    const Comparison c = CompareFields(a.field, b.field);
    ASSERT_GT(c.summary.cells, 20u);
    // The limit holds 95 % of the differences of a retest; allow for the small sample.
    EXPECT_LE(c.summary.worse + c.summary.better, c.summary.cells / 10) << c.summary.cells << " cells";
    EXPECT_LT(std::abs(c.summary.meanDiff), 1.0);
}

TEST_F(SimulatedSeries, AStableEyeIsNotFlagged) {
    int flagged = 0;
    // Five stable series with seeds 1 to 5, each with no scotoma.
    for (int64_t seed = 1; seed <= 5; ++seed) {
        const TrendResult r = Series(seed, std::nullopt, 0);
        ASSERT_FALSE(r.cells.empty());
        // 120 = 5!, the number of orderings of five tests.
        EXPECT_EQ(r.combined.permutations, 120);
        if (r.combined.p < 0.05) ++flagged;
    }
    // At the nominal 5 %, two or more of five would happen by chance 2 % of the time.
    EXPECT_LE(flagged, 1);
}

TEST_F(SimulatedSeries, AGrowingScotomaIsFlaggedWhereItGrows) {
    // The scotoma at (−10, 5) grows from radius 3 to 9 over the series.
    const Scotoma start{-10, 5, 3, 1};
    CommonGrid grid;
    const TrendResult r = Series(11, start, 9, &grid);
    EXPECT_LT(r.combined.p, 0.05);
    int inside = 0, outside = 0;
    for (const CellTrend& c : r.cells) {
        // Cells whose decline does not reach kCellDeclineLevel are skipped.
        if (c.p >= kCellDeclineLevel) continue;
        const Degrees at = grid.Centre(c.cell);
        // Where the scotoma grew, with the reach of a grid cell.
        (std::hypot(at.x - start.x, at.y - start.y) <= 9 + grid.step ? inside : outside)++;
    }
    EXPECT_GE(inside, 2);
    EXPECT_LE(outside, 1) << inside << " declining cells where it grew";
}

// The absolute scale sees what the relative maps cannot: the whole field dimmer.
TEST_F(SimulatedSeries, AGeneralLossIsTotalDeviationAndHealthIsNot) {
    const ObserverSettings healthy;
    ObserverSettings dim;
    // A factor of 10^0.3 ≈ 1.995 on the threshold is 3 dB, since dB = 10 · log10.
    dim.thresholdCentre *= std::pow(10.0, 0.3);  // 3 dB
    const MeasurementFacts a = Measure(healthy, 1'800'000'000);
    const MeasurementFacts again = Measure(healthy, 1'800'050'000);
    const MeasurementFacts b = Measure(dim, 1'800'100'000);
    ASSERT_FALSE(a.absolute.Empty());
    EXPECT_TRUE(a.absolute.Graded());
    const Comparison same = CompareFields(a.field, again.field);
    // The absolute comparison uses the grid of the pattern comparison and the right eye; a healthy
    // retest must not show a worse mean.
    const Deviation health = CompareAbsolute(same.grid, a, again, TestedEye::kRight);
    EXPECT_GT(health.counted, 20u);
    EXPECT_FALSE(health.meanWorse) << health.meanTotal;
    const Comparison c = CompareFields(a.field, b.field);
    const Deviation loss = CompareAbsolute(c.grid, a, b, TestedEye::kRight);
    EXPECT_TRUE(loss.meanWorse);
    // A 3 dB dimmer threshold shows up as a mean total deviation of about −3 dB.
    EXPECT_NEAR(loss.meanTotal, -3, 1.0);
    // The general height takes the loss out of the pattern.
    EXPECT_NEAR(loss.generalHeight, loss.meanTotal, 2.0);
}

// Files of earlier versions end with the raw record: S comes from the flashes as stored, so a
// record read back without its tagged blocks gives the same absolute field.
TEST_F(SimulatedSeries, ARecordWithoutTaggedBlocksHasTheSameAbsoluteField) {
    CRawdata raw;
    CParam saved;
    // The inspect callback copies the raw record and the saved parameters before the document is
    // gone.
    Measure(ObserverSettings{}, 1'800'000'000, {}, [&](const CBlinkvaleDoc& d) {
        raw = d.m_raw;
        saved = d.m_paramSaved;
    });
    ASSERT_TRUE(raw.catches.present);
    ByteWriter out;
    // The record is stored and then read back with Load's arguments 103 and whether idynmode was
    // set; after this load the record carries neither the catches block nor any other tagged
    // block.
    raw.Store(out);
    const std::string bytes = out.Data();
    ByteReader in(bytes);
    CRawdata old;
    old.Load(in, 103, saved.idynmode != 0);
    EXPECT_FALSE(old.catches.present);
    EXPECT_TRUE(old.otherBlocks.empty());
    // S is computed from the flashes as stored, so the two records must give identical positions,
    // seen flags, dB values and mean.
    const AbsoluteField now = AbsoluteSensitivity(raw, saved);
    const AbsoluteField before = AbsoluteSensitivity(old, saved);
    ASSERT_GT(now.positions.size(), 20u);
    ASSERT_EQ(before.positions.size(), now.positions.size());
    for (size_t k = 0; k < now.positions.size(); ++k) {
        EXPECT_EQ(before.positions[k].seen, now.positions[k].seen);
        EXPECT_EQ(before.positions[k].db, now.positions[k].db);
    }
    EXPECT_EQ(before.meanDb, now.meanDb);
}

TEST_F(SimulatedSeries, AFieldThatDimsOneDbAYearHasADecliningFieldMean) {
    std::vector<MeasurementFacts> tests;
    std::vector<double> years;
    for (int k = 0; k < 5; ++k) {
        ObserverSettings s;
        // The threshold rises by 10^(0.1 k), so test k is k dB dimmer than the first: 0, 1, 2, 3
        // and 4 dB.
        s.thresholdCentre *= std::pow(10.0, 0.1 * k);
        tests.push_back(Measure(s, 1'800'000'000 + k * static_cast<int64_t>(kYear)));
        // Years are whole indices 0 to 4 here, not the measuredAt differences that Series uses.
        years.push_back(k);
    }
    std::vector<FieldMap> maps;
    for (const MeasurementFacts& m : tests) maps.push_back(m.field);
    const GlobalTrend g = FieldMeanTrend(ChooseCommonGrid(maps), tests, years, TestedEye::kRight, {});
    ASSERT_TRUE(g.valid);
    // One dB more per year gives a slope of about −1 dB per year.
    EXPECT_NEAR(g.slope, -1.0, 0.35);
    EXPECT_LT(g.p, 0.05);
}

}  // namespace
}  // namespace bv
