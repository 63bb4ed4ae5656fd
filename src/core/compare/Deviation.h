#pragma once
// Total and pattern deviation on the absolute scale (analysis/AbsoluteSensitivity.h), against the
// person's own baseline, since there are no normal values for ordinary monitors:
// - total deviation TD = S_B − S_A in every cell of the common grid both fields cover;
// - pattern deviation PD = TD − the general height, the ⌊0.15·n⌋-th highest TD (the 85th
//   percentile, the clinical convention) over the n cells outside the blind spot, so that a loss
//   of the whole field leaves PD near 0 and a local loss stands out;
// - the global indices: the mean TD with its limit, and the pattern's spread (SD of PD).
// And the slope of the field's mean S over a series of measurements, tested by the same
// permutation of the order of the tests that the cell-wise trend uses (compare/Trend.h).
//
// A grid cell's S is the area-weighted mean of the positions it overlaps. A censored position
// (never seen, S below S_min) enters as S_min, 0 dB: a bound, not a value. A loss to nothing is
// then counted as a loss to S_min, at least as large as shown; every cell a censored position
// enters is flagged.
//
// The blind spot: the place the run located (catch trials), else the standard place
// (kBlindSpotEccentricity, kBlindSpotElevation) on the tested eye's side, on both sides when the
// eye is not known. Cells overlapping it, or the cell of a position inside it, take no part in
// the general height or the indices.

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/AbsoluteSensitivity.h"
#include "compare/CommonGrid.h"
#include "compare/EyeRule.h"
#include "compare/Trend.h"

namespace bv {

struct MeasurementFacts;

// The limits below were measured by the validity study (bench/study, docs/validity.md) on 300
// pairs of tests of the simulated healthy observer with the default settings. They know the
// simulator, nothing of real eyes or screens: provisional until people have been measured.
//
// The mean TD of a healthy pair lay below −0.75 dB in 5 % of the pairs (SD 0.46 dB): one-sided,
// since only a loss is asked for.
inline constexpr double kMeanDeviationLimitDb = 0.75;
// 95 % of the healthy cells had |PD| up to 5.53 dB. A cell whose PD lies below −this counts as
// worse; about one healthy cell in twenty still does, as in the relative comparison.
inline constexpr double kCellDeviationLimitDb = 5.53;
// The pattern's spread (SD of PD) of a healthy pair exceeded 3.14 dB in 5 % of the pairs (median
// 2.20 dB). It depends on the grid: other settings need their own limit.
inline constexpr double kPatternSpreadLimitDb = 3.14;
// The share of the cells above the general height.
inline constexpr double kGeneralHeightShare = 0.15;
// The blind spot's extent around its centre (a whole blind spot is about 5.5° × 7.5°).
inline constexpr double kBlindSpotHalfWidth = 2.75;
inline constexpr double kBlindSpotHalfHeight = 3.75;

// A measurement's S on a grid: per cell the area-weighted mean S (censored positions as S_min)
// and the share of the covered area that censored positions make up; NaN where the cell lies
// less than half inside the field.
struct AbsoluteOnGrid {
    std::vector<double> db;
    std::vector<double> censoredShare;
};
AbsoluteOnGrid ResampleAbsolute(const AbsoluteField& field, const CommonGrid& grid);

// The ⌊0.15·n⌋-th highest of `td` (the highest when n < 7); NaN when empty.
double GeneralHeight(std::vector<double> td);

struct BlindSpotPlace {
    Degrees centre;
    bool located = false;  // located by the run; else the standard place
};
// Where the blind spot of `m` lies: the located place, else the standard place on the side of
// `eye` (else of the eye the measurement's own blind spot shows), else on both sides.
std::vector<BlindSpotPlace> BlindSpotPlaces(const MeasurementFacts& m, std::optional<TestedEye> eye);
// Cells of `grid` that overlap any of `places`, or the cell of a position of `fields` whose centre
// lies in one: the positions are often larger than the blind spot, and one that was never seen
// there would spread its floor over the cells around it.
std::vector<bool> BlindSpotCells(const CommonGrid& grid, const std::vector<BlindSpotPlace>& places,
                                 const std::vector<const AbsoluteField*>& fields = {});

struct DeviationCell {
    size_t cell = 0;        // index on the grid
    double a = 0, b = 0;    // S, dB
    double total = 0;       // TD = b − a
    double pattern = 0;     // PD = TD − general height
    bool censored = false;  // a censored position enters a or b: the value is a bound
    bool blindSpot = false; // left out of the general height and the indices
    bool worse = false;     // PD below −cellLimit (outside the blind spot)
};

struct Deviation {
    std::vector<DeviationCell> cells;  // every cell both fields cover
    size_t counted = 0;    // cells outside the blind spot
    size_t censored = 0;   // of those, cells a censored position enters
    double generalHeight = 0;
    double meanTotal = 0;  // mean TD over the counted cells
    double meanLimit = kMeanDeviationLimitDb;
    bool meanWorse = false;  // meanTotal < −meanLimit
    double patternSpread = 0;  // sample SD of PD over the counted cells
    double spreadLimit = kPatternSpreadLimitDb;
    bool spreadWorse = false;  // patternSpread > spreadLimit
    double cellLimit = kCellDeviationLimitDb;
    size_t cellsWorse = 0;
};

// TD and PD of B against A on one grid; `blindSpot` marks the cells left out (may be empty).
Deviation DeviationOnGrid(const AbsoluteOnGrid& a, const AbsoluteOnGrid& b, const std::vector<bool>& blindSpot);

// The deviation of measurement `b` against `a` on `grid` (the comparison's grid), the blind
// spots of both left out.
Deviation CompareAbsolute(const CommonGrid& grid, const MeasurementFacts& a, const MeasurementFacts& b,
                          std::optional<TestedEye> eye);

// The slope of the field's mean S over a series.
struct GlobalTrend {
    bool valid = false;       // enough tests of different dates and a common cell
    size_t cells = 0;         // cells every measurement covers, outside the blind spots
    std::vector<double> meanDb;  // per measurement, over those cells
    double slope = 0;         // dB per year
    double p = 1;             // one-sided, of a decline, by permutation of the order of the tests
    CombinedTest combined;    // the permutation test itself
};

// `measurements` with their times in years (same order); the field mean of each over the cells
// of `grid` that every one covers, outside every blind spot, censored positions as S_min.
GlobalTrend FieldMeanTrend(const CommonGrid& grid, const std::vector<MeasurementFacts>& measurements,
                           const std::vector<double>& years, std::optional<TestedEye> eye,
                           const TrendOptions& options);
// The same from field means already computed (at least kMinPointsPerCell of them).
GlobalTrend FieldMeanTrend(const std::vector<double>& meanDb, const std::vector<double>& years,
                           const TrendOptions& options);

}  // namespace bv
