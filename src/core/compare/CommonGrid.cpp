/*
 * Builds a square degree grid over several field maps and resamples a map onto it by area overlap.
 * ChooseCommonGrid fixes the step and the integer column and row ranges, and Rect turns a cell
 * index back into its rectangle. ResampleMean sorts the map cells by the grid rows they touch,
 * then takes each grid cell's coverage-weighted mean. Resample converts those means to relative
 * dB. Rect divides by columns, so it needs a grid with columns above 0.
 */
#include "compare/CommonGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bv {
namespace {

// Finer steps would only spread one map cell over many grid cells; coarser than this a grid
// cell would average over different parts of the field.
constexpr double kStepQuantum = 0.5;
constexpr double kMaxStep = 20.0;
// A grid cell belongs to a map when at least this part of it is covered.
constexpr double kMinCoverage = 0.5;

// Each cell's side is the square root of its area; for an even count the upper middle is taken
// (sides 1, 2, 3, 4 give 3). Only non-empty maps reach this, since ChooseCommonGrid skips empty
// ones.
double MedianCellSize(const FieldMap& map) {
    std::vector<double> sizes;
    sizes.reserve(map.cells.size());
    for (const FieldCell& c : map.cells) sizes.push_back(std::sqrt(c.rect.Area()));
    auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    return *mid;
}

}  // namespace

DegreeRect CommonGrid::Rect(size_t k) const {
    const auto r = static_cast<int32_t>(k / static_cast<size_t>(columns));
    const auto c = static_cast<int32_t>(k % static_cast<size_t>(columns));
    const double x0 = (firstColumn + c) * step;
    // Row 0 is the top row, with its upper edge at (firstRow + rows)·step: with firstRow −3, 6
    // rows and step 2, row 0 spans y 4 to 6.
    const double yTop = (firstRow + rows - r) * step;
    return {x0, x0 + step, yTop - step, yTop};
}

Degrees CommonGrid::Centre(size_t k) const {
    const DegreeRect r = Rect(k);
    return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}

CommonGrid ChooseCommonGrid(std::span<const FieldMap> maps) {
    CommonGrid grid;
    double step = 0;
    double left = std::numeric_limits<double>::infinity(), bottom = left;
    double right = -left, top = -left;
    for (const FieldMap& m : maps) {
        if (m.Empty()) continue;
        step = std::max(step, MedianCellSize(m));
        for (const FieldCell& c : m.cells) {
            left = std::min(left, c.rect.left);
            right = std::max(right, c.rect.right);
            bottom = std::min(bottom, c.rect.bottom);
            top = std::max(top, c.rect.top);
        }
    }
    // The test !(step > 0) also catches NaN; infinite bounds mean no map contributed a cell.
    if (!(step > 0) || !std::isfinite(left + right + bottom + top)) return grid;
    // A median side of 3.2° gives ceil(6.4) = 7 quanta, a step of 3.5°, kept within 0.5° to 20°.
    grid.step = std::clamp(std::ceil(step / kStepQuantum) * kStepQuantum, kStepQuantum, kMaxStep);
    // Floor and ceil push the edges out to multiples of the step: with a left edge of −27.3 and
    // step 3.5, floor(−7.8) = −8 puts the first column at −28.
    grid.firstColumn = static_cast<int32_t>(std::floor(left / grid.step));
    grid.columns = static_cast<int32_t>(std::ceil(right / grid.step)) - grid.firstColumn;
    grid.firstRow = static_cast<int32_t>(std::floor(bottom / grid.step));
    grid.rows = static_cast<int32_t>(std::ceil(top / grid.step)) - grid.firstRow;
    return grid;
}

double ToRelativeDb(double value) {
    // The floor is 10^−3. Values at or below it, zero and negatives included, become −30 dB
    // instead of −infinity or NaN.
    const double floor = std::pow(10.0, kFloorDb / 10);
    return 10 * std::log10(std::max(value, floor));
}

std::vector<double> Resample(const FieldMap& map, const CommonGrid& grid) {
    std::vector<double> out = ResampleMean(map, grid);
    for (double& v : out) {
        // Cells left NaN by ResampleMean stay NaN.
        if (!std::isnan(v)) v = ToRelativeDb(v);
    }
    return out;
}

std::vector<double> ResampleMean(const FieldMap& map, const CommonGrid& grid) {
    std::vector<double> out(grid.Cells(), std::numeric_limits<double>::quiet_NaN());
    // Without cells there are no rows for byRow and no columns for Rect to divide by.
    if (grid.Cells() == 0) return out;
    const double cellArea = grid.step * grid.step;
    // Map cells by the grid rows they touch, so each grid cell looks only at its neighbours.
    std::vector<std::vector<const FieldCell*>> byRow(static_cast<size_t>(grid.rows));
    for (const FieldCell& c : map.cells) {
        const int32_t topRow = grid.firstRow + grid.rows - 1;
        // r0 is the row holding the map cell's top and r1 the row holding its bottom. With step 2,
        // firstRow −3 and 6 rows, a cell from y 0.5 to 3.5 lands in rows 1 and 2. Clamping puts
        // cells outside the grid into the edge rows, where the overlap test below rejects them.
        const auto r0 = std::clamp(topRow - static_cast<int32_t>(std::floor(c.rect.top / grid.step)), 0, grid.rows - 1);
        const auto r1 =
            std::clamp(topRow - static_cast<int32_t>(std::ceil(c.rect.bottom / grid.step)) + 1, 0, grid.rows - 1);
        for (int32_t r = r0; r <= r1; ++r) byRow[static_cast<size_t>(r)].push_back(&c);
    }
    for (size_t k = 0; k < out.size(); ++k) {
        const DegreeRect g = grid.Rect(k);
        // With step 2 (area 4), 1.5 covered at value 10 and 0.5 at value 20 give covered 2 ≥ 2 and
        // a mean of 12.5. The mean is divided by the covered area, not the cell area, so part
        // coverage does not dilute it.
        double covered = 0, weighted = 0;
        for (const FieldCell* c : byRow[k / static_cast<size_t>(grid.columns)]) {
            const double w = std::min(g.right, c->rect.right) - std::max(g.left, c->rect.left);
            const double h = std::min(g.top, c->rect.top) - std::max(g.bottom, c->rect.bottom);
            // Cells that only touch an edge or a corner add nothing.
            if (w <= 0 || h <= 0) continue;
            covered += w * h;
            weighted += w * h * c->value;
        }
        // Overlapping map cells (a damaged corner grid) must not count an area twice.
        if (covered >= kMinCoverage * cellArea) out[k] = weighted / covered;
    }
    return out;
}

}  // namespace bv
