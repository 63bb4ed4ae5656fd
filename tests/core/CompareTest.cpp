// The common grid, the eye rule and the statistics of comparison and trend, on hand-made
// fields where the right answer is known.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

#include "compare/CommonGrid.h"
#include "compare/Comparison.h"
#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"
#include "compare/StudentT.h"
#include "compare/SeriesTrend.h"
#include "compare/Trend.h"
#include "view/Format.h"

namespace bv {
namespace {

// A regular map of `cols` × `rows` square cells of `size` degrees, its lower left corner at
// (x0, y0), value v(column, row from the bottom).
FieldMap RegularMap(double x0, double y0, double size, int cols, int rows,
                    const std::function<double(int, int)>& v) {
    FieldMap m;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            m.cells.push_back({{x0 + c * size, x0 + (c + 1) * size, y0 + r * size, y0 + (r + 1) * size}, v(c, r)});
        }
    }
    return m;
}

TEST(CommonGridTest, StepFromTheCoarsestMapAndEdgesOnItsMultiples) {
    const FieldMap fine = RegularMap(-10, -6, 1.0, 20, 12, [](int, int) { return 0.5; });
    const FieldMap coarse = RegularMap(-9.3, -5.1, 2.2, 8, 5, [](int, int) { return 0.5; });
    const std::array<FieldMap, 2> maps{fine, coarse};
    const CommonGrid g = ChooseCommonGrid(maps);
    EXPECT_DOUBLE_EQ(g.step, 2.5);  // 2.2 rounded up to 0.5°
    // The union of both extents, x −10 … 10, y −6 … 6, on multiples of the step.
    EXPECT_DOUBLE_EQ(g.firstColumn * g.step, -10);
    EXPECT_DOUBLE_EQ((g.firstColumn + g.columns) * g.step, 10);
    EXPECT_DOUBLE_EQ(g.firstRow * g.step, -7.5);
    EXPECT_DOUBLE_EQ((g.firstRow + g.rows) * g.step, 7.5);
    // Cell 0 is the top left one.
    EXPECT_DOUBLE_EQ(g.Centre(0).x, -8.75);
    EXPECT_DOUBLE_EQ(g.Centre(0).y, 6.25);

    const std::array<FieldMap, 1> none{FieldMap{}};
    EXPECT_EQ(ChooseCommonGrid(none).Cells(), 0u);
}

TEST(CommonGridTest, ResamplesByAreaAndLeavesCellsOutsideTheFieldEmpty) {
    // Left half 1.0 (0 dB), right half 0.1 (−10 dB), cells of 2°; the grid of 2° is shifted by
    // nothing, so each grid cell is one map cell, except where the map ends.
    const FieldMap m = RegularMap(-4, -2, 2, 4, 2, [](int c, int) { return c < 2 ? 1.0 : 0.1; });
    CommonGrid g;
    g.step = 2;
    g.firstColumn = -3;  // one column left of the map
    g.columns = 6;       // and one to its right
    g.firstRow = -1;
    g.rows = 2;
    const std::vector<double> v = Resample(m, g);
    ASSERT_EQ(v.size(), 12u);
    for (int r = 0; r < 2; ++r) {
        EXPECT_TRUE(std::isnan(v[r * 6 + 0]));
        EXPECT_NEAR(v[r * 6 + 1], 0, 1e-12);
        EXPECT_NEAR(v[r * 6 + 2], 0, 1e-12);
        EXPECT_NEAR(v[r * 6 + 3], -10, 1e-12);
        EXPECT_NEAR(v[r * 6 + 4], -10, 1e-12);
        EXPECT_TRUE(std::isnan(v[r * 6 + 5]));
    }
    // A grid of 4° averages the two halves by area in the middle column: (1 + 0.1) / 2.
    g.step = 4;
    g.firstColumn = -1;
    g.columns = 2;
    g.firstRow = -1;
    g.rows = 1;
    const FieldMap shifted = RegularMap(-6, -4, 2, 5, 4, [](int c, int) { return c < 4 ? 1.0 : 0.1; });
    const std::vector<double> w = Resample(shifted, g);
    EXPECT_NEAR(w[0], 0, 1e-12);
    EXPECT_NEAR(w[1], 10 * std::log10(0.55), 1e-12);
    // Less than half inside: empty; half inside: the covered part's mean.
    const FieldMap corner = RegularMap(0, 0, 1, 2, 1, [](int, int) { return 0.5; });  // half of a 2° cell
    g.step = 2;
    g.firstColumn = 0;
    g.columns = 1;
    g.firstRow = 0;
    g.rows = 1;
    EXPECT_NEAR(Resample(corner, g)[0], 10 * std::log10(0.5), 1e-12);
    const FieldMap less = RegularMap(0, 0, 1, 1, 1, [](int, int) { return 0.5; });
    EXPECT_TRUE(std::isnan(Resample(less, g)[0]));
}

