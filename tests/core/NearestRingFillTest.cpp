// The linear fill of empty response-time cells against the rule it replaces: the mean of the
// nearest ring that holds a measured cell, found by widening rings one at a time around every
// empty cell (about n^4 on an n x n grid with one hit).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analysis/NearestRingFill.h"

namespace bv {
namespace {

// The former rule, kept here as the reference.
std::vector<float> RingByRing(const std::vector<float>& cells, int64_t rows, int64_t cols) {
    std::vector<float> out = cells;
    const std::vector<float>& measured = cells;
    const int64_t maxRings = std::max(rows, cols);
    for (int64_t k = 0; k < rows * cols; ++k) {
        if (measured[k] != 0.0f) continue;
        const int64_t row = k / cols;
        const int64_t col = k % cols;
        int64_t a0 = col, a1 = col + 1, b0 = row, b1 = row + 1;
        float value = 0.0f;
        for (int64_t ring = 0; value == 0.0f && ring < maxRings; ++ring) {
            a0 = std::max<int64_t>(a0 - 1, 0);
            a1 = std::min(a1 + 1, cols);
            b0 = std::max<int64_t>(b0 - 1, 0);
            b1 = std::min(b1 + 1, rows);
            float sum = 0.0f;
            int count = 0;
            auto add = [&](int64_t r, int64_t c) {
                const float v = measured[r * cols + c];
                if (v > 0.0f) {
                    sum += v;
                    ++count;
                }
            };
            for (int64_t c = a0; c < a1; ++c) add(b0, c);
            for (int64_t c = a0; c < a1; ++c) add(b1 - 1, c);
            for (int64_t r = b0 + 1; r < b1 - 1; ++r) add(r, a0);
            for (int64_t r = b0 + 1; r < b1 - 1; ++r) add(r, a1 - 1);
            if (count > 1) sum /= static_cast<float>(count);
            value = sum;
        }
        out[k] = value;
    }
    return out;
}

struct Grid {
    int64_t rows, cols;
    std::vector<float> cells;
};

// Random grids from 1 x 1 to 40 x 40 with 0 to 60 % measured cells and some negative and NaN
// cells (neither measured nor filled). `value` draws a measured value.
template <class Draw>
std::vector<Grid> RandomGrids(uint32_t seed, int count, Draw value) {
    std::mt19937 rng(seed);
    std::vector<Grid> grids;
    for (int g = 0; g < count; ++g) {
        Grid grid{std::uniform_int_distribution<int64_t>(1, 40)(rng), std::uniform_int_distribution<int64_t>(1, 40)(rng), {}};
        const double density = std::uniform_real_distribution<double>(0.0, 0.6)(rng) * (g % 5 == 0 ? 0.02 : 1.0);
        for (int64_t k = 0; k < grid.rows * grid.cols; ++k) {
            const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
            if (u < density) grid.cells.push_back(value(rng));
            else if (u > 0.995) grid.cells.push_back(std::numeric_limits<float>::quiet_NaN());
            else if (u > 0.99) grid.cells.push_back(-0.25f);
            else grid.cells.push_back(0.0f);
        }
        grids.push_back(std::move(grid));
    }
    return grids;
}

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Values in steps of 1/64 up to 4 s: every sum is exact in float and double, so both rules
// must give the same bits whatever order they add in.
TEST(NearestRingFillTest, EqualsTheRingByRingRuleBitForBitOnRandomGrids) {
    auto dyadic = [](std::mt19937& rng) { return static_cast<float>(std::uniform_int_distribution<int>(1, 256)(rng)) / 64.0f; };
    int filled = 0;
    for (const Grid& g : RandomGrids(20260101, 600, dyadic)) {
        const std::vector<float> expected = RingByRing(g.cells, g.rows, g.cols);
        std::vector<float> actual = g.cells;
        FillEmptyCells(actual, g.rows, g.cols);
        for (size_t k = 0; k < actual.size(); ++k) {
            ASSERT_TRUE(SameFloat(expected[k], actual[k]))
                << g.rows << "x" << g.cols << " cell " << k << ": " << expected[k] << " vs " << actual[k];
            if (g.cells[k] == 0.0f && actual[k] > 0.0f) ++filled;
        }
    }
    EXPECT_GT(filled, 10000);  // the grids really exercise the fill
}

// Arbitrary times: the old rule added floats in its walking order, the new one adds in double;
// the same cells are filled from the same ring, the means differ at most in the last bits.
TEST(NearestRingFillTest, EqualsTheRingByRingRuleForArbitraryTimes) {
    auto time = [](std::mt19937& rng) { return std::uniform_real_distribution<float>(0.05f, 2.5f)(rng); };
    for (const Grid& g : RandomGrids(7, 300, time)) {
        const std::vector<float> expected = RingByRing(g.cells, g.rows, g.cols);
        std::vector<float> actual = g.cells;
        FillEmptyCells(actual, g.rows, g.cols);
        for (size_t k = 0; k < actual.size(); ++k) {
            if (std::isnan(expected[k]) || expected[k] <= 0.0f) {
                ASSERT_TRUE(SameFloat(expected[k], actual[k])) << "cell " << k;
            } else {
                ASSERT_NEAR(actual[k], expected[k], expected[k] * 2e-6f) << g.rows << "x" << g.cols << " cell " << k;
            }
        }
    }
}

TEST(NearestRingFillTest, OneHitFillsALargeGridWithItsValueAndNoHitLeavesItEmpty) {
    const int64_t n = 300;
    std::vector<float> cells(static_cast<size_t>(n * n), 0.0f);
    FillEmptyCells(cells, n, n);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](float v) { return v == 0.0f; }));
    cells[static_cast<size_t>(n * 17 + 250)] = 0.625f;
    FillEmptyCells(cells, n, n);
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](float v) { return v == 0.625f; }));
}

TEST(NearestRingFillTest, AGridLargerThanItsCellsIsLeftAlone) {
    std::vector<float> cells{0.0f, 1.0f, 0.0f};
    FillEmptyCells(cells, 2, 2);
    EXPECT_EQ(cells, (std::vector<float>{0.0f, 1.0f, 0.0f}));
}

}  // namespace
}  // namespace bv
