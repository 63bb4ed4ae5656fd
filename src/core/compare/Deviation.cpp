/*
 * Computes the total and pattern deviation of one measurement against another, and the trend of
 * the field mean over a series, on the absolute scale. PositionMap turns a field into map cells,
 * and ResampleAbsolute resamples them twice: once for the values and once for the censored share.
 * BlindSpotCells marks cells from the located or standard places and from positions lying inside
 * them, and DeviationOnGrid combines the two resampled fields with that mask. The series
 * FieldMeanTrend reuses the same steps, averages each measurement over the cells all of them
 * share, and hands the means to the trend analysis as one cell.
 */
#include "compare/Deviation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "analysis/BlindSpot.h"
#include "compare/MeasurementFacts.h"
#include "util/SampleStats.h"

namespace bv {
namespace {

// The field's positions as map cells, each with the value `of` gives it.
FieldMap PositionMap(const AbsoluteField& field, double (*of)(const PositionSensitivity&)) {
    // An unplaced field gives an empty map, which resamples to all NaN. Positions with zero,
    // negative or non-finite area are dropped.
    FieldMap map;
    if (!field.placed) return map;
    for (const PositionSensitivity& p : field.positions) {
        FieldCell c;
        c.rect = {p.left, p.right, p.bottom, p.top};
        c.value = of(p);
        if (c.rect.Area() > 0 && std::isfinite(c.rect.Area())) map.cells.push_back(c);
    }
    return map;
}

DegreeRect Extent(const BlindSpotPlace& b) {
    return {b.centre.x - kBlindSpotHalfWidth, b.centre.x + kBlindSpotHalfWidth, b.centre.y - kBlindSpotHalfHeight,
            b.centre.y + kBlindSpotHalfHeight};
}

bool Overlaps(const DegreeRect& r, const DegreeRect& s) {
    return r.left < s.right && r.right > s.left && r.bottom < s.top && r.top > s.bottom;
}

bool Inside(const Degrees& p, const DegreeRect& s) {
    return p.x >= s.left && p.x <= s.right && p.y >= s.bottom && p.y <= s.top;
}

}  // namespace

AbsoluteOnGrid ResampleAbsolute(const AbsoluteField& field, const CommonGrid& grid) {
    AbsoluteOnGrid out;
    // The lambdas capture nothing, so they convert to the function pointer PositionMap takes.
    out.db = ResampleMean(PositionMap(field, [](const PositionSensitivity& p) {
                              return p.Censored() ? kSensitivityFloorDb : p.db;
                          }),
                          grid);
    // Resampling 0 and 1 gives the censored fraction of the covered area, e.g. 0.25 when a quarter
    // of it is censored.
    out.censoredShare =
        ResampleMean(PositionMap(field, [](const PositionSensitivity& p) { return p.Censored() ? 1.0 : 0.0; }), grid);
    return out;
}

double GeneralHeight(std::vector<double> td) {
    if (td.empty()) return std::numeric_limits<double>::quiet_NaN();
    // The rank is ⌊0.15·n⌋ but at least 1: n = 20 gives the 3rd highest, and n = 6 gives
    // floor(0.9) = 0, raised to 1, the highest.
    const auto rank = std::max<size_t>(
        1, static_cast<size_t>(std::floor(kGeneralHeightShare * static_cast<double>(td.size()))));
    const auto at = td.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    // With std::greater, nth_element places the rank-th highest at `at`; td is taken by value, so
    // the caller's order is untouched.
    std::nth_element(td.begin(), at, td.end(), std::greater<>());
    return *at;
}

std::vector<BlindSpotPlace> BlindSpotPlaces(const MeasurementFacts& m, std::optional<TestedEye> eye) {
    // A located centre is the only place returned, whatever `eye` says.
    if (m.blindSpotCentre) return {{*m.blindSpotCentre, true}};
    if (!eye) eye = m.blindSpotEye;
    std::vector<BlindSpotPlace> out;
    // When neither the argument nor the measurement names an eye, both sides are returned.
    for (const TestedEye side : {TestedEye::kRight, TestedEye::kLeft}) {
        if (eye && *eye != side) continue;
        const double x = side == TestedEye::kRight ? kBlindSpotEccentricity : -kBlindSpotEccentricity;
        out.push_back({{x, kBlindSpotElevation}, false});
    }
    return out;
}

std::vector<bool> BlindSpotCells(const CommonGrid& grid, const std::vector<BlindSpotPlace>& places,
                                 const std::vector<const AbsoluteField*>& fields) {
    std::vector<DegreeRect> areas;
    for (const BlindSpotPlace& b : places) {
        const DegreeRect spot = Extent(b);
        areas.push_back(spot);
        for (const AbsoluteField* f : fields) {
            if (f == nullptr || !f->placed) continue;
            for (const PositionSensitivity& p : f->positions) {
                // The whole rectangle of a position whose centre lies in the spot joins the areas,
                // so a cell touching that position is marked even when it misses the spot itself.
                if (Inside(p.at, spot)) areas.push_back({p.left, p.right, p.bottom, p.top});
            }
        }
    }
    std::vector<bool> out(grid.Cells(), false);
    for (size_t k = 0; k < out.size(); ++k) {
        const DegreeRect r = grid.Rect(k);
        // Overlaps uses strict comparisons, so a grid cell that only shares an edge with an area
        // stays unmarked.
        out[k] = std::any_of(areas.begin(), areas.end(), [&](const DegreeRect& a) { return Overlaps(r, a); });
    }
    return out;
}

Deviation DeviationOnGrid(const AbsoluteOnGrid& a, const AbsoluteOnGrid& b, const std::vector<bool>& blindSpot) {
    Deviation d;
    // Only indices present in both are compared, and a cell NaN in either field is skipped.
    const size_t n = std::min(a.db.size(), b.db.size());
    std::vector<double> counted;
    for (size_t k = 0; k < n; ++k) {
        if (std::isnan(a.db[k]) || std::isnan(b.db[k])) continue;
        DeviationCell c;
        c.cell = k;
        c.a = a.db[k];
        c.b = b.db[k];
        c.total = c.b - c.a;
        // The size checks allow a censoredShare shorter than db; any censored share above 0 in
        // either field marks the cell.
        c.censored = (k < a.censoredShare.size() && a.censoredShare[k] > 0) ||
                     (k < b.censoredShare.size() && b.censoredShare[k] > 0);
        c.blindSpot = k < blindSpot.size() && blindSpot[k];
        if (!c.blindSpot) {
            counted.push_back(c.total);
            if (c.censored) ++d.censored;
        }
        d.cells.push_back(c);
    }
    d.counted = counted.size();
    // When every common cell lies in the blind spot, the general height, indices and flags keep
    // their defaults.
    if (counted.empty()) return d;
    d.generalHeight = GeneralHeight(counted);
    d.meanTotal = SampleMean(counted);
    for (DeviationCell& c : d.cells) {
        // PD is computed for blind-spot cells too, but they can never be worse.
        c.pattern = c.total - d.generalHeight;
        c.worse = !c.blindSpot && c.pattern < -d.cellLimit;
        if (c.worse) ++d.cellsWorse;
    }
    // PD differs from TD by one constant: its spread is that of TD.
    d.patternSpread = SampleSd(counted);
    // The limits come from the fields of d, at their defaults here: a mean TD of −0.9 dB is below
    // −0.75 and sets meanWorse.
    d.meanWorse = d.meanTotal < -d.meanLimit;
    d.spreadWorse = d.patternSpread > d.spreadLimit;
    return d;
}

Deviation CompareAbsolute(const CommonGrid& grid, const MeasurementFacts& a, const MeasurementFacts& b,
                          std::optional<TestedEye> eye) {
    // Both measurements' places are pooled, so a cell in the blind spot of either is left out.
    std::vector<BlindSpotPlace> places = BlindSpotPlaces(a, eye);
    const std::vector<BlindSpotPlace> more = BlindSpotPlaces(b, eye);
    places.insert(places.end(), more.begin(), more.end());
    return DeviationOnGrid(ResampleAbsolute(a.absolute, grid), ResampleAbsolute(b.absolute, grid),
                           BlindSpotCells(grid, places, {&a.absolute, &b.absolute}));
}

GlobalTrend FieldMeanTrend(const std::vector<double>& meanDb, const std::vector<double>& years,
                           const TrendOptions& options) {
    GlobalTrend g;
    g.meanDb = meanDb;
    const size_t tests = std::min(meanDb.size(), years.size());
    // With too few tests the result is invalid but still carries meanDb.
    if (tests < static_cast<size_t>(kMinPointsPerCell)) return g;
    // One "cell", the field mean, through the permutation test of the cell-wise trend: with the
    // sum over all cells its statistic is −ln p of this one slope.
    TrendInput in;
    // The years are cut to the number of tests, so both lists have the same length.
    in.years.assign(years.begin(), years.begin() + static_cast<std::ptrdiff_t>(tests));
    for (size_t m = 0; m < tests; ++m) in.values.push_back({meanDb[m]});
    TrendOptions o = options;
    o.statistic = CombinedStatistic::kAllCells;
    const TrendResult r = AnalyseTrend(in, o);
    if (r.cells.empty()) return g;
    g.valid = true;
    g.slope = r.cells.front().slope;
    g.combined = r.combined;
    g.p = r.combined.p;
    return g;
}

GlobalTrend FieldMeanTrend(const CommonGrid& grid, const std::vector<MeasurementFacts>& measurements,
                           const std::vector<double>& years, std::optional<TestedEye> eye,
                           const TrendOptions& options) {
    std::vector<BlindSpotPlace> places;
    std::vector<AbsoluteOnGrid> on;
    std::vector<const AbsoluteField*> fields;
    for (const MeasurementFacts& m : measurements) {
        const std::vector<BlindSpotPlace> p = BlindSpotPlaces(m, eye);
        places.insert(places.end(), p.begin(), p.end());
        on.push_back(ResampleAbsolute(m.absolute, grid));
        fields.push_back(&m.absolute);
    }
    const std::vector<bool> blind = BlindSpotCells(grid, places, fields);
    std::vector<size_t> common;
    // A cell counts only when no measurement has NaN there and it lies outside every blind spot.
    for (size_t k = 0; k < grid.Cells(); ++k) {
        const bool all = std::all_of(on.begin(), on.end(), [&](const AbsoluteOnGrid& g) { return !std::isnan(g.db[k]); });
        if (all && !blind[k]) common.push_back(k);
    }
    std::vector<double> means;
    // With no common cell, means stays empty, so the call below returns an invalid trend.
    if (!common.empty()) {
        for (const AbsoluteOnGrid& g : on) {
            double sum = 0;
            for (size_t k : common) sum += g.db[k];
            means.push_back(sum / static_cast<double>(common.size()));
        }
    }
    GlobalTrend g = FieldMeanTrend(means, years, options);
    // The cell count is set after the call, so it is filled in even when the trend is invalid.
    g.cells = common.size();
    return g;
}

}  // namespace bv
