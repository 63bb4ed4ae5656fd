/*
 * Draws maps and legends for the comparison and trend pages. DrawFieldPlot places grid cells as
 * screen squares through the X and Y lambdas and colours each non-negative entry with ScaleColor.
 * It then draws meridians, outlines and a frame, and puts back the pen and brush. SymmetricEntry,
 * SymmetricRange and RelativeDbEntry produce the entries that plots and DrawPaletteLegend colour.
 */
#include "view/FieldPlot.h"

#include <algorithm>
#include <cmath>

#include "view/Contrast.h"
#include "view/Format.h"
#include "view/Palette.h"
#include "view/TextFit.h"

namespace bv {

Colorref ScaleColor(PlotScale scale, int entry, const CGrafics& kit) {
    // The kit's colflg decides whether the change scale is in colour or grey.
    return scale == PlotScale::kChange ? ChangeColor(entry, kit.colflg != 0) : kit.PaletteEntry(entry);
}

Rect DrawFieldPlot(Canvas& cv, const Rect& box, const FieldPlot& plot, const CGrafics& kit, int32_t lineWidth) {
    const CommonGrid& g = *plot.grid;
    if (g.Cells() == 0 || plot.entries.size() != g.Cells()) return Rect{};
    // Cells are square and as large as both directions allow. A 300 × 200 box for 10 columns and 8
    // rows gives min(30, 25) = 25: a map 250 wide, starting 25 in from the left.
    const double cell = std::min(static_cast<double>(box.Width()) / g.columns,
                                 static_cast<double>(box.Height()) / g.rows);
    // Written negated so that a NaN size is refused too.
    if (!(cell >= 1.0)) return Rect{};
    const double w = cell * g.columns;
    const double x0 = box.left + (box.Width() - w) / 2, y0 = box.top;
    // Rounding each edge, not each width, makes neighbouring cells meet exactly.
    auto X = [&](int32_t c) { return TruncInt(x0 + c * cell + 0.5); };
    auto Y = [&](int32_t r) { return TruncInt(y0 + r * cell + 0.5); };
    const Rect frame{X(0), Y(0), X(g.columns), Y(g.rows)};
    cv.FillRect(frame, Rgb(255, 255, 255));
    for (int32_t r = 0; r < g.rows; ++r) {
        for (int32_t c = 0; c < g.columns; ++c) {
            const int e = plot.entries[static_cast<size_t>(r) * static_cast<size_t>(g.columns) + static_cast<size_t>(c)];
            if (e >= 0) cv.FillRect(Rect{X(c), Y(r), X(c + 1), Y(r + 1)}, ScaleColor(plot.scale, e, kit));
        }
    }
    // The meridians: x = 0 and y = 0 lie on cell edges (the grid's edges are multiples of its step).
    const Pen kept = cv.SelectPen(Pen{Rgb(128, 128, 128), std::max(1, lineWidth / 2), PenStyle::Solid});
    const int32_t cx = X(-g.firstColumn);
    // With firstRow = −5 and 10 rows, cy = Y(5), the middle of the map. A meridian on or outside
    // the frame is skipped.
    const int32_t cy = Y(g.firstRow + g.rows);  // row r of the grid counts down from the top
    if (cx > frame.left && cx < frame.right) {
        cv.MoveTo(Point{cx, frame.top});
        cv.LineTo(Point{cx, frame.bottom});
    }
    if (cy > frame.top && cy < frame.bottom) {
        cv.MoveTo(Point{frame.left, cy});
        cv.LineTo(Point{frame.right, cy});
    }
    const Brush brush = cv.SelectBrush(kit.hollowBrush);
    if (plot.marked.size() == g.Cells()) {
        // The outline pen grows with the cell. The rectangle is inset by half the pen width so the
        // line stays inside its cell.
        const int32_t pen = std::max(1, TruncInt(cell / 8));
        cv.SelectPen(Pen{kMarkColor, pen, PenStyle::Solid});
        for (size_t k = 0; k < g.Cells(); ++k) {
            if (!plot.marked[k]) continue;
            const int32_t r = static_cast<int32_t>(k / static_cast<size_t>(g.columns));
            const int32_t c = static_cast<int32_t>(k % static_cast<size_t>(g.columns));
            cv.Rectangle(Rect{X(c) + pen / 2, Y(r) + pen / 2, X(c + 1) - pen / 2, Y(r + 1) - pen / 2});
        }
    }
    cv.SelectPen(Pen{Rgb(0, 0, 0), lineWidth, PenStyle::Solid});
    cv.Rectangle(frame);
    cv.SelectBrush(brush);
    cv.SelectPen(kept);
    return frame;
}

void DrawPaletteLegend(Canvas& cv, const Rect& bar, int32_t fields, const std::function<int(int32_t)>& entry,
                       const std::function<std::string(int32_t)>& label, const std::string& unit,
                       const CGrafics& kit, int32_t lineWidth, PlotScale scale) {
    // Needs at least one pixel of height per field.
    if (fields <= 0 || bar.Height() < fields || bar.Width() <= 0) return;
    const double step = static_cast<double>(bar.Height()) / fields;
    for (int32_t i = 0; i < fields; ++i) {
        const Rect field{bar.left, bar.bottom - TruncInt((i + 1) * step), bar.right, bar.bottom - TruncInt(i * step)};
        // Out-of-range entries clamp to the palette's ends.
        const int e = std::clamp(entry(i), 0, kPaletteTop);
        const Colorref fill = ScaleColor(scale, e, kit);
        cv.FillRect(field, fill);
        cv.SetTextColor(LegibleTextOn(fill));
        DrawTextWithin(cv, field, label(i), textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine);
    }
    const Pen kept = cv.SelectPen(Pen{Rgb(0, 0, 0), lineWidth, PenStyle::Solid});
    const Brush brush = cv.SelectBrush(kit.hollowBrush);
    cv.Rectangle(bar);
    cv.SelectBrush(brush);
    cv.SelectPen(kept);
    cv.SetTextColor(Rgb(0, 0, 0));
    // The unit sits in a strip one font height tall above the bar.
    const int32_t h = cv.CurrentFont().height;
    DrawTextWithin(cv, Rect{bar.left, bar.top - h, bar.right, bar.top}, unit,
                   textflag::kHCenter | textflag::kBottom | textflag::kSingleLine);
}

int SymmetricEntry(double value, double range) {
    // Non-finite values, and a zero, negative or NaN range, show as the neutral middle.
    if (!std::isfinite(value) || !(range > 0)) return kChangeMiddle;
    // With range 10, −5 gives share 0.25 and entry lround(0.25 · kPaletteTop); values beyond the
    // range clamp to the ends.
    const double share = std::clamp((value / range + 1.0) / 2.0, 0.0, 1.0);
    return static_cast<int>(std::lround(share * kPaletteTop));
}

double SymmetricRange(const std::vector<double>& values, double least) {
    double top = least;
    // Ignores non-finite values; {−2.3, 1.1} with least 1 gives ceil(2.3) = 3.
    for (double v : values)
        if (std::isfinite(v)) top = std::max(top, std::fabs(v));
    return std::ceil(top);
}

int RelativeDbEntry(double db) {
    if (std::isnan(db)) return 0;
    // Turns relative dB into a linear ratio for PaletteIndex (−3 dB is about 0.50); NaN gives
    // entry 0.
    return PaletteIndex(static_cast<float>(std::pow(10.0, db / 10.0)));
}

}  // namespace bv
