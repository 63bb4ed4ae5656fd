#pragma once
// A map on the common grid of degrees, as the comparison and trend pages draw it: one square per
// grid cell in a palette colour, empty cells left white, the horizontal and vertical meridians
// through the fixation point, a frame, and chosen cells outlined; beside it a colour legend of
// the page's palette.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compare/CommonGrid.h"
#include "platform/Canvas.h"
#include "view/Grafics.h"

namespace bv {

// The outline of marked cells: green, a colour neither the colour scale nor the grey ramp has.
inline constexpr Colorref kMarkColor = Rgb(0, 176, 80);

// Which colours the entries 0 … 236 stand for: the page's palette (values), or the scale of
// changes, neutral in the middle (differences and slopes).
enum class PlotScale { kPalette, kChange };

// The colour of entry `entry` on `scale`, in colour or grey as the kit's palette is.
Colorref ScaleColor(PlotScale scale, int entry, const CGrafics& kit);

struct FieldPlot {
    const CommonGrid* grid = nullptr;
    std::vector<int> entries;    // entry per grid cell, −1 for an empty cell
    std::vector<bool> marked;    // outlined cells (empty or as long as the grid)
    PlotScale scale = PlotScale::kPalette;
};

// Draws the plot as large as fits into `box`, centred across at its top, with square cells. Returns the rectangle
// the map covers (empty when the grid has no cells or the box is too small for one unit a cell).
Rect DrawFieldPlot(Canvas& cv, const Rect& box, const FieldPlot& plot, const CGrafics& kit, int32_t lineWidth);

// A vertical legend of `fields` fields in `bar`, bottom up; field i shows entry entry(i) of
// `scale` and the text label(i) in black or white, whichever stands out from the field. `unit`
// goes above the bar. Texts fit their field.
void DrawPaletteLegend(Canvas& cv, const Rect& bar, int32_t fields, const std::function<int(int32_t)>& entry,
                       const std::function<std::string(int32_t)>& label, const std::string& unit,
                       const CGrafics& kit, int32_t lineWidth, PlotScale scale = PlotScale::kPalette);

// Entries of values on a scale symmetric about zero: −range is entry 0, 0 the middle, +range the
// top (of the change scale: worse red, no change neutral, better blue).
int SymmetricEntry(double value, double range);
// The range that shows `values`: at least `least`, rounded up to a whole number.
double SymmetricRange(const std::vector<double>& values, double least);

// Palette entry of a cell in relative dB, as the measurement page colours the map value.
int RelativeDbEntry(double db);

}  // namespace bv
