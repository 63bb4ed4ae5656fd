#include "view/SeriesPages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "view/AbsoluteTexts.h"
#include "view/ConditionNotes.h"
#include "view/FieldPlot.h"
#include "view/Format.h"
#include "view/MapPlot.h"
#include "view/Palette.h"
#include "view/ReliabilityNote.h"
#include "view/TextFit.h"

namespace bv {
namespace {

constexpr Colorref kBlack = Rgb(0, 0, 0);
constexpr Colorref kWorse = Rgb(192, 0, 0);
constexpr int32_t kSensitivityFields = 10;
constexpr int32_t kChangeFields = 11;  // odd, so that the middle field is zero
// Lines kept free below the figures for the display conditions (fewer fit smaller).
constexpr int32_t kConditionLines = 3;

// Sizes follow one unit, the height of a text line's font: small enough for the page's figures
// to fit beside the maps on paper and on a window.
struct Layout {
    Canvas& cv;
    Rect area;  // inside the margin
    int32_t unit;
    int32_t lineWidth;
    int32_t y;

    Font Title() const { return Font{2 * unit, true, true}; }
    Font Text() const { return Font{unit, false, true}; }
    Font Bold() const { return Font{unit, true, true}; }
    Font Small() const { return Font{std::max(1, unit * 4 / 5), false, true}; }
    int32_t Step(const Font& f) const { return f.height * 7 / 5; }

