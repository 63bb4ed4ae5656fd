// Total and pattern deviation on the absolute scale and the slope of the field's mean S, on
// hand-made fields where the right answer is known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "analysis/BlindSpot.h"
#include "compare/Deviation.h"
#include "compare/MeasurementFacts.h"

namespace bv {
namespace {

// An absolute field of `cols` × `rows` positions in cells of 2°, the lower left corner at
// (x0, y0); db(column, row from the bottom) gives S, NaN for a censored position.
AbsoluteField Field(double x0, double y0, int cols, int rows, const std::function<double(int, int)>& db) {
    AbsoluteField f;
    f.placed = true;
    f.strongest = 1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            PositionSensitivity p;
            p.row = rows - 1 - r;
            p.column = c;
            p.left = x0 + 2 * c;
            p.right = p.left + 2;
            p.bottom = y0 + 2 * r;
            p.top = p.bottom + 2;
            p.at = {p.left + 1, p.bottom + 1};
            p.shown = 1;
            const double v = db(c, r);
            p.seen = std::isnan(v) ? 0 : 1;
            p.db = std::isnan(v) ? 0 : v;
            f.positions.push_back(p);
        }
    }
    return f;
}

CommonGrid Grid(int firstColumn, int columns, int firstRow, int rows) {
    CommonGrid g;
    g.step = 2;
    g.firstColumn = firstColumn;
    g.columns = columns;
    g.firstRow = firstRow;
    g.rows = rows;
    return g;
}

TEST(DeviationTest, GeneralHeightIsTheFloorOf15PercentThHighest) {
    struct Case {
        size_t n;
        double expected;  // of the values 1 … n
    };
    // ⌊0.15·n⌋-th highest; the highest while that is 0.
    const Case cases[] = {{1, 1}, {6, 6}, {7, 7}, {14, 13}, {20, 18}, {264, 226}};
    std::mt19937 gen(1);
    for (const Case& c : cases) {
        std::vector<double> td;
        for (size_t k = 1; k <= c.n; ++k) td.push_back(static_cast<double>(k));
        std::shuffle(td.begin(), td.end(), gen);
        EXPECT_DOUBLE_EQ(GeneralHeight(td), c.expected) << "n = " << c.n;
    }
    EXPECT_TRUE(std::isnan(GeneralHeight({})));
}

TEST(DeviationTest, AGeneralLossIsTotalDeviationAndAnAddedLocalLossIsPatternDeviation) {
    const CommonGrid g = Grid(-5, 10, -3, 6);
    const AbsoluteField a = Field(-10, -6, 10, 6, [](int, int) { return 20.0; });
    const AbsoluteOnGrid ga = ResampleAbsolute(a, g);
    ASSERT_EQ(ga.db.size(), 60u);
    EXPECT_DOUBLE_EQ(ga.db[0], 20.0);
    EXPECT_DOUBLE_EQ(ga.censoredShare[0], 0.0);

    // The whole field 3 dB dimmer: TD −3 everywhere, nothing left in the pattern.
    const AbsoluteField dim = Field(-10, -6, 10, 6, [](int, int) { return 17.0; });
    const Deviation general = DeviationOnGrid(ga, ResampleAbsolute(dim, g), {});
    EXPECT_EQ(general.counted, 60u);
    EXPECT_NEAR(general.meanTotal, -3, 1e-12);
    EXPECT_NEAR(general.generalHeight, -3, 1e-12);
    EXPECT_TRUE(general.meanWorse);
    EXPECT_NEAR(general.patternSpread, 0, 1e-12);
    EXPECT_FALSE(general.spreadWorse);
    EXPECT_EQ(general.cellsWorse, 0u);
    for (const DeviationCell& c : general.cells) EXPECT_NEAR(c.pattern, 0, 1e-12);

    // 3 dB dimmer and a deep local loss of 6 cells: the general height stays at −3 (the 9th
    // highest of 60 lies outside the loss), the loss shows in PD and in the spread.
    const AbsoluteField local = Field(-10, -6, 10, 6, [](int c, int r) { return c < 3 && r < 2 ? 5.0 : 17.0; });
    const Deviation d = DeviationOnGrid(ga, ResampleAbsolute(local, g), {});
    EXPECT_NEAR(d.generalHeight, -3, 1e-12);
    EXPECT_NEAR(d.meanTotal, (54 * -3.0 + 6 * -15.0) / 60, 1e-12);
    EXPECT_EQ(d.cellsWorse, 6u);
    EXPECT_TRUE(d.spreadWorse);
    size_t deep = 0;
    for (const DeviationCell& c : d.cells) deep += std::abs(c.pattern + 12) < 1e-12 ? 1 : 0;
    EXPECT_EQ(deep, 6u);

    // Health against itself: nothing.
    const Deviation same = DeviationOnGrid(ga, ga, {});
    EXPECT_FALSE(same.meanWorse);
    EXPECT_FALSE(same.spreadWorse);
    EXPECT_EQ(same.cellsWorse, 0u);
}

