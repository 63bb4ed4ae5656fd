/*
 * Places and paints one map of the measurement page. PlaceMap scales the corner grid (columns + 1
 * points per row, row by row) into the map's share of the drawing rectangle. DrawMap fills each
 * cell with the palette entry of its value, frames the map, and adds the optional degree circle,
 * the title and the optional legend. It then leaves the map's extent in ctx.bounds. The lowest and
 * highest palette indices met while filling the cells set the legend's range. Page coordinates
 * pass through TruncInt, so a damaged record saturates instead of overflowing.
 */
#include "view/MapPlot.h"

#include <algorithm>
#include <cmath>

#include "analysis/RawData.h"
#include "document/Document.h"
#include "params/Param.h"
#include "view/Contrast.h"
#include "view/Format.h"
#include "view/TextFit.h"
#include "view/Palette.h"

namespace bv {

namespace {

constexpr Colorref kBlack = Rgb(0, 0, 0);

// Saturates a 64-bit sum to the 32-bit range through TruncInt.
int32_t Clamp32(int64_t v) { return TruncInt(static_cast<double>(v)); }

}  // namespace

std::optional<PlacedMap> PlaceMap(const MapData& maps, const Rect& d, MapSelector selector,
                                  int32_t verticalPos) {
    // The indexing below relies on the corner array matching the row and column counts.
    if (!maps.Consistent()) return std::nullopt;
    const std::vector<Point>& c = maps.corners;
    const MapLayout& lay = maps.layout;
    // The grid's width runs from the first corner to the last corner of the first row, at index
    // columns.
    const int64_t gw = static_cast<int64_t>(c[static_cast<size_t>(maps.columns)].x) - c.front().x;
    const int64_t y0 = c.front().y;
    const int64_t yN = c.back().y;
    // Room for the legend is added to the grid's height. For example, a grid 100 high with
    // dlegposr 0.1 gives e = 25 and gh = 125.
    const int64_t e = TruncInt(2.5 * lay.dlegposr * static_cast<double>(yN - y0));
    const int64_t gh = yN + e - y0;
    if (gw <= 0 || gh <= 0) return std::nullopt;

    const float w = static_cast<float>(d.Width());
    const float h = static_cast<float>(d.Height());
    // fmovleft is the share of the width kept free of maps; the maps share the rest.
    const float wMaps = (1.0f - lay.fmovleft) * w;
    const float sx = wMaps / static_cast<float>(gw);
    const float sy = h / static_cast<float>(gh);
    const float k = selector == MapSelector::SensitivityAlone ? 2.0f : 3.0f;
    // The scale is the smaller of two fits. Across, each map gets half of wMaps less k borders;
    // down, the grid fills the height less two borders. For example, w = 1000, fmovleft 0.2, gw
    // 100 and fborder 0.05 give sx 8 and an across fit of 0.5 × 0.85 × 8 = 3.4 (k = 3). With h =
    // 600 and gh 125 the down fit is 0.9 × 4.8 = 4.32, so the scale is 3.4.
    const float scale = std::min(0.5f * (1.0f - k * lay.fborder) * sx, (1.0f - 2.0f * lay.fborder) * sy);
    // A zero drawing height gives a scale of 0, which is rejected here.
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;

    // The position is a percentage of the height measured from the bottom.
    const int32_t oy = TruncInt(h * (1.0f - static_cast<float>(verticalPos) / 100.0f));
    // For example, h = 600 at position 80 % gives oy = 120.
    int32_t ox = 0;
    const float mapWidth = scale * static_cast<float>(gw);
    if (selector == MapSelector::SensitivityAlone) {
        ox = TruncInt((wMaps - mapWidth) / 2.0f);
    } else {
        // A pair has three equal gaps around two maps. With wMaps 800 and mapWidth 340 the gap is
        // 40: the response map starts at 40 and the sensitivity map at 340 + 80 = 420.
        const int32_t gap = TruncInt((wMaps - 2.0f * mapWidth) / 3.0f);
        ox = selector == MapSelector::ResponseOfPair ? gap : Clamp32(TruncInt(mapWidth) + 2LL * gap);
    }
    // The origin puts the first corner at d.left + ox and d.top + oy. It is 64-bit so that adding
    // the scaled corners cannot overflow before the clamp.
    const int64_t originX = ox + static_cast<int64_t>(TruncInt(d.left - scale * static_cast<float>(c.front().x)));
    const int64_t originY = oy + static_cast<int64_t>(TruncInt(d.top - scale * static_cast<float>(c.front().y)));

    PlacedMap placed;
    placed.scale = scale;
    placed.points.reserve(c.size());
    // Each corner is scaled, shifted by the origin and saturated to 32 bits.
    for (const Point& p : c)
        placed.points.push_back(Point{Clamp32(TruncInt(p.x * scale) + originX),
                                      Clamp32(TruncInt(p.y * scale) + originY)});
    return placed;
}

std::string SensitivityLabel(int k) {
    const float v = static_cast<float>(k) / static_cast<float>(kPaletteTop);
    // 10^-9.99 in single precision keeps log10 finite at v = 0.
    const double c = static_cast<double>(1.023292978e-10f);
    const int32_t tenths = TruncInt(100.0 * std::log10(static_cast<double>(v) + c) - 0.5);
    return FormatLine("%5.1f", tenths / 10.0);
}

std::string ResponseTimeLabel(int k, double drtref, int32_t imaxdly) {
    const float v = static_cast<float>(k) / static_cast<float>(kPaletteTop);
    // v = 0 has no finite logarithm, so entry 0 shows imaxdly.
    if (!(v > 0)) return FormatLine("%i", imaxdly);
    // t = -log2(v) · drtref. For example, drtref 0.4 s gives 400 ms at v = 0.5 and 800 ms at v =
    // 0.25. A v above 1 would give a negative time, which becomes 0.
    const double t = std::max(0.0, -std::log(static_cast<double>(v)) * drtref / std::log(2.0));
    return FormatLine("%i", TruncInt(1000.0 * t));
}

namespace {

// Sensitivity maps always use one title. The response map's title depends on the dynamic mode,
// then on irespjmode, then on the run's bpromptrt.
const char* MapTitle(const PageContext& ctx, MapSelector selector) {
    if (selector != MapSelector::ResponseOfPair) return "Sensitivity";
    if (ctx.in.run.idynmode == 0) return "Prompt Response Time";
    if (ctx.in.param.irespjmode == 0) return "Response Time";
    return ctx.in.raw.bpromptrt != 0 ? "Prompt Response Time" : "Response Time";
}

// Draws a circle and a cross-hair centred on the map, labelled with the visual angle of the
// circle's radius. The radius is fring times half the map height, in page units. It is converted
// to screen pixels by q, to centimetres by fpixpcm, and divided by the head distance to give a
// tangent. For example, mapH 400 and fring 0.5 give r = 100. A screen 800 pixels high gives q =
// 0.5, so 200 px; fpixpcm 40 gives 5 cm; fdisthead 30 gives a tangent of 0.167, about 9.5°, which
// is labelled 9°.
void DrawDegreeCircle(PageContext& ctx, const MapBounds& b) {
    Canvas& cv = ctx.canvas;
    const CParam& saved = ctx.in.paramSaved;
    cv.SelectPen(ctx.circlePen);
    const int32_t mapH = b.bottom - b.top;
    const int32_t r = TruncInt(static_cast<float>(mapH) * ctx.in.run.fring * 0.5f + 0.5f);
    const ScreenRect& screen = ctx.in.raw.rcscreen;
    // The 64-bit difference keeps extreme screen coordinates from overflowing.
    const float screenH = static_cast<float>(static_cast<int64_t>(screen.bottom) - screen.top);
    // Page units per screen pixel of the run.
    const float q = static_cast<float>(mapH) / screenH;
    // eps keeps each division finite when a factor is zero.
    const float eps = 1e-8f;
    float tangent = static_cast<float>(r) / (q + eps) / (saved.fpixpcm + eps) / (saved.fdisthead + eps);
    // Only isphere values other than 0 and 1 apply fshrink.
    if (saved.isphere != 0 && saved.isphere != 1) tangent *= saved.fshrink;
    const float pi = 3.14159274f;
    const float angle = std::atan(tangent) * 180.0f / pi;
    const int32_t label = TruncInt(angle + 0.5f);

    const int32_t cx = Clamp32((static_cast<int64_t>(b.left) + b.right) / 2);
    const int32_t cy = Clamp32((static_cast<int64_t>(b.top) + b.bottom) / 2);
    cv.Ellipse(Rect{cx - r, cy - r, cx + r, cy + r});
    cv.MoveTo(Point{b.left, cy});
    cv.LineTo(Point{b.right, cy});
    cv.MoveTo(Point{cx, b.bottom - 1});
    cv.LineTo(Point{cx, b.top});
    cv.SetTextColor(ctx.in.param.ucolcirc);
    cv.TextOut(Point{cx + r, cy}, FormatLine("%i\u00B0", label));
}

// Draws a column of colour fields left of the map, from left - a to left - bb, stacked from the
// bottom. It widens b.left to the column's left edge so that the stored bounds include the legend.
void DrawLegend(PageContext& ctx, MapSelector selector, MapBounds& b, int kmin, int kmax) {
    Canvas& cv = ctx.canvas;
    const MapLayout& lay = ctx.in.maps.layout;
    const int32_t fields = std::min(ctx.in.maps.layout.ilegsteps, kMaxLegendFields);
    // Zero or negative steps draw nothing and leave b unchanged.
    if (fields <= 0) return;
    cv.SelectFont(ctx.m.SmallFont());
    const int32_t left = b.left;
    const int32_t mapW = b.right - b.left;
    const int32_t mapH = b.bottom - b.top;
    const float step = static_cast<float>(mapH) / static_cast<float>(fields);
    const int32_t a = TruncInt(lay.dlegposl * mapW);
    const int32_t bb = TruncInt(lay.dlegposr * mapW);
    b.left = left - a;
    // A single field has no index step: it shows kmin.
    const float d = fields > 1 ? static_cast<float>(kmax - kmin) / static_cast<float>(fields - 1) : 0.0f;
    // The lower half's labels are drawn unclipped, the upper half's clipped to their field.
    const int32_t lowerFields = (fields + 1) / 2;
    for (int32_t i = 0; i < fields; ++i) {
        const Rect field{left - a, b.bottom - TruncInt((i + 1) * step), left - bb, b.bottom - TruncInt(i * step)};
        // Indices spread evenly from kmin to kmax. For example, kmin 10, kmax 100 and 10 fields
        // give d = 10, so field i shows 10 + 10i and the top field shows 100.
        const int k = std::clamp(kmin + TruncInt(static_cast<float>(i) * d + 0.5f), 0, kPaletteTop);
        cv.FillRect(field, ctx.kit.PaletteEntry(k));
        const std::string label = selector == MapSelector::ResponseOfPair
                                      ? ResponseTimeLabel(k, ctx.in.raw.drtref, ctx.in.raw.imaxdly)
                                      : SensitivityLabel(k);
        // Black or white by the field's own colour: a fixed grey per half of the scale was dark on
        // purple and blue on blue in the colour scale.
        cv.SetTextColor(LegibleTextOn(ctx.kit.PaletteEntry(k)));
        unsigned flags = textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine;
        if (i < lowerFields) flags |= textflag::kNoClip;
        DrawTextWithin(cv, field, label, flags);
    }
    cv.SelectPen(ctx.framePen);
    cv.SelectBrush(ctx.kit.hollowBrush);
    // One frame encloses the whole column of fields.
    cv.Rectangle(Rect{left - a, b.top, left - bb, b.bottom});
    const int32_t g = TruncInt(lay.ftextshft * ctx.m.large);
    cv.SetTextColor(kBlack);
    // The unit is written above the column, in a strip g = ftextshft × large font size high.
    DrawTextWithin(cv, Rect{left - a, b.top - g, left - bb, b.top},
                   selector == MapSelector::ResponseOfPair ? "msec" : "db",
                textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
}

}  // namespace

bool DrawMap(PageContext& ctx, MapSelector selector) {
    Canvas& cv = ctx.canvas;
    cv.SelectFont(ctx.m.LargeFont());
    const std::optional<PlacedMap> placed = PlaceMap(ctx.in.maps, ctx.D(), selector, ctx.view.legYPos);
    if (!placed) return false;
    const std::vector<Point>& p = placed->points;
    const MapData& maps = ctx.in.maps;
    const std::vector<float>& values =
        selector == MapSelector::ResponseOfPair ? maps.responseTime : maps.sensitivity;

    const int32_t cols = maps.columns;
    const size_t stride = static_cast<size_t>(cols) + 1;
    // Both start past the other's end, so the first cell replaces them.
    int kmin = 255;
    int kmax = 0;
    for (int32_t i = 0; i < maps.rows; ++i) {
        for (int32_t j = 0; j < cols; ++j) {
            // tl is the cell's top-left corner in the grid of cols + 1 corners per row. The cell
            // reaches right to tl + 1 and down to tl + stride. The values hold one entry per cell,
            // cols per row.
            const size_t tl = static_cast<size_t>(i) * stride + static_cast<size_t>(j);
            const int k = PaletteIndex(values[static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(j)]);
            kmin = std::min(kmin, k);
            kmax = std::max(kmax, k);
            cv.FillRect(Rect{p[tl].x, p[tl].y, p[tl + 1].x, p[tl + stride].y}, ctx.kit.PaletteEntry(k));
        }
    }
    // The title, circle label and legend labels are drawn without a text background.
    cv.SetTransparentText(true);

    // The map's extent runs from the first corner to the last corner.
    MapBounds b{p.front().x, p.back().x, p.front().y, p.back().y};
    cv.SelectBrush(ctx.kit.hollowBrush);
    cv.SelectPen(ctx.framePen);
    cv.Rectangle(Rect{b.left, b.top, b.right, b.bottom});

    if (ctx.in.param.circflg > 0) DrawDegreeCircle(ctx, b);

    const int32_t g = TruncInt(maps.layout.ftextshft * ctx.m.large);
    cv.SetTextColor(kBlack);
    DrawTextWithin(cv, Rect{b.left, b.top - g, b.right, b.top}, MapTitle(ctx, selector),
                textflag::kHCenter | textflag::kTop | textflag::kSingleLine);

    // The legend widens b.left before b is stored, so the texts below follow the map together with
    // its legend.
    if (maps.layout.blegflg != 0) DrawLegend(ctx, selector, b, kmin, kmax);
    // ctx.bounds changes only when a map was drawn; a map that fails leaves the earlier bounds.
    ctx.bounds = b;
    return true;
}

}  // namespace bv
