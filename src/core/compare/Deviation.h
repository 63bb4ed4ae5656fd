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

// The 95 % limit of the mean TD of two tests of a healthy eye: the field mean of S varied by SD
// 0.24 dB per test on the simulated healthy observer (issue 20), so a pair's difference by
// 0.24·√2 dB, and 1.96 times that is about 0.7 dB. Provisional: the validity study replaces it.
inline constexpr double kProvisionalMeanDeviationLimitDb = 0.7;
// The per-position difference of S between two healthy tests had SD 2.45 … 3.03 dB; 1.96 times
// the larger is about 6 dB. A cell whose PD lies below −this counts as worse. Provisional.
inline constexpr double kProvisionalCellDeviationLimitDb = 6.0;
// The pattern's spread (SD of PD) above which the pattern counts as changed. It depends on the
// grid: six healthy pairs of the simulated observer spread 1.77 … 2.28 dB with the default
// settings (interpolated maps, 2° cells) and 1.25 … 1.43 dB with 8 rows, 2 scans and no
// interpolation. Provisional, set with room above health; the validity study replaces it.
inline constexpr double kProvisionalPatternSpreadLimitDb = 2.6;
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
    double meanLimit = kProvisionalMeanDeviationLimitDb;
    bool meanWorse = false;  // meanTotal < −meanLimit
    double patternSpread = 0;  // sample SD of PD over the counted cells
    double spreadLimit = kProvisionalPatternSpreadLimitDb;
    bool spreadWorse = false;  // patternSpread > spreadLimit
    double cellLimit = kProvisionalCellDeviationLimitDb;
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