TEST(DeviationTest, BlindSpotCellsAndCensoredPositions) {
    const CommonGrid g = Grid(-5, 10, -3, 6);
    const AbsoluteField a = Field(-10, -6, 10, 6, [](int, int) { return 20.0; });
    // B never saw the top left position: it enters as S_min (0 dB), flagged as a bound.
    const AbsoluteField b = Field(-10, -6, 10, 6, [](int c, int r) { return c == 0 && r == 5 ? NAN : 20.0; });
    const AbsoluteOnGrid gb = ResampleAbsolute(b, g);
    EXPECT_DOUBLE_EQ(gb.db[0], kSensitivityFloorDb);
    EXPECT_DOUBLE_EQ(gb.censoredShare[0], 1.0);
    const Deviation d = DeviationOnGrid(ResampleAbsolute(a, g), gb, {});
    EXPECT_DOUBLE_EQ(d.cells[0].total, -20.0);
    EXPECT_TRUE(d.cells[0].censored);
    EXPECT_FALSE(d.cells[1].censored);
    EXPECT_EQ(d.censored, 1u);

    // The same cell in the blind spot takes no part in the indices.
    std::vector<bool> blind(g.Cells(), false);
    blind[0] = true;
    const Deviation out = DeviationOnGrid(ResampleAbsolute(a, g), gb, blind);
    EXPECT_EQ(out.counted, 59u);
    EXPECT_EQ(out.censored, 0u);
    EXPECT_NEAR(out.meanTotal, 0, 1e-12);
    EXPECT_FALSE(out.cells[0].worse);

    // Where the blind spot lies: the located place, else the standard place of the eye, else both.
    MeasurementFacts m;
    std::vector<BlindSpotPlace> p = BlindSpotPlaces(m, std::nullopt);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FALSE(p[0].located);
    p = BlindSpotPlaces(m, TestedEye::kLeft);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].centre.x, -kBlindSpotEccentricity);
    EXPECT_DOUBLE_EQ(p[0].centre.y, kBlindSpotElevation);
    m.blindSpotEye = TestedEye::kRight;
    ASSERT_EQ(BlindSpotPlaces(m, std::nullopt).size(), 1u);
    EXPECT_DOUBLE_EQ(BlindSpotPlaces(m, std::nullopt)[0].centre.x, kBlindSpotEccentricity);
    m.blindSpotCentre = Degrees{14.0, -2.0};
    p = BlindSpotPlaces(m, TestedEye::kRight);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].located);
    EXPECT_DOUBLE_EQ(p[0].centre.x, 14.0);
    // On a grid of 2° from −20° to 20°: the cells the 5.5° × 7.5° around (14, −2) overlap.
    const CommonGrid wide = Grid(-10, 20, -5, 10);
    const std::vector<bool> cells = BlindSpotCells(wide, p);
    size_t n = 0;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (!cells[k]) continue;
        ++n;
        const Degrees c = wide.Centre(k);
        EXPECT_LT(std::abs(c.x - 14.0), kBlindSpotHalfWidth + 1);
        EXPECT_LT(std::abs(c.y + 2.0), kBlindSpotHalfHeight + 1);
    }
    EXPECT_EQ(n, 4u * 4u);  // x 10 … 18 (edges 11.25 … 16.75), y −6 … 2 (edges −5.75 … 1.75)
    // A position of 6° centred in the blind spot takes its whole cell out: x 11 … 17 adds no
    // column, y −5 … 1 none, but one centred at (14, −5) reaching down to −8 adds a row.
    const AbsoluteField big = Field(11, -8, 1, 1, [](int, int) { return 10.0; });
    AbsoluteField wideCell = big;
    wideCell.positions[0].right = 17;
    wideCell.positions[0].top = -2;
    wideCell.positions[0].at = {14, -5};
    const std::vector<bool> more = BlindSpotCells(wide, p, {&wideCell});
    size_t m2 = 0;
    for (bool b : more) m2 += b ? 1 : 0;
    EXPECT_EQ(m2, 4u * 5u);
    // A position outside the blind spot takes nothing out.
    AbsoluteField away = wideCell;
    away.positions[0].at = {0, 0};
    size_t m3 = 0;
    for (bool b : BlindSpotCells(wide, p, {&away})) m3 += b ? 1 : 0;
    EXPECT_EQ(m3, n);
}

