#pragma once
// One grid of visual angle for several measurements. Its cells are squares of `step` degrees
// whose edges lie on multiples of the step, so no cell straddles a meridian; it spans the union
// of the maps' extents. A map is resampled onto it by area: a grid cell takes the area-weighted
// mean of the map cells it overlaps, and stays empty (NaN) unless at least half of it lies
// inside the map. Values on the grid are relative decibels, 10·log10(value), as on the page,
// with a floor so that a cell that saw nothing has a finite value.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/VisualAngle.h"
#include "compare/FieldMap.h"

namespace bv {

// Relative dB given to a cell whose value is at or below 10^(floor / 10) (blind spot, absolute
// scotoma): differences stay finite, and a loss to nothing counts as a loss of this size.
inline constexpr double kFloorDb = -30.0;

struct CommonGrid {
    double step = 0;      // degrees
    int32_t firstColumn = 0, columns = 0;  // column c spans x from c·step to (c + 1)·step
    int32_t firstRow = 0, rows = 0;        // row r spans y from r·step to (r + 1)·step

    size_t Cells() const { return static_cast<size_t>(columns) * static_cast<size_t>(rows); }
    // Cell k counts row by row from the top row, left to right.
    DegreeRect Rect(size_t k) const;
    Degrees Centre(size_t k) const;
};

// The grid for these maps: the step is the coarsest map's typical cell (the median of
// sqrt(area), rounded up to 0.5°), so that no map is spread over many grid cells. Empty maps are
// ignored; with no map at all the grid has no cells.
CommonGrid ChooseCommonGrid(std::span<const FieldMap> maps);

// `map` on `grid` in relative dB, one value per grid cell, NaN where the cell lies less than
// half inside the map.
std::vector<double> Resample(const FieldMap& map, const CommonGrid& grid);

// The same area-weighted mean of the map's values as they are, without the conversion to dB.
std::vector<double> ResampleMean(const FieldMap& map, const CommonGrid& grid);

double ToRelativeDb(double value);

}  // namespace bv
