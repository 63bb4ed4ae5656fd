// Compare and trend over twenty measurements of one simulated eye (five years, default
// settings): the time of the analysis alone, the measurements already open. Twenty tests mean
// more orders than can all be tried: the trend draws 1000 random orders.

#include <chrono>
#include <cstdio>
#include <vector>

#include "StudyRun.h"
#include "compare/CommonGrid.h"
#include "compare/Comparison.h"
#include "compare/Trend.h"

namespace {

constexpr int kMeasurements = 20;
// A mean Gregorian year in seconds, used both to space the tests and to turn time differences back
// into years.
constexpr double kYear = 365.2425 * 86400;

// Milliseconds elapsed since the given steady-clock point.
double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
    std::vector<bv::MeasurementFacts> tests(kMeasurements);
    // Runs the 20 simulated tests with 2 as ForEachTask's second argument; each task writes only
    // its own slot of tests.
    bv::study::ForEachTask(kMeasurements, 2, [&](int64_t i, bv::AppState& app) {
        bv::study::SimulatedTest t;
        // Starts lie a quarter year apart from a fixed start, so the 20 tests span 4.75 years.
        t.wallStart = 1'800'000'000 + static_cast<int64_t>(static_cast<double>(i) * kYear / 4);
        // A distinct observer seed for each test keeps them from being copies of one another.
        t.observerSeed = 500 + static_cast<uint64_t>(i);
        tests[static_cast<size_t>(i)] = bv::study::RunSimulatedTest(app, t);
    });

    // The clock starts only after all tests exist, so only the analysis is timed.
    auto t0 = std::chrono::steady_clock::now();
    size_t cells = 0;
    // Pairs the first test with each later one, giving 19 pairs; the cell count is summed so the
    // work done is visible.
    for (int k = 1; k < kMeasurements; ++k) cells += bv::CompareFields(tests[0].field, tests[k].field).cells.size();
    const double compareMs = Ms(t0);
    std::printf("compare: %d pairs in %.2f ms (%.3f ms each, %zu cells in all)\n", kMeasurements - 1, compareMs,
                compareMs / (kMeasurements - 1), cells);

    // The same trend is computed twice, once for each combined statistic, and each pass is timed
    // separately, including grid choice and resampling.
    for (const auto statistic : {bv::CombinedStatistic::kDecliningCells, bv::CombinedStatistic::kAllCells}) {
        t0 = std::chrono::steady_clock::now();
        std::vector<bv::FieldMap> maps;
        for (const bv::MeasurementFacts& m : tests) maps.push_back(m.field);
        // One grid is chosen from all 20 maps, and every map is resampled onto it so that cells
        // line up across tests.
        const bv::CommonGrid grid = bv::ChooseCommonGrid(maps);
        bv::TrendInput in;
        for (const bv::MeasurementFacts& m : tests) {
            // Years count from the first test, so test k sits at about k / 4 years.
            in.years.push_back(static_cast<double>(m.measuredAt - tests[0].measuredAt) / kYear);
            in.values.push_back(bv::Resample(m.field, grid));
        }
        // Applied to the input in place before AnalyseTrend reads it.
        bv::RemoveGeneralHeight(in);
        bv::TrendOptions options;
        options.statistic = statistic;
        const bv::TrendResult r = bv::AnalyseTrend(in, options);
        // Reports how many orders the permutation test actually drew and the combined p of the
        // chosen statistic.
        std::printf("trend (%s): %d measurements, %zu cells, %lld orders in %.1f ms (combined p %.3f)\n",
                    statistic == bv::CombinedStatistic::kAllCells ? "all cells" : "declining cells", kMeasurements,
                    r.cells.size(), static_cast<long long>(r.combined.permutations), Ms(t0), r.combined.p);
    }
    return 0;
}
