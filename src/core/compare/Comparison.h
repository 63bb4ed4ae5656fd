#pragma once
// Two measurements of one eye on a common grid: B − A in relative dB in every cell both fields
// cover, and the cells whose change lies beyond the test–retest limit.

#include <cstddef>
#include <vector>

#include "compare/CommonGrid.h"

namespace bv {

// PROVISIONAL. The 95 % limit of the per-cell difference between two tests of the same eye, in
// relative dB, until the validity study measures it for this program. Derived from simulated
// pairs of the default observer (see docs/architecture.md, "Comparison"); it knows nothing of
// real patients.
inline constexpr double kProvisionalRetestLimitDb = 3.7;

struct CellDifference {
    size_t cell = 0;  // index on the grid
    double a = 0, b = 0;  // relative dB
    double diff = 0;      // b − a
    bool beyondRetest = false;
};

struct ComparisonSummary {
    size_t cells = 0;     // cells both fields cover
    size_t worse = 0;     // diff below −limit
    size_t better = 0;    // diff above +limit
    double meanDiff = 0;  // dB, over the compared cells
};

struct Comparison {
    CommonGrid grid;
    double limitDb = kProvisionalRetestLimitDb;
    std::vector<CellDifference> cells;
    ComparisonSummary summary;
};

// `a` and `b` on one grid chosen for both. A cell changes beyond the test–retest limit when
// |b − a| exceeds `limitDb`.
Comparison CompareFields(const FieldMap& a, const FieldMap& b, double limitDb = kProvisionalRetestLimitDb);

}  // namespace bv
