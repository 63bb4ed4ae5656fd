/*
 * Turns a series of measurement facts into the trend the pages show. TrendOfSeries checks the
 * count and sorts by date. It puts every map on one common grid, with times in years from the
 * first test. It then runs the field-mean trend, the first-against-last comparison, the height
 * removal and the pointwise analysis, in that order. WholeFieldVerdict and WholeFieldText turn the
 * combined permutation test into the page's wording.
 */
#include "compare/SeriesTrend.h"

#include <algorithm>
#include <cstdio>

namespace bv {
namespace {

// The mean Gregorian year: a difference of 31556952 seconds counts as exactly 1.0 year.
constexpr double kSecondsPerYear = 365.2425 * 86400;

}  // namespace

FieldVerdict WholeFieldVerdict(const CombinedTest& k) {
    // kCannotReach means even the smallest possible p is not below the level. With three tests on
    // three dates, smallestP is 1/6 ≈ 0.167, so any p gives kCannotReach.
    if (k.p < kFieldWorseLevel) return FieldVerdict::kWorse;
    return k.smallestP < kFieldWorseLevel ? FieldVerdict::kNotSignificant : FieldVerdict::kCannotReach;
}

std::string WholeFieldText(const CombinedTest& k, size_t tests) {
    char text[200];
    // Each case either fills `text` or returns a literal.
    switch (WholeFieldVerdict(k)) {
        case FieldVerdict::kWorse:
            std::snprintf(text, sizeof text, "Getting worse (p < %.2f)", kFieldWorseLevel);
            break;
        case FieldVerdict::kNotSignificant:
            return "No significant worsening";
        case FieldVerdict::kCannotReach:
            std::snprintf(text, sizeof text,
                          "%zu tests cannot show a significant worsening (smallest possible p = %.3f); at least %d "
                          "tests on different dates are needed",
                          tests, k.smallestP, TestsNeededBelow(kFieldWorseLevel));
            break;
    }
    return text;
}

std::string TooFewForTrend(size_t files) {
    // Empty means enough. With kMinPointsPerCell at 3, two files give "A trend needs at least 3
    // measurements (got 2)."
    if (files >= static_cast<size_t>(kMinPointsPerCell)) return {};
    return "A trend needs at least " + std::to_string(kMinPointsPerCell) + " measurements (got " +
           std::to_string(files) + ").";
}

std::optional<SeriesTrend> TrendOfSeries(std::vector<MeasurementFacts>& measurements, const TrendOptions& options,
                                         std::string& error, std::optional<TestedEye> eye) {
    // Assigning here also leaves `error` empty on a successful run.
    if (error = TooFewForTrend(measurements.size()); !error.empty()) return std::nullopt;
    std::stable_sort(measurements.begin(), measurements.end(),
                     [](const MeasurementFacts& x, const MeasurementFacts& y) { return x.measuredAt < y.measuredAt; });
    // After sorting, equal first and last times mean every time is equal.
    if (measurements.front().measuredAt == measurements.back().measuredAt) {
        error = "All measurements have the same date: no trend over time can be computed.";
        return std::nullopt;
    }
    SeriesTrend t;
    std::vector<FieldMap> maps;
    for (const MeasurementFacts& m : measurements) maps.push_back(m.field);
    t.grid = ChooseCommonGrid(maps);
    TrendInput in;
    // Years count from the earliest test; one 15778476 seconds later gets 0.5.
    const int64_t origin = measurements.front().measuredAt;
    for (const MeasurementFacts& m : measurements) {
        in.years.push_back(static_cast<double>(m.measuredAt - origin) / kSecondsPerYear);
        in.values.push_back(Resample(m.field, t.grid));
    }
    // The mean trend and the first-against-last comparison read the measurements themselves, so
    // the height removal below does not touch them.
    t.global = FieldMeanTrend(t.grid, measurements, in.years, eye, options);
    t.latest = CompareAbsolute(t.grid, measurements.front(), measurements.back(), eye);
    RemoveGeneralHeight(in);
    // Runs on the height-corrected values, so the pointwise slopes are relative to each map's own
    // median.
    t.result = AnalyseTrend(in, options);
    // Empty when no cell has kMinPointsPerCell values spread over more than one date.
    if (t.result.cells.empty()) {
        error = "No cell is covered by " + std::to_string(kMinPointsPerCell) +
                " measurements of different dates: no trend.";
        return std::nullopt;
    }
    // Counts cells at the stricter page level kCellDeclineLevel (0.01), not kDecliningCellLevel.
    t.declining = static_cast<size_t>(std::count_if(t.result.cells.begin(), t.result.cells.end(),
                                                    [](const CellTrend& c) { return c.p < kCellDeclineLevel; }));
    return t;
}

}  // namespace bv
