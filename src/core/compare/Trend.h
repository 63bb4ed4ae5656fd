#pragma once
// The trend of one eye over a series of measurements on a common grid: a linear regression of
// sensitivity (relative dB) against time in years in every cell, with the one-sided p-value of
// a decline, and one combined test of the whole field by permutation of the order of the tests
// (the statistic is Fisher's −Σ ln p over the cells; its distribution comes from the same
// analysis with the measurements reassigned to the dates in every other order).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv {

struct TrendInput {
    std::vector<double> years;                // time of each measurement, years from any origin
    std::vector<std::vector<double>> values;  // [measurement][grid cell], relative dB, NaN empty
};

// What the permutation test adds up over the cells.
enum class CombinedStatistic {
    kAllCells,       // −Σ ln p over every cell (Fisher)
    kDecliningCells, // −Σ ln p over the cells with p < kDecliningCellLevel
};
// The pointwise level below which a cell enters the kDecliningCells statistic.
inline constexpr double kDecliningCellLevel = 0.05;

struct TrendOptions {
    // Random orders drawn when there are more orders than this (at least kMinPermutations).
    int32_t permutations = 1000;
    uint64_t seed = 1;
    CombinedStatistic statistic = CombinedStatistic::kDecliningCells;
};

// Fewer random orders would make the combined p-value too coarse to trust.
inline constexpr int32_t kMinPermutations = 1000;
// Up to this many tests every order is used (7! = 5040): the p-value is then exact.
inline constexpr int32_t kMaxTestsForAllOrders = 7;
// A cell needs this many measured values for a slope.
inline constexpr int32_t kMinPointsPerCell = 3;
// The pointwise level at which a cell counts as declining on the page and in the summary.
inline constexpr double kCellDeclineLevel = 0.01;

struct CellTrend {
    size_t cell = 0;    // index on the grid
    int32_t n = 0;      // measurements with a value here
    double slope = 0;   // dB per year
    double p = 1;       // one-sided p-value for slope < 0
};

struct CombinedTest {
    double statistic = 0;     // −Σ ln p over the cells counted, observed order
    double p = 1;             // share of orders with a statistic at least as large
    int64_t permutations = 0; // orders evaluated, the observed one included
    bool allOrders = false;   // every order was used
    // The smallest p-value these tests can give at all: the observed order among all orders, less
    // the orders that only exchange tests of the same date (they give the same statistic). With
    // three tests on three dates it is 1/6, so no trend of three can reach p < 0.05.
    double smallestP = 0;
};

// The fewest tests on different dates whose smallest p-value lies below `level` (4 for 0.05).
int32_t TestsNeededBelow(double level);

struct TrendResult {
    std::vector<CellTrend> cells;  // cells with at least kMinPointsPerCell values and a slope
    CombinedTest combined;
};

// Takes each measurement's general height out of its values: its median over the cells every
// measurement covers is subtracted from all its cells. Map values are relative to each
// measurement's own normalisation, so a defect that grows lifts the rest of the map; without
// this, that lift would hide the decline from the one-sided test. Nothing changes when no cell
// is covered by all.
void RemoveGeneralHeight(TrendInput& input);

// The analysis. The input must hold one value row per time, each as long as the first.
TrendResult AnalyseTrend(const TrendInput& input, const TrendOptions& options);

// Slope and one-sided decline p-value of y against t (same length ≥ 3, at least two distinct
// t). A perfect fit gives p = 0 for a decline and 1 for a rise; a flat series p = 0.5.
struct LineFit {
    double slope = 0;
    double p = 0.5;
};
LineFit FitDecline(const double* t, const double* y, size_t n);

}  // namespace bv