TEST(CommonGridTest, NothingSeenGetsTheFloorNotMinusInfinity) {
    EXPECT_DOUBLE_EQ(ToRelativeDb(0), kFloorDb);
    EXPECT_DOUBLE_EQ(ToRelativeDb(1e-9), kFloorDb);
    EXPECT_DOUBLE_EQ(ToRelativeDb(1), 0);
    EXPECT_NEAR(ToRelativeDb(0.5), -3.0103, 1e-4);
}

TEST(ComparisonTest, CountsCellsBeyondTheLimitBothWays) {
    const FieldMap a = RegularMap(-4, -2, 2, 4, 2, [](int, int) { return 0.5; });
    // B: one cell much worse (0.05 = −10 dB below), one better (1.0 = +3 dB), one slightly worse.
    const FieldMap b = RegularMap(-4, -2, 2, 4, 2, [](int c, int r) {
        if (c == 0 && r == 0) return 0.05;
        if (c == 3 && r == 1) return 1.0;
        if (c == 1 && r == 1) return 0.4;
        return 0.5;
    });
    const Comparison self = CompareFields(a, a, 2.0);
    EXPECT_EQ(self.summary.cells, 8u);
    for (const CellDifference& d : self.cells) EXPECT_EQ(d.diff, 0);
    EXPECT_EQ(self.summary.worse + self.summary.better, 0u);

    const Comparison c = CompareFields(a, b, 2.0);
    EXPECT_EQ(c.summary.cells, 8u);
    EXPECT_EQ(c.summary.worse, 1u);
    EXPECT_EQ(c.summary.better, 1u);
    for (const CellDifference& d : c.cells) {
        const Degrees at = c.grid.Centre(d.cell);
        if (at.x < -2 && at.y < 0) {
            EXPECT_NEAR(d.diff, -10, 1e-9);
        }
        EXPECT_EQ(d.beyondRetest, std::abs(d.diff) > 2.0);
    }
    // Fields that do not overlap have nothing to compare.
    const FieldMap far = RegularMap(40, 40, 2, 2, 2, [](int, int) { return 0.5; });
    EXPECT_TRUE(CompareFields(a, far).cells.empty());
}

TEST(EyeRuleTest, CommentsNameAnEyeOnlyAsWholeWords) {
    struct Case {
        const char* comment;
        std::optional<TestedEye> eye;
    };
    const Case cases[] = {
        {"right eye", TestedEye::kRight}, {"LEFT", TestedEye::kLeft},      {"OD, after surgery", TestedEye::kRight},
        {"os", TestedEye::kLeft},         {"Auge: links", TestedEye::kLeft}, {"RECHTS (Brille)", TestedEye::kRight},
        {"right-eye", TestedEye::kRight}, {"good vision", std::nullopt},     {"cost", std::nullopt},
        {"leftover", std::nullopt},       {"left and right", std::nullopt},  {"", std::nullopt},
        {"OD/OS", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(EyeFromComment(c.comment), c.eye) << c.comment;
    EXPECT_EQ(ParseEyeName("Left"), TestedEye::kLeft);
    EXPECT_EQ(ParseEyeName("OD"), std::nullopt);
}

TEST(EyeRuleTest, RefusesDifferentEyesAndWarnsWhenNobodySays) {
    const std::vector<std::string> names{"a.vft", "b.vft", "c.vft"};
    EyeDecision d = DecideEye(std::nullopt, names, {"right eye", "", "OD"});
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.eye, TestedEye::kRight);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].find("b.vft"), std::string::npos);

    d = DecideEye(std::nullopt, names, {"right eye", "", "links"});
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("c.vft"), std::string::npos);
    EXPECT_NE(d.error.find("a.vft"), std::string::npos);

    // --eye decides for the files that say nothing, and must agree with those that do.
    d = DecideEye(TestedEye::kLeft, names, {"", "", ""});
    EXPECT_TRUE(d.ok);
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_EQ(d.eye, TestedEye::kLeft);
    d = DecideEye(TestedEye::kLeft, names, {"", "OD", ""});
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("--eye"), std::string::npos);

    d = DecideEye(std::nullopt, names, {"", "", ""});
    EXPECT_TRUE(d.ok);
    EXPECT_FALSE(d.eye.has_value());
    EXPECT_EQ(d.warnings.size(), 3u);
}

TEST(DateTest, ParsesCalendarDaysOnly) {
    EXPECT_EQ(ParseUtcDate("1970-01-01"), 12 * 3600);
    EXPECT_EQ(ParseUtcDate("2026-01-01"), 1767225600 + 12 * 3600);
    EXPECT_EQ(ParseUtcDate("2024-02-29"), 1709208000);
    for (const char* bad : {"2026-02-30", "2025-02-29", "2026-13-01", "2026-1-01", "26-01-01", "1969-12-31",
                            "2026-01-01x", "2026/01/01", ""}) {
        EXPECT_FALSE(ParseUtcDate(bad).has_value()) << bad;
    }
    EXPECT_EQ(UtcDate(*ParseUtcDate("2031-07-15")), "2031-07-15");
}