    // One line from x to `right`, fitted, then the cursor moves down.
    void Line(const std::string& text, const Font& font, int32_t x, int32_t right) {
        cv.SelectFont(font);
        TextOutWithin(cv, Point{x, y}, text, right);
        y += Step(font);
    }
    void Line(const std::string& text, const Font& font) { Line(text, font, area.left, area.right); }
    void TitleLine(const std::string& text) {
        cv.SelectFont(Title());
        DrawTextWithin(cv, Rect{area.left, y, area.right, y + Title().height}, text,
                       textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
        y += Step(Title());
    }
};

Layout StartPage(Canvas& cv, const Rect& page, const CGrafics& kit, bool paper) {
    cv.FillRect(page, kit.whiteBrush.color);
    const int32_t shorter = std::min(page.Width(), page.Height());
    const int32_t margin = TruncInt(shorter * (paper ? 0.07 : 0.03));
    const Rect area{page.left + margin, page.top + margin, page.right - margin, page.bottom - margin};
    const int32_t unit = std::max(6, std::min(area.Width() / 55, area.Height() / 50));
    cv.SetTransparentText(true);
    cv.SetTextColor(kBlack);
    return Layout{cv, area, unit, std::max(1, unit / (paper ? 10 : 14)), area.top};
}

// "2026-01-10  name.vft  (folder)": the file's own name before the folder, which is the first
// thing cut when the line is too long; `note`, when given, between them.
std::string FileLine(const MeasurementFacts& m, const std::string& note = {}) {
    const size_t slash = m.name.find_last_of('/');
    std::string line = UtcDate(m.measuredAt) + "   " + (slash == std::string::npos ? m.name : m.name.substr(slash + 1));
    if (!note.empty()) line += "   " + note;
    if (slash != std::string::npos) line += "   (" + m.name.substr(0, slash + 1) + ")";
    return line;
}

bool Low(const MeasurementFacts& m) { return m.reliability.verdict == Reliability::Verdict::Low; }

// The verdict of a file in the trend's list, with the reasons when it is low.
std::string ReliabilityNote(const Reliability& r) {
    if (!r.measured) return "reliability not measured";
    if (r.verdict != Reliability::Verdict::Low) return "reliable";
    std::string note = "reliability low:";
    for (size_t k = 0; k < r.reasons.size(); ++k) note += (k ? ", " : " ") + r.reasons[k];
    return note;
}

std::string EyeLine(const std::optional<TestedEye>& eye) {
    return std::string("Eye: ") + (eye ? EyeName(*eye) : "not named (neither given nor in the comments)");
}

// A map with its title above and its legend at its right, inside `panel`.
struct Panel {
    Rect box;       // for the map
    Rect legend;    // the legend's bar
};

Panel SplitPanel(const Layout& l, const Rect& panel) {
    const int32_t legendWidth = std::min(panel.Width() / 4, 4 * l.unit);
    const int32_t gap = l.unit / 2;
    Panel p;
    p.box = Rect{panel.left, panel.top, panel.right - legendWidth - gap, panel.bottom};
    p.legend = Rect{panel.right - legendWidth, panel.top, panel.right, panel.bottom};
    return p;
}

// Draws the map into the panel and the legend beside it, as tall as the map; returns the map's
// bottom (the panel's top when no map could be drawn).
int32_t DrawPanel(Layout& l, const Rect& panel, const std::string& title, const FieldPlot& plot, const CGrafics& kit,
               int32_t fields, const std::function<int(int32_t)>& entry,
               const std::function<std::string(int32_t)>& label, const std::string& unit) {
    const PlotScale scale = plot.scale;
    Canvas& cv = l.cv;
    cv.SelectFont(l.Bold());
    DrawTextWithin(cv, Rect{panel.left, panel.top, panel.right, panel.top + l.unit}, title,
                   textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
    // Room for the title and, above the legend, its unit.
    const int32_t top = panel.top + l.Step(l.Bold()) + l.unit;
    const Panel p = SplitPanel(l, Rect{panel.left, top, panel.right, panel.bottom});
    const Rect map = DrawFieldPlot(cv, p.box, plot, kit, l.lineWidth);
    if (map.Width() <= 0) return panel.top;
    cv.SelectFont(l.Small());
    DrawPaletteLegend(cv, Rect{p.legend.left, map.top, p.legend.right, map.bottom}, fields, entry, label, unit, kit,
                      l.lineWidth, scale);
    return map.bottom;
}

// The small green square and what it means.
void MarkNote(Layout& l, const std::string& text) {
    Canvas& cv = l.cv;
    const int32_t s = l.unit * 3 / 4;
    const Pen kept = cv.SelectPen(Pen{kMarkColor, std::max(1, s / 5), PenStyle::Solid});
    const Brush brush = cv.SelectBrush(Brush::Hollow());
    cv.Rectangle(Rect{l.area.left, l.y + (l.unit - s) / 2, l.area.left + s, l.y + (l.unit - s) / 2 + s});
    cv.SelectBrush(brush);
    cv.SelectPen(kept);
    l.Line(text, l.Small(), l.area.left + s + l.unit / 2, l.area.right);
}

FieldPlot SensitivityPlot(const CommonGrid& grid, const std::vector<double>& db) {
    FieldPlot p;
    p.grid = &grid;
    p.entries.reserve(db.size());
    for (double v : db) p.entries.push_back(std::isnan(v) ? -1 : RelativeDbEntry(v));
    return p;
}

std::function<std::string(int32_t)> SymmetricLabels(double range, int32_t fields) {
    return [range, fields](int32_t i) { return FormatLine("%+.1f", -range + 2.0 * range * i / (fields - 1)); };
}
std::function<int(int32_t)> SymmetricEntries(double range, int32_t fields) {
    return [range, fields](int32_t i) { return SymmetricEntry(-range + 2.0 * range * i / (fields - 1), range); };
}

// The total and pattern deviation of `dev` as maps on `grid` on the change scale, each with its
// range (at least the cell limit); the cells whose pattern deviation is worse are outlined.
struct ChangeMap {
    FieldPlot plot;
    double range = 0;
};
struct DeviationMaps {
    ChangeMap total, pattern;
};
DeviationMaps MakeDeviationMaps(const CommonGrid& grid, const Deviation& dev) {
    DeviationMaps m;
    std::vector<double> totals, patterns;
    for (const DeviationCell& d : dev.cells) {
        totals.push_back(d.total);
        patterns.push_back(d.pattern);
    }
    m.total.range = SymmetricRange(totals, dev.cellLimit);
    m.pattern.range = SymmetricRange(patterns, dev.cellLimit);
    for (ChangeMap* c : {&m.total, &m.pattern}) {
        c->plot.grid = &grid;
        c->plot.scale = PlotScale::kChange;
        c->plot.entries.assign(grid.Cells(), -1);
        c->plot.marked.assign(grid.Cells(), false);
    }
    for (const DeviationCell& d : dev.cells) {
        m.total.plot.entries[d.cell] = SymmetricEntry(d.total, m.total.range);
        m.pattern.plot.entries[d.cell] = SymmetricEntry(d.pattern, m.pattern.range);
        m.pattern.plot.marked[d.cell] = d.worse;
    }
    return m;
}

int32_t DrawChangePanel(Layout& l, const Rect& panel, const std::string& title, const ChangeMap& m,
                        const CGrafics& kit) {
    return DrawPanel(l, panel, title, m.plot, kit, kChangeFields, SymmetricEntries(m.range, kChangeFields),
                     SymmetricLabels(m.range, kChangeFields), "dB");
}

}  // namespace

ComparePageData MakeComparePage(MeasurementFacts a, MeasurementFacts b, std::optional<TestedEye> eye) {
    ComparePageData d;
    d.comparison = CompareFields(a.field, b.field);
    d.aOnGrid = Resample(a.field, d.comparison.grid);
    d.bOnGrid = Resample(b.field, d.comparison.grid);
    d.absolute = CompareAbsolute(d.comparison.grid, a, b, eye);
    d.a = std::move(a);
    d.b = std::move(b);
    d.eye = eye;
    d.conditions = PageConditions({&d.a.display, &d.b.display});
    return d;
}

void DrawComparePage(Canvas& canvas, const Rect& page, const ComparePageData& data, const CGrafics& kit, bool paper) {
    const Font previousFont = canvas.CurrentFont();
    Layout l = StartPage(canvas, page, kit, paper);
    const Comparison& c = data.comparison;
    l.TitleLine("Visual Field Test - Comparison of Two Measurements");
    l.Line("A (earlier):  " + FileLine(data.a), l.Text());
    l.Line("B (later):  " + FileLine(data.b), l.Text());
    l.Line(EyeLine(data.eye), l.Text());
    l.y += l.unit / 2;

    // The maps take the height the texts below them leave. The absolute scale adds two maps:
    // on a wide page all five stand in one row, on a tall one in two.
    const Deviation& dev = data.absolute;
    const bool absolute = !dev.cells.empty();
    const int32_t absLines = absolute ? 3 : 1;
    const int32_t below = l.Step(l.Small()) + (10 + absLines) * l.Step(l.Text()) + 8 * l.Step(l.Small()) + l.unit +
                          kConditionLines * l.Step(l.Small());
    const int32_t mapsBottom = std::max(l.y, l.area.bottom - below);
    const int32_t gap = 2 * l.unit;
    const bool oneRow = !absolute || l.area.Width() > l.area.Height();
    const int32_t perRow = absolute && oneRow ? 5 : 3;
    const int32_t rows = absolute && !oneRow ? 2 : 1;
    const int32_t panelWidth = (l.area.Width() - (perRow - 1) * gap) / perRow;
    const int32_t mapsTop = l.y;
    // Panels no taller than wide (plus their titles), so the texts follow the maps closely.
    const int32_t panelHeight = std::min((mapsBottom - mapsTop) / rows, panelWidth + 3 * l.unit);

    // A and B share one legend scale, so that one colour means one value in both.
    const FieldPlot plotA = SensitivityPlot(c.grid, data.aOnGrid);
    const FieldPlot plotB = SensitivityPlot(c.grid, data.bOnGrid);
    int kmin = kPaletteTop, kmax = 0;
    for (const FieldPlot* p : {&plotA, &plotB})
        for (int e : p->entries)
            if (e >= 0) kmin = std::min(kmin, e), kmax = std::max(kmax, e);
    if (kmin > kmax) kmin = kmax = 0;
    const auto sensEntry = [kmin, kmax](int32_t i) {
        return kmin + static_cast<int>(std::lround(static_cast<double>(kmax - kmin) * i / (kSensitivityFields - 1)));
    };
    const auto sensLabel = [&](int32_t i) { return SensitivityLabel(sensEntry(i)); };

    FieldPlot diff;
    diff.grid = &c.grid;
    diff.scale = PlotScale::kChange;
    diff.entries.assign(c.grid.Cells(), -1);
    diff.marked.assign(c.grid.Cells(), false);
    std::vector<double> diffs;
    for (const CellDifference& d : c.cells) diffs.push_back(d.diff);
    const double range = SymmetricRange(diffs, 2.0 * c.limitDb);
    for (const CellDifference& d : c.cells) {
        diff.entries[d.cell] = SymmetricEntry(d.diff, range);
        diff.marked[d.cell] = d.beyondRetest;
    }

    // The second row starts below the first row's maps, not below its panels.
    int32_t secondTop = mapsTop + panelHeight;
    auto panel = [&](int k) {
        const int32_t left = l.area.left + (k % perRow) * (panelWidth + gap);
        const int32_t top = k < perRow ? mapsTop : secondTop;
        return Rect{left, top, left + panelWidth, top + panelHeight};
    };
    int32_t bottom = DrawPanel(l, panel(0), "A: Sensitivity", plotA, kit, kSensitivityFields, sensEntry, sensLabel, "dB");
    bottom = std::max(bottom, DrawPanel(l, panel(1), "B: Sensitivity", plotB, kit, kSensitivityFields, sensEntry,
                                        sensLabel, "dB"));
    bottom = std::max(bottom, DrawPanel(l, panel(2), "Difference B - A", diff, kit, kChangeFields,
                                        SymmetricEntries(range, kChangeFields), SymmetricLabels(range, kChangeFields),
                                        "dB"));
    if (absolute) {
        if (rows == 2) secondTop = std::min(secondTop, bottom + l.unit);
        const DeviationMaps maps = MakeDeviationMaps(c.grid, dev);
        bottom = std::max(bottom, DrawChangePanel(l, panel(3), "Total deviation B - A", maps.total, kit));
        bottom = std::max(bottom, DrawChangePanel(l, panel(4), "Pattern deviation", maps.pattern, kit));
    }
    l.y = bottom + l.unit;
    canvas.SetTextColor(kBlack);
    MarkNote(l, FormatLine("Change beyond the test-retest limit of \u00B1%.1f dB (provisional)", c.limitDb));
    if (absolute) {
        MarkNote(l, FormatLine("Pattern deviation below %+.1f dB (provisional)", -dev.cellLimit));
    }
    l.y += l.unit / 2;

    // The figures of both measurements side by side.
    const int32_t colA = l.area.left + l.area.Width() * 2 / 5;
    const int32_t colB = l.area.left + l.area.Width() * 7 / 10;
    auto row = [&](const std::string& name, const std::string& a, const std::string& b, const Font& font) {
        const int32_t y = l.y;
        l.Line(name, font, l.area.left, colA - l.unit);
        l.y = y;
        l.Line(a, font, colA, colB - l.unit);
        l.y = y;
        l.Line(b, font, colB, l.area.right);
    };
    const MeasurementFacts& a = data.a;
    const MeasurementFacts& b = data.b;
    row("", "A", "B", l.Bold());
    row("Measured", UtcDate(a.measuredAt), UtcDate(b.measuredAt), l.Text());
    row("Hits", FormatLine("%d", a.hits), FormatLine("%d", b.hits), l.Text());
    row("Missed", FormatLine("%d", a.missed), FormatLine("%d", b.missed), l.Text());
    row("Outside window", FormatLine("%d", a.outside), FormatLine("%d", b.outside), l.Text());
    row("Repeats", FormatLine("%d", a.repeats), FormatLine("%d", b.repeats), l.Text());
    row("Fixation horizontal", FormatLine("%.1f %%", static_cast<double>(a.fixationHorizontal)),
        FormatLine("%.1f %%", static_cast<double>(b.fixationHorizontal)), l.Text());
    row("Fixation vertical", FormatLine("%.1f %%", static_cast<double>(a.fixationVertical)),
        FormatLine("%.1f %%", static_cast<double>(b.fixationVertical)), l.Text());
    {
        // The verdict of each file, a low one in the colour of worse; its counts in a line below.
        const int32_t y = l.y;
        l.Line("Reliability", l.Text(), l.area.left, colA - l.unit);
        int32_t x = colA;
        for (const MeasurementFacts* m : {&a, &b}) {
            l.y = y;
            if (Low(*m)) canvas.SetTextColor(kWorse);
            l.Line(VerdictName(m->reliability.verdict), Low(*m) ? l.Bold() : l.Text(), x,
                   m == &a ? colB - l.unit : l.area.right);
            canvas.SetTextColor(kBlack);
            x = colB;
        }
        for (const MeasurementFacts* m : {&a, &b}) {
            if (Low(*m)) canvas.SetTextColor(kWorse);
            l.Line(std::string(m == &a ? "A: " : "B: ") + ReliabilityLine(m->reliability), l.Small());
            canvas.SetTextColor(kBlack);
        }
    }
    l.y += l.unit / 2;

    l.Line(FormatLine("Common grid: %.1f\u00B0 cells, %zu compared", c.grid.step, c.summary.cells), l.Text());
    l.Line(FormatLine("Mean difference B - A: %+.2f dB", c.summary.meanDiff), l.Text());
    if (c.summary.worse > 0) canvas.SetTextColor(kWorse);
    l.Line(FormatLine("Beyond the limit: %zu worse, %zu better", c.summary.worse, c.summary.better), l.Bold());
    canvas.SetTextColor(kBlack);
    l.Line("Relative dB: each measurement against its own normalisation.", l.Small());
    if (!absolute) {
        l.Line("Absolute scale: no position of A and B in common", l.Text());
    } else {
        if (dev.meanWorse) canvas.SetTextColor(kWorse);
        l.Line(TotalDeviationLine(dev), dev.meanWorse ? l.Bold() : l.Text());
        canvas.SetTextColor(dev.spreadWorse ? kWorse : kBlack);
        l.Line(PatternDeviationLine(dev), dev.spreadWorse ? l.Bold() : l.Text());
        canvas.SetTextColor(kBlack);
        l.Line(PatternDetailLine(dev), l.Text());
        l.Line("Absolute dB: S below the strongest stimulus, never seen counted as 0 dB; limits provisional.",
               l.Small());
    }
    canvas.SelectFont(l.Small());
    DrawConditionNotes(canvas, Rect{l.area.left, l.y, l.area.right, l.area.bottom}, data.conditions, l.Step(l.Small()));
    canvas.SelectFont(previousFont);
}

void DrawTrendPage(Canvas& canvas, const Rect& page, const TrendPageData& data, const CGrafics& kit, bool paper) {
    const Font previousFont = canvas.CurrentFont();
    Layout l = StartPage(canvas, page, kit, paper);
    const SeriesTrend& t = data.trend;
    const std::vector<MeasurementFacts>& ms = data.measurements;
    l.TitleLine("Visual Field Test - Trend over Time");
    l.Line(EyeLine(data.eye), l.Text());
    if (!ms.empty()) {
        const double years = static_cast<double>(ms.back().measuredAt - ms.front().measuredAt) / (365.2425 * 86400);
        l.Line(FormatLine("%zu measurements from %s to %s (%.1f years)", ms.size(), UtcDate(ms.front().measuredAt).c_str(),
                          UtcDate(ms.back().measuredAt).c_str(), years),
               l.Text());
    }
    l.y += l.unit / 2;

    // The list of files takes what it needs below the map, up to half of what is left.
    const int32_t lineStep = l.Step(l.Small());
    const int32_t left = l.area.bottom - l.y;
    const size_t lows = static_cast<size_t>(std::count_if(ms.begin(), ms.end(), Low));
    const int32_t listLines = static_cast<int32_t>(ms.size()) + (lows > 0 ? 1 : 0);
    const int32_t listHeight = std::min(l.Step(l.Bold()) + listLines * lineStep, left / 2);
    const int32_t mapWidth = l.area.Width() * 3 / 5;
    const int32_t mapsTop = l.y;
    // With the absolute scale, a row of two maps under the slope map: the last test against the
    // first, total and pattern deviation.
    const Deviation& latest = t.latest;
    const bool absolute = !latest.cells.empty();
    const int32_t tallest = mapWidth + 3 * l.unit + (absolute ? mapWidth / 2 + 3 * l.unit : 0);
    const int32_t mapsBottom = std::min(l.area.bottom - listHeight - l.unit, mapsTop + tallest);
    const int32_t slopeBottom = absolute ? mapsTop + (mapsBottom - mapsTop) * 3 / 5 : mapsBottom;

    FieldPlot slope;
    slope.grid = &t.grid;
    slope.scale = PlotScale::kChange;
    slope.entries.assign(t.grid.Cells(), -1);
    slope.marked.assign(t.grid.Cells(), false);
    std::vector<double> slopes;
    for (const CellTrend& c : t.result.cells) slopes.push_back(c.slope);
    const double range = SymmetricRange(slopes, 1.0);
    for (const CellTrend& c : t.result.cells) {
        slope.entries[c.cell] = SymmetricEntry(c.slope, range);
        slope.marked[c.cell] = c.p < kCellDeclineLevel;
    }
    int32_t mapBottom = DrawPanel(l, Rect{l.area.left, mapsTop, l.area.left + mapWidth, slopeBottom}, "Slope", slope, kit, kChangeFields,
              SymmetricEntries(range, kChangeFields), SymmetricLabels(range, kChangeFields), "dB/yr");
    if (absolute) {
        const DeviationMaps maps = MakeDeviationMaps(t.grid, latest);
        const int32_t top = mapBottom + l.unit;
        const int32_t half = (mapWidth - 2 * l.unit) / 2;
        const int32_t right = l.area.left + mapWidth;
        const int32_t tdBottom =
            DrawChangePanel(l, Rect{l.area.left, top, l.area.left + half, mapsBottom}, "TD last - first", maps.total, kit);
        const int32_t pdBottom =
            DrawChangePanel(l, Rect{right - half, top, right, mapsBottom}, "PD last - first", maps.pattern, kit);
        mapBottom = std::max({mapBottom, tdBottom, pdBottom});
    }

    // The verdict beside the map.
    const int32_t x = l.area.left + mapWidth + 2 * l.unit;
    const CombinedTest& k = t.result.combined;
    l.y = mapsTop + l.Step(l.Bold()) + l.unit;
    canvas.SetTextColor(kBlack);
    l.Line("Whole field", l.Bold(), x, l.area.right);
    // The statistic adds -ln p of the cells that decline at p < 0.05 (the trend's default).
    l.Line(FormatLine("Statistic (-sum ln p, cells p < %.2f): %.2f", kDecliningCellLevel, k.statistic), l.Text(), x,
           l.area.right);
    l.Line(FormatLine("p = %.4f", k.p), l.Text(), x, l.area.right);
    l.Line(k.allOrders ? FormatLine("all %lld orders of the tests", static_cast<long long>(k.permutations))
                       : FormatLine("%lld random orders of the tests", static_cast<long long>(k.permutations)),
           l.Text(), x, l.area.right);
    const FieldVerdict verdict = WholeFieldVerdict(k);
    if (verdict == FieldVerdict::kCannotReach) {
        // Too few tests for any order to be rare enough: said in full, wrapped beside the map.
        canvas.SelectFont(l.Bold());
        l.y = DrawNoteParagraphs(canvas, Rect{x, l.y, l.area.right, l.y + 4 * l.Step(l.Bold())},
                                 {{WholeFieldText(k, ms.size()), kBlack}}, l.Step(l.Bold()));
    } else {
        if (verdict == FieldVerdict::kWorse) canvas.SetTextColor(kWorse);
        l.Line(WholeFieldText(k, ms.size()), l.Bold(), x, l.area.right);
    }
    canvas.SetTextColor(kBlack);
    l.y += l.unit;
    l.Line(FormatLine("Cells with a slope: %zu", t.result.cells.size()), l.Text(), x, l.area.right);
    l.Line(FormatLine("Declining (p < %.2f): %zu", kCellDeclineLevel, t.declining), l.Text(), x, l.area.right);
    l.Line(FormatLine("Grid: %.1f\u00B0 cells", t.grid.step), l.Text(), x, l.area.right);
    // The absolute scale: the field's mean S over the years, which the relative maps cannot show.
    l.y += l.unit / 2;
    l.Line("Absolute scale", l.Bold(), x, l.area.right);
    const GlobalTrend& g = t.global;
    const bool falling = g.valid && g.slope < 0 && g.p < kFieldWorseLevel;
    if (falling) canvas.SetTextColor(kWorse);
    l.Line(GlobalSlopeLine(g), falling ? l.Bold() : l.Text(), x, l.area.right);
    if (g.valid) l.Line(GlobalPLine(g), l.Text(), x, l.area.right);
    canvas.SetTextColor(kBlack);
    if (absolute) {
        l.Line(FormatLine("Last - first: TD %+.2f dB", latest.meanTotal), l.Text(), x, l.area.right);
        l.Line(FormatLine("PD spread %.2f dB", latest.patternSpread), l.Text(), x, l.area.right);
    }
    l.y += l.unit / 2;
    const Rect keep = l.area;
    l.area.left = x;
    MarkNote(l, "declining cell");
    l.area = keep;
    l.Line("Relative dB per year", l.Small(), x, l.area.right);
    {
        // The display conditions of the series, beside the map down to its bottom.
        std::vector<const DisplayConditions*> series;
        for (const MeasurementFacts& m : ms) series.push_back(&m.display);
        canvas.SelectFont(l.Small());
        l.y = DrawConditionNotes(canvas, Rect{x, l.y + l.unit / 2, l.area.right, std::max(mapBottom, l.y + 4 * lineStep)},
                                 PageConditions(series), lineStep);
        canvas.SetTextColor(kBlack);
    }

    // The files in date order; those that do not fit are counted.
    l.y = std::max(l.y, mapBottom) + l.unit;
    l.Line("Measurements", l.Bold());
    int32_t room = std::max(0, (l.area.bottom - l.y) / lineStep);
    if (lows > 0 && room > 0) {
        // First, so that a low one is named even when the list is cut short.
        std::string which;
        for (size_t i = 0; i < ms.size(); ++i)
            if (Low(ms[i])) which += FormatLine(which.empty() ? "%zu." : ", %zu.", i + 1);
        canvas.SetTextColor(kWorse);
        l.Line(FormatLine("Reliability low in %zu of %zu: ", lows, ms.size()) + which,
               Font{l.Small().height, true, true});
        canvas.SetTextColor(kBlack);
        --room;
    }
    const size_t shown = ms.size() <= static_cast<size_t>(room) ? ms.size() : static_cast<size_t>(std::max(0, room - 1));
    for (size_t i = 0; i < shown; ++i) {
        if (Low(ms[i])) canvas.SetTextColor(kWorse);
        l.Line(FormatLine("%zu.  ", i + 1) + FileLine(ms[i], ReliabilityNote(ms[i].reliability)), l.Small());
        canvas.SetTextColor(kBlack);
    }
    if (shown < ms.size() && room > 0) l.Line(FormatLine("... and %zu more", ms.size() - shown), l.Small());
    canvas.SelectFont(previousFont);
}

}  // namespace bv
