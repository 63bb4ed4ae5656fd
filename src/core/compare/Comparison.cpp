/*
 * Puts two field maps on a grid chosen for both and keeps the B − A difference of every cell that
 * both resample to a number.
 */
#include "compare/Comparison.h"

#include <array>
#include <cmath>

namespace bv {

Comparison CompareFields(const FieldMap& a, const FieldMap& b, double limitDb) {
    Comparison out;
    out.limitDb = limitDb;
    // The maps are copied into an array because ChooseCommonGrid takes a span.
    const std::array<FieldMap, 2> both{a, b};
    out.grid = ChooseCommonGrid(both);
    const std::vector<double> va = Resample(a, out.grid);
    const std::vector<double> vb = Resample(b, out.grid);
    double sum = 0;
    for (size_t k = 0; k < va.size(); ++k) {
        if (std::isnan(va[k]) || std::isnan(vb[k])) continue;
        CellDifference d;
        d.cell = k;
        d.a = va[k];
        d.b = vb[k];
        d.diff = vb[k] - va[k];
        d.beyondRetest = std::abs(d.diff) > limitDb;
        // With limit 3.7, a difference of −4.2 counts as worse; exactly ±3.7 is not beyond the
        // limit.
        if (d.beyondRetest) ++(d.diff < 0 ? out.summary.worse : out.summary.better);
        sum += d.diff;
        out.cells.push_back(d);
    }
    out.summary.cells = out.cells.size();
    // With no common cell the mean is 0, not NaN.
    out.summary.meanDiff = out.cells.empty() ? 0.0 : sum / static_cast<double>(out.cells.size());
    return out;
}

}  // namespace bv