TEST(StudentTTest, MatchesTableValues) {
    struct Case {
        double t, df, cdf;
    };
    // Quantiles from the standard tables; df 1 is the Cauchy distribution (exact).
    const Case cases[] = {
        {-1, 1, 0.25},         {0, 3, 0.5},          {-2.919986, 2, 0.05}, {-1.812461, 10, 0.05},
        {-2.457262, 30, 0.01}, {2.353363, 3, 0.95},  {-6.964557, 2, 0.01}, {-12.706205, 1, 0.025},
    };
    for (const Case& c : cases) EXPECT_NEAR(StudentTCdf(c.t, c.df), c.cdf, 1e-6) << c.t << " " << c.df;
    EXPECT_EQ(StudentTCdf(-INFINITY, 3), 0);
    EXPECT_EQ(StudentTCdf(INFINITY, 3), 1);
    EXPECT_TRUE(std::isnan(StudentTCdf(NAN, 3)));
    EXPECT_TRUE(std::isnan(StudentTCdf(1, 0)));
}

TEST(TrendTest, LineFitSlopeAndOneSidedP) {
    const double t[] = {0, 1, 2, 3, 4};
    const double exact[] = {0, -1, -2, -3, -4};
    const double flat[] = {-3, -3, -3, -3, -3};
    const double rising[] = {0, 1, 2, 3, 4};
    // y = −x + noise.
    const double noisy[] = {0.1, -1.1, -1.7, -2.8, -3.7};
    EXPECT_DOUBLE_EQ(FitDecline(t, exact, 5).slope, -1);
    EXPECT_EQ(FitDecline(t, exact, 5).p, 0);
    EXPECT_EQ(FitDecline(t, flat, 5).slope, 0);
    EXPECT_EQ(FitDecline(t, flat, 5).p, 0.5);
    EXPECT_EQ(FitDecline(t, rising, 5).p, 1);
    const LineFit fit = FitDecline(t, noisy, 5);
    EXPECT_NEAR(fit.slope, -0.93, 1e-12);
    // By hand: Sxx = 10, Sxy = −9.3, Syy = 8.712, residual sum of squares 8.712 − 0.93 · 9.3.
    const double tStat = -0.93 / std::sqrt((8.712 - 0.93 * 9.3) / 3 / 10);
    EXPECT_NEAR(fit.p, StudentTCdf(tStat, 3), 1e-12);
    EXPECT_LT(fit.p, 0.001);
}

// Values of `tests` measurements on `cells` cells: the first `declining` cells lose `rate` dB
// per year, all get a small fixed wobble.
TrendInput SyntheticSeries(int tests, int cells, int declining, double rate) {
    TrendInput in;
    for (int m = 0; m < tests; ++m) {
        in.years.push_back(m * 0.8);
        std::vector<double> row;
        for (int c = 0; c < cells; ++c) {
            const double wobble = 0.6 * std::sin(1.7 * m + 2.3 * c);
            row.push_back(-5 + wobble + (c < declining ? -rate * in.years.back() : 0));
        }
        in.values.push_back(row);
    }
    return in;
}

TEST(TrendTest, PermutationTestUsesAllOrdersForFewTestsAndRepeatsWithItsSeed) {
    const TrendResult few = AnalyseTrend(SyntheticSeries(5, 30, 6, 2.0), {});
    EXPECT_TRUE(few.combined.allOrders);
    EXPECT_EQ(few.combined.permutations, 120);
    // A clear decline: the observed order is the most extreme of all 120.
    EXPECT_DOUBLE_EQ(few.combined.p, 1.0 / 120);
    ASSERT_EQ(few.cells.size(), 30u);
    for (const CellTrend& c : few.cells) {
        EXPECT_EQ(c.n, 5);
        if (c.cell < 6) {
            EXPECT_LT(c.p, kCellDeclineLevel);
        }
    }

    const TrendInput many = SyntheticSeries(9, 30, 0, 0);
    TrendOptions o;
    o.seed = 7;
    // Every cell counts: each order has a statistic of its own (with only declining cells a
    // stable field gives 0 in most orders and p = 1 whatever the seed).
    o.statistic = CombinedStatistic::kAllCells;
    const TrendResult r1 = AnalyseTrend(many, o);
    const TrendResult r2 = AnalyseTrend(many, o);
    EXPECT_FALSE(r1.combined.allOrders);
    EXPECT_EQ(r1.combined.permutations, kMinPermutations + 1);
    EXPECT_EQ(r1.combined.p, r2.combined.p);
    EXPECT_GT(r1.combined.p, 0.05);  // nothing declines
    o.seed = 8;
    const TrendResult r3 = AnalyseTrend(many, o);
    EXPECT_NE(r1.combined.p, r3.combined.p);
    EXPECT_NEAR(r1.combined.p, r3.combined.p, 0.1);
}