TEST(DeviationTest, TheFieldMeanTrendSeesAGeneralDeclineOfOneDbAYear) {
    const CommonGrid g = Grid(-5, 10, -3, 6);
    // Five yearly tests, the whole field 1 dB dimmer each year, with a pattern of scatter that
    // differs from test to test and a field mean that scatters too.
    std::vector<MeasurementFacts> declining, flat;
    std::vector<double> years;
    const double wobble[5] = {0.2, -0.3, 0.1, 0.25, -0.15};
    const double noise[5] = {0.1, -0.2, 0.15, -0.05, 0.0};
    for (int y = 0; y < 5; ++y) {
        years.push_back(y);
        MeasurementFacts d, s;
        d.blindSpotEye = s.blindSpotEye = TestedEye::kRight;
        d.absolute = Field(-10, -6, 10, 6, [&](int c, int r) { return 20.0 - y + noise[y] + wobble[(c + r + y) % 5]; });
        s.absolute = Field(-10, -6, 10, 6, [&](int c, int r) { return 20.0 + noise[y] + wobble[(c + 2 * r + y) % 5]; });
        declining.push_back(d);
        flat.push_back(s);
    }
    TrendOptions o;
    const GlobalTrend down = FieldMeanTrend(g, declining, years, std::nullopt, o);
    ASSERT_TRUE(down.valid);
    EXPECT_EQ(down.cells, 60u);  // the field lies within ±10°: no cell near the blind spot
    EXPECT_NEAR(down.slope, -1.0, 0.1);
    EXPECT_LT(down.p, 0.05);
    EXPECT_TRUE(down.combined.allOrders);
    EXPECT_EQ(down.combined.permutations, 120);

    const GlobalTrend level = FieldMeanTrend(g, flat, years, std::nullopt, o);
    ASSERT_TRUE(level.valid);
    EXPECT_LT(std::abs(level.slope), 0.1);
    EXPECT_GT(level.p, 0.05);

    // A rise is no decline.
    std::vector<double> rising = {15, 16, 17.2, 17.9, 19};
    EXPECT_GT(FieldMeanTrend(rising, years, o).p, 0.5);
    // Too few tests.
    EXPECT_FALSE(FieldMeanTrend(std::vector<double>{1, 2}, {0, 1}, o).valid);
}

}  // namespace
}  // namespace bv
