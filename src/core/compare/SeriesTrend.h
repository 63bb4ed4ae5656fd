#pragma once
// The trend of a series of measurements as the command-line tool and the desktop program show
// it: the measurements put in date order, their maps on one common grid, the general height of
// each taken out, the pointwise regressions and the combined permutation test.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "compare/CommonGrid.h"
#include "compare/Deviation.h"
#include "compare/MeasurementFacts.h"
#include "compare/Trend.h"

namespace bv {

struct SeriesTrend {
    CommonGrid grid;
    TrendResult result;
    size_t declining = 0;  // cells with p < kCellDeclineLevel
    GlobalTrend global;    // the slope of the field's mean S (absolute scale)
    Deviation latest;      // the last test against the first on the absolute scale
};

// Whole-field verdict of the combined test: below this p-value the field counts as worsening.
inline constexpr double kFieldWorseLevel = 0.05;

// What the combined test says of the whole field, in the words of the page: "Getting worse (p <
// 0.05)", "No significant worsening", or, when these tests cannot reach the level at all, "3
// tests cannot show a significant worsening (smallest possible p = 0.167); at least 4 tests on
// different dates are needed".
enum class FieldVerdict { kWorse, kNotSignificant, kCannotReach };
FieldVerdict WholeFieldVerdict(const CombinedTest& k);
std::string WholeFieldText(const CombinedTest& k, size_t tests);

// "A trend needs at least 3 measurements (got 2)." when there are too few, else empty.
std::string TooFewForTrend(size_t files);

// Sorts `measurements` by date (files of the same instant keep their order) and analyses them,
// the relative maps cell by cell and the field's mean S as a whole (`eye` places the standard
// blind spot where a file has no located one). Nothing, with the reason in `error`, when all
// have the same date or no cell has enough values.
std::optional<SeriesTrend> TrendOfSeries(std::vector<MeasurementFacts>& measurements, const TrendOptions& options,
                                         std::string& error, std::optional<TestedEye> eye = std::nullopt);

}  // namespace bv