// However clear the decline, the permutation test cannot go below one order in all orders, less the
// orders that only exchange tests of one date: three tests never reach p < 0.05, and the verdict says so.
TEST(TrendTest, SmallestPossiblePAndAVerdictThatSaysWhenTheLevelIsOutOfReach) {
    struct Case {
        const char* what;
        std::vector<double> years;
        double smallest;
        FieldVerdict verdict;
    };
    const Case cases[] = {
        {"three tests", {0, 0.8, 1.6}, 1.0 / 6, FieldVerdict::kCannotReach},
        {"four tests", {0, 0.8, 1.6, 2.4}, 1.0 / 24, FieldVerdict::kWorse},
        {"four tests, two on one date", {0, 0.8, 0.8, 2.4}, 2.0 / 24, FieldVerdict::kCannotReach},
        {"five tests, three on one date", {0, 1, 1, 1, 2}, 6.0 / 120, FieldVerdict::kCannotReach},
        {"nine tests, random orders", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1.0 / (kMinPermutations + 1), FieldVerdict::kWorse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrendInput in = SyntheticSeries(static_cast<int>(c.years.size()), 30, 12, 4.0);
        in.years = c.years;
        for (size_t m = 0; m < in.years.size(); ++m)
            for (size_t k = 0; k < 12; ++k) in.values[m][k] = -5 - 4.0 * in.years[m] + 0.01 * std::sin(3.0 * k + m);
        const TrendResult r = AnalyseTrend(in, {});
        EXPECT_NEAR(r.combined.smallestP, c.smallest, 1e-12);
        EXPECT_GE(r.combined.p, r.combined.smallestP - 1e-12);
        EXPECT_EQ(WholeFieldVerdict(r.combined), c.verdict) << "p = " << r.combined.p;
        const std::string text = WholeFieldText(r.combined, c.years.size());
        if (c.verdict == FieldVerdict::kCannotReach) {
            EXPECT_EQ(text, std::to_string(c.years.size()) +
                                " tests cannot show a significant worsening (smallest possible p = " +
                                FormatLine("%.3f", c.smallest) + "); at least 4 tests on different dates are needed");
        } else {
            EXPECT_EQ(text, "Getting worse (p < 0.05)");
        }
    }
    EXPECT_EQ(TestsNeededBelow(0.05), 4);
    EXPECT_EQ(TestsNeededBelow(0.01), 5);
    CombinedTest stable;
    stable.p = 0.6;
    stable.smallestP = 1.0 / 24;
    EXPECT_EQ(WholeFieldText(stable, 4), "No significant worsening");
}

TEST(TrendTest, TheCombinedStatisticAddsTheCellsItCounts) {
    // A decline in 6 of 30 cells, and a rising cell that must never count as declining.
    TrendInput in = SyntheticSeries(5, 30, 6, 0.8);
    for (size_t m = 0; m < in.values.size(); ++m) in.values[m][29] += 1.5 * in.years[m];
    for (const CombinedStatistic statistic : {CombinedStatistic::kAllCells, CombinedStatistic::kDecliningCells}) {
        TrendOptions o;
        o.statistic = statistic;
        const TrendResult r = AnalyseTrend(in, o);
        double expected = 0;
        int counted = 0;
        for (const CellTrend& c : r.cells) {
            if (statistic == CombinedStatistic::kDecliningCells && !(c.p < kDecliningCellLevel)) continue;
            expected -= std::log(c.p);
            ++counted;
        }
        EXPECT_NEAR(r.combined.statistic, expected, 1e-9 * expected);
        if (statistic == CombinedStatistic::kDecliningCells) {
            // The rising cell and most stable cells stay out; the decline alone is found.
            EXPECT_GE(counted, 3);
            EXPECT_LT(counted, 30);
            EXPECT_LT(r.combined.p, 0.05);
        }
    }
}

TEST(TrendTest, CellsWithTooFewValuesHaveNoSlope) {
    TrendInput in = SyntheticSeries(4, 3, 0, 0);
    in.values[0][1] = NAN;
    in.values[1][1] = NAN;  // cell 1: two values left
    in.values[2][2] = NAN;  // cell 2: three
    const TrendResult r = AnalyseTrend(in, {});
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.cells[0].cell, 0u);
    EXPECT_EQ(r.cells[0].n, 4);
    EXPECT_EQ(r.cells[1].cell, 2u);
    EXPECT_EQ(r.cells[1].n, 3);
}

}  // namespace
}  // namespace bv
