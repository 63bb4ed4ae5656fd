// The measurement page through the recording canvas: print geometry, map placement, cells,
// legend, degree circle, titles, fixation quality, statistics column, user block, title line,
// and pages drawn from records and maps that no valid run produces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "analysis/Dense.h"
#include "view/MapPlot.h"
#include "view/MeasurementPage.h"
#include "view/PageFigures.h"
#include "view/PageTexts.h"
#include "view/Contrast.h"
#include "view/Format.h"
#include "analysis/Evaluation.h"
#include "view/Palette.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

using testing::PageFixture;
using Kind = DrawCall::Kind;

constexpr Colorref kOrange = Rgb(255, 128, 0);
const Rect kScreen{0, 0, 1000, 800};

// Builds a fresh PageInput from the fixture on each call. Changes made to fx between two
// DrawScreen calls therefore show up in the second page.
RecordingCanvas DrawScreen(const PageFixture& fx, const Rect& client = kScreen) {
    RecordingCanvas cv;
    const PageInput in = fx.Input();
    DrawView(cv, ScreenView(client, fx.kit), in, fx.kit);
    return cv;
}

// The legend's fields of the page, in drawing order: a label drawn into the rectangle just filled.
struct LegendField {
    // Both pointers point into the canvas's calls vector. They stay valid only while that canvas
    // lives and nothing more is recorded into it.
    const DrawCall* fill;
    const DrawCall* label;
};
// Pairs each DrawText with the call just before it when that call is a FillRect with the identical
// rectangle. Scanning starts at index 1 so that every text has a predecessor. Any other text drawn
// this way would be counted as a legend field too.
std::vector<LegendField> LegendFields(const RecordingCanvas& cv) {
    std::vector<LegendField> out;
    for (size_t i = 1; i < cv.calls.size(); ++i) {
        const DrawCall& c = cv.calls[i];
        const DrawCall& before = cv.calls[i - 1];
        if (c.kind == Kind::DrawText && before.kind == Kind::FillRect && before.rect == c.rect)
            out.push_back({&before, &c});
    }
    return out;
}
// Keeps only the label half of each field, still in drawing order, so index 0 is the first
// legend's first field.
std::vector<const DrawCall*> LegendLabels(const RecordingCanvas& cv) {
    std::vector<const DrawCall*> out;
    for (const LegendField& f : LegendFields(cv)) out.push_back(f.label);
    return out;
}

// Returns the first call of that kind whose pen has this width, or nullptr if there is none.
const DrawCall* FirstWithPenWidth(const RecordingCanvas& cv, Kind kind, int width) {
    for (const DrawCall* c : cv.OfKind(kind))
        if (c->pen.width == width) return c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Printing geometry

TEST(PagePrint, LandscapePageOf3000By2000KeepsAPortraitMiddleOf1334) {
    PageFixture fx;
    const PrintSetup s = PreparePrintPage(Rect{0, 0, 3000, 2000}, kScreen, fx.kit, fx.maps.layout, false);
    // The margin is cut from both sides, so the drawn width is what remains: 3000 − 2 × 833 =
    // 1334, at the page's full height of 2000.
    EXPECT_EQ(s.margin, 833);
    EXPECT_EQ(s.view.drawing, (Rect{833, 0, 2167, 2000}));
    EXPECT_EQ(s.view.drawing.Width(), 1334);
    EXPECT_TRUE(s.view.paper);
    EXPECT_EQ(s.border, 200);  // 0.1 × max(1334, 2000)
    // On the tall drawn area the vertical position is a share of the width: 100 − 20 × 1334 / 2000.
    EXPECT_EQ(s.view.legYPos, 87);
    EXPECT_EQ(s.view.legXPos, 82);
    EXPECT_TRUE(s.mapping.isotropic);
    // The window is the drawn area widened by the border: 1334 + 200 = 1534 and 2000 + 200 = 2200.
    // The viewport origin is shifted by half the border, 100, so the border is split evenly around
    // the drawing.
    EXPECT_EQ(s.mapping.windowExt, (Size{1534, 2200}));
    EXPECT_EQ(s.mapping.viewportExt, (Size{1334, 2000}));
    EXPECT_EQ(s.mapping.viewportOrg, (Point{100, 100}));

    // The page drawn through it: white page over the adjusted rectangle, thick frames.
    RecordingCanvas cv;
    // Called with the same page rectangle. The first recorded call must carry exactly the mapping
    // that PreparePrintPage returned, which ties PrintPage to that setup.
    PrintPage(cv, Rect{0, 0, 3000, 2000}, kScreen, false, fx.Input(), fx.kit);
    ASSERT_FALSE(cv.calls.empty());
    EXPECT_EQ(cv.calls.front().kind, Kind::FillRect);
    EXPECT_EQ(cv.calls.front().rect, (Rect{833, 0, 2167, 2000}));
    EXPECT_EQ(cv.calls.front().mapping, s.mapping);
    const DrawCall* frame = cv.OfKind(Kind::Rectangle).front();
    // Paper frames use width 3, unlike the thinFramePen that ScreenUsesThinPensAndNoProtocol
    // expects on screen.
    EXPECT_EQ(frame->pen.width, 3);
    const DrawCall* circle = cv.OfKind(Kind::Ellipse).front();
    EXPECT_EQ(circle->pen, fx.kit.thickCirclePen);
}

// The page is already upright, so there is no margin. The border is 0.1 × 3000 = 300, and legYPos
// is 100 − 40000 / 3000 = 100 − 13 = 87 in integer arithmetic.
TEST(PagePrint, PortraitPageIsNotNarrowed) {
    PageFixture fx;
    const PrintSetup s = PreparePrintPage(Rect{0, 0, 2000, 3000}, kScreen, fx.kit, fx.maps.layout, false);
    EXPECT_EQ(s.margin, 0);
    EXPECT_EQ(s.view.drawing, (Rect{0, 0, 2000, 3000}));
    EXPECT_EQ(s.border, 300);
    EXPECT_EQ(s.view.legYPos, 100 - (20 * 2000 / 3000));
}

TEST(PagePrint, ScreenUsesThinPensAndNoProtocol) {
    PageFixture fx;
    RecordingCanvas cv = DrawScreen(fx);
    EXPECT_EQ(cv.OfKind(Kind::Rectangle).front()->pen, fx.kit.thinFramePen);
    EXPECT_EQ(cv.OfKind(Kind::Ellipse).front()->pen, fx.kit.thinCirclePen);
    // "PROTOCOL" appears only on the paper page, as EmptyRecordAndNoMaps checks.
    EXPECT_EQ(cv.FindText("PROTOCOL"), nullptr);
    EXPECT_EQ(FirstWithPenWidth(cv, Kind::Rectangle, 13), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Map placement

struct Extent {
    int32_t left, top, right, bottom;
};

// Treats the first corner as top-left and the last as bottom-right. That holds for grids stored
// row by row from the top-left, like the fixture's.
Extent ExtentOf(const PlacedMap& m) {
    return Extent{m.points.front().x, m.points.front().y, m.points.back().x, m.points.back().y};
}

TEST(PageMaps, SingleMapIsCentredInTheWidthKeptForMaps) {
    PageFixture fx;
    const auto placed = PlaceMap(fx.maps, kScreen, MapSelector::SensitivityAlone, 80);
    ASSERT_TRUE(placed);
    const Extent e = ExtentOf(*placed);
    const int32_t mapsWidth = 900;  // (1 − fmovleft) × 1000
    // Centred: the gap left of the map equals the gap up to the 900-unit limit, within one unit of
    // rounding.
    EXPECT_NEAR(e.left - kScreen.left, mapsWidth - e.right, 1);
    // A single map takes at most half of that width; the proportions of the grid are kept.
    EXPECT_LE(e.right - e.left, mapsWidth / 2);
    // The fixture's corners span 4 × 200 by 3 × 200 screen pixels, an 800 : 600 grid, so the
    // placed map must keep that 4 : 3 ratio.
    EXPECT_NEAR(static_cast<double>(e.right - e.left) / (e.bottom - e.top), 800.0 / 600.0, 0.01);
    // The top stands at 20 % of the height (vertical position 80 % from the bottom).
    EXPECT_NEAR(e.top, 160, 1);
}

TEST(PageMaps, PairPutsResponseLeftSensitivityRightWithEqualGaps) {
    PageFixture fx;
    const auto resp = PlaceMap(fx.maps, kScreen, MapSelector::ResponseOfPair, 80);
    const auto sens = PlaceMap(fx.maps, kScreen, MapSelector::SensitivityOfPair, 80);
    ASSERT_TRUE(resp && sens);
    const Extent r = ExtentOf(*resp), s = ExtentOf(*sens);
    // Three gaps: before the response map, between the two maps, and after the sensitivity map up
    // to the 900-unit limit. They must agree within 2 units.
    const int32_t gapBefore = r.left, gapBetween = s.left - r.right, gapAfter = 900 - s.right;
    EXPECT_GT(gapBefore, 0);
    EXPECT_NEAR(gapBetween, gapBefore, 2);
    EXPECT_NEAR(gapAfter, gapBefore, 2);
    EXPECT_EQ(r.top, s.top);
    EXPECT_EQ(r.right - r.left, s.right - s.left);
}

TEST(PageMaps, IsenseChoosesOneOrTwoMaps) {
    PageFixture fx;
    RecordingCanvas two = DrawScreen(fx);
    EXPECT_NE(two.FindText("Sensitivity"), nullptr);
    EXPECT_NE(two.FindText("Response Time"), nullptr);  // dynamic, no per-cell prompt times
    // With isense 0 only the sensitivity map is drawn. Its title, prompt title and millisecond
    // legend unit all disappear with the response map.
    fx.run.isense = 0;
    RecordingCanvas one = DrawScreen(fx);
    EXPECT_NE(one.FindText("Sensitivity"), nullptr);
    EXPECT_EQ(one.FindTextStartingWith("Prompt"), nullptr);
    EXPECT_EQ(one.FindText("Response Time"), nullptr);
    EXPECT_EQ(one.FindText("msec"), nullptr);
}

// The palette index is the value times 236, truncated: 0.1 → 23, 0.75 → 177 and 0.99 → 233. The
// corner list has columns + 1 = 5 points per row. A cell runs from its own corner to the x of its
// right neighbour and the y of the corner below.
TEST(PageMaps, CellsAreFilledWithThePaletteEntryOfTheirValue) {
    PageFixture fx;
    fx.maps.sensitivity = {0.0f, 0.1f, 0.25f, 0.5f, 0.5f, 0.6f, 0.7f, 0.75f, 0.8f, 0.9f, 0.99f, 1.0f};
    RecordingCanvas cv = DrawScreen(fx);
    const auto placed = PlaceMap(fx.maps, kScreen, MapSelector::SensitivityOfPair, 80);
    ASSERT_TRUE(placed);
    const std::vector<const DrawCall*> fills = cv.OfKind(Kind::FillRect);
    ASSERT_GE(fills.size(), 13u);
    // Fill 0 is the white page; the sensitivity map's 12 cells follow row by row.
    const std::vector<Point>& p = placed->points;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            const DrawCall* cell = fills[static_cast<size_t>(1 + i * 4 + j)];
            const float v = fx.maps.sensitivity[static_cast<size_t>(i * 4 + j)];
            EXPECT_EQ(cell->fill, PaletteColor(static_cast<int>(v * 236.0f), true)) << i << "," << j;
            const Point tl = p[static_cast<size_t>(i * 5 + j)];
            const Point br{p[static_cast<size_t>(i * 5 + j + 1)].x, p[static_cast<size_t>((i + 1) * 5 + j)].y};
            EXPECT_EQ(cell->rect, (Rect{tl.x, tl.y, br.x, br.y}));
        }
    }
}

// In dynamic mode the prompt title needs both irespjmode and bpromptrt. The static case shows it
// with irespjmode alone.
TEST(PageMaps, TitlesByFlashModeAndResponseData) {
    struct Case {
        int32_t idynmode, irespjmode, bpromptrt;
        const char* title;
    };
    const Case cases[] = {
        {0, 1, 0, "Prompt Response Time"},
        {1, 0, 1, "Response Time"},
        {1, 1, 1, "Prompt Response Time"},
        {1, 1, 0, "Response Time"},
    };
    for (const Case& c : cases) {
        PageFixture fx;
        fx.run.idynmode = c.idynmode;
        fx.param.irespjmode = c.irespjmode;
        fx.raw.bpromptrt = c.bpromptrt;
        RecordingCanvas cv = DrawScreen(fx);
        const DrawCall* title = cv.FindText(c.title);
        ASSERT_NE(title, nullptr) << c.title;
        EXPECT_EQ(title->textColor, Rgb(0, 0, 0));
        EXPECT_EQ(title->flags & textflag::kNoClip, 0u);  // clipped to its band
        // The opposite title must be absent as a whole text. This rules out drawing both titles,
        // or the wrong one in addition.
        const char* other = std::string(c.title) == "Response Time" ? "Prompt Response Time" : "Response Time";
        EXPECT_EQ(cv.FindText(other), nullptr) << c.title;
    }
}

// ---------------------------------------------------------------------------------------------
// Legend

TEST(PageLegend, SensitivityLabelsInTenthsOfADecibel) {
    // Entry 236 reads 0.0, half the scale (118) reads −3.0, and entry 0 gives the fixed floor
    // −99.9.
    EXPECT_EQ(SensitivityLabel(236), "  0.0");
    EXPECT_EQ(SensitivityLabel(118), " -3.0");
    EXPECT_EQ(SensitivityLabel(0), "-99.9");
}

TEST(PageLegend, ResponseLabelsInMilliseconds) {
    // Entry 236 reads 0 ms, entry 118 reads drtref in ms, and entry 0 reads imaxdly whatever
    // drtref is.
    EXPECT_EQ(ResponseTimeLabel(236, 0.5, 9999), "0");
    EXPECT_EQ(ResponseTimeLabel(118, 0.5, 9999), "500");
    // Half the scale is drtref, truncated: one less than the rounded value is allowed.
    const int t = std::stoi(ResponseTimeLabel(118, 0.437, 9999));
    EXPECT_TRUE(t == 437 || t == 436) << t;
    EXPECT_EQ(ResponseTimeLabel(0, 0.5, 9999), "9999");
    EXPECT_EQ(ResponseTimeLabel(0, 0.5, 1234), "1234");
}

// The lower half is rounded up, 8 → 4 and 7 → 4. Those fields' labels carry kNoClip; the rest are
// clipped. Each label's bottom lies above the previous one, so the fields climb the bar.
TEST(PageLegend, FieldsRunFromTheLowestToTheHighestEntryTheLowerHalfUnclipped) {
    struct Case {
        int32_t fields;
        int lowerFields;
    };
    for (const Case c : {Case{8, 4}, Case{7, 4}}) {
        PageFixture fx;
        fx.param.ilegsteps = c.fields;
        // The layout was copied from param in the fixture's constructor. Changing param alone
        // would leave the drawn legend at its old field count.
        fx.maps.layout.ilegsteps = c.fields;
        RecordingCanvas cv = DrawScreen(fx);
        const std::vector<const DrawCall*> labels = LegendLabels(cv);
        // The sensitivity map is drawn first: its legend comes first.
        ASSERT_EQ(labels.size(), static_cast<size_t>(2 * c.fields));
        EXPECT_EQ(labels.front()->text, " -3.0");  // the lowest value 0.5 at the bottom
        EXPECT_EQ(labels[static_cast<size_t>(c.fields - 1)]->text, "  0.0");
        for (int i = 0; i < c.fields; ++i) {
            const DrawCall* l = labels[static_cast<size_t>(i)];
            EXPECT_EQ((l->flags & textflag::kNoClip) != 0, i < c.lowerFields) << c.fields << " field " << i;
            if (i > 0) {
                EXPECT_LT(l->rect.bottom, labels[static_cast<size_t>(i - 1)]->rect.bottom);
            }
        }
        // The response-time legend: entry 0 reads imaxdly, the top reads 0 ms.
        EXPECT_EQ(labels[static_cast<size_t>(c.fields)]->text, "9999");
        EXPECT_EQ(labels.back()->text, "0");
        // The legends carry their units "db" and "msec" as separate texts.
        EXPECT_NE(cv.FindText("db"), nullptr);
        EXPECT_NE(cv.FindText("msec"), nullptr);
    }
}

// Every label stands out from its own field, in the colour scale and the grey ramp, over the whole
// palette (a fixed light grey on the lower half was dark on purple, blue on blue).
TEST(PageLegend, EveryLabelContrastsWithItsField) {
    // Runs with colflg 1 and then 0. The kit must be rebuilt because it was built from param in
    // the fixture, before colflg changed.
    for (int colour : {1, 0}) {
        PageFixture fx;
        fx.param.colflg = colour;
        fx.kit.Rebuild(fx.param);
        fx.maps.layout.ilegsteps = 24;
        const size_t n = fx.maps.sensitivity.size();
        for (size_t k = 0; k < n; ++k) {
            // Spreads the 12 cells evenly over 0 … 1 in both maps, so the 24 fields of each legend
            // sweep the whole palette. 2 × 24 = 48 fields in all.
            fx.maps.sensitivity[k] = static_cast<float>(k) / static_cast<float>(n - 1);
            fx.maps.responseTime[k] = fx.maps.sensitivity[k];
        }
        RecordingCanvas cv = DrawScreen(fx);
        const std::vector<LegendField> fields = LegendFields(cv);
        ASSERT_EQ(fields.size(), 48u);
        for (const LegendField& f : fields)
            EXPECT_GE(ContrastRatio(f.label->textColor, f.fill->fill), kMinTextContrast)
                << "colour " << colour << ": \"" << f.label->text << "\" on " << std::hex << f.fill->fill;
    }
}

// When every cell holds 0.7, every field of the single legend shows that same entry.
TEST(PageLegend, EqualValuesGiveOneColourAndOneLabel) {
    PageFixture fx;
    fx.run.isense = 0;
    std::fill(fx.maps.sensitivity.begin(), fx.maps.sensitivity.end(), 0.7f);
    RecordingCanvas cv = DrawScreen(fx);
    const std::vector<const DrawCall*> labels = LegendLabels(cv);
    ASSERT_EQ(labels.size(), 8u);
    for (const DrawCall* l : labels) EXPECT_EQ(l->text, labels.front()->text);
    // Fills after the 12 cells are the 8 fields, all in the cells' colour.
    const std::vector<const DrawCall*> fills = cv.OfKind(Kind::FillRect);
    // One page fill, 12 cells and the fixture's 8 legend fields. Fields start at index 13 and must
    // match the first cell's colour.
    ASSERT_EQ(fills.size(), 1u + 12u + 8u);
    for (size_t i = 13; i < fills.size(); ++i) EXPECT_EQ(fills[i]->fill, fills[1]->fill);
}

TEST(PageLegend, SingleFieldShowsTheLowestEntry) {
    PageFixture fx;
    fx.run.isense = 0;
    fx.maps.layout.ilegsteps = 1;
    RecordingCanvas cv = DrawScreen(fx);
    const std::vector<const DrawCall*> labels = LegendLabels(cv);
    ASSERT_EQ(labels.size(), 1u);
    // The fixture's lowest sensitivity is 0.5, whose entry 118 reads −3.0.
    EXPECT_EQ(labels.front()->text, " -3.0");
}

TEST(PageLegend, LegendWidensTheBoundsToTheLeft) {
    PageFixture fx;
    fx.run.isense = 0;
    RecordingCanvas cv = DrawScreen(fx);
    // Rectangle 0 is the map frame and rectangle 1 the legend bar. With isense 0 there is no
    // second map whose frame could come between them.
    const DrawCall* map = cv.OfKind(Kind::Rectangle)[0];
    const DrawCall* bar = cv.OfKind(Kind::Rectangle)[1];
    const int32_t mapW = map->rect.right - map->rect.left;
    // The bar spans from 16 % to 4 % of the map width to the left of the map, at the map's full
    // height. The casts truncate just as the expected page code does.
    EXPECT_EQ(bar->rect.left, map->rect.left - static_cast<int32_t>(0.16 * mapW));
    EXPECT_EQ(bar->rect.right, map->rect.left - static_cast<int32_t>(0.04 * mapW));
    EXPECT_EQ(bar->rect.top, map->rect.top);
    EXPECT_EQ(bar->rect.bottom, map->rect.bottom);
    // The fixation line below starts at the legend's left edge.
    const DrawCall* fix = cv.FindText("Eye Fixation Quality:");
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->rect.left, bar->rect.left);
    // The fixation line sits two gaps of 4 % of the map height below the map's bottom edge.
    EXPECT_EQ(fix->rect.top, map->rect.bottom + static_cast<int32_t>(2 * 0.04 * (map->rect.bottom - map->rect.top)));
}

// ---------------------------------------------------------------------------------------------
// Degree circle

double ExpectedAngle(const DrawCall& frame, float fring, double pixPerCm, double dist, double shrink) {
    const int32_t mapH = frame.rect.bottom - frame.rect.top;
    // The radius is fring times half the frame height, rounded to whole page units.
    const int32_t r = static_cast<int32_t>(mapH * fring * 0.5 + 0.5);
    const double q = mapH / 1080.0;  // page units per screen pixel
    // The radius is converted back to screen pixels, then to centimetres on screen. Divided by the
    // head distance it gives the tangent of the angle, scaled by the shrink factor, and the result
    // is returned in degrees.
    return std::atan(r / q / pixPerCm / dist * shrink) * 180.0 / M_PI;
}

TEST(PageCircle, AngleFromScreenGeometryAndSphericalShrink) {
    struct Case {
        int32_t isphere;
        float fshrink;
        double factor;
    };
    // isphere 0 and 1 leave the angle unshrunk (factor 1). isphere 2 applies fshrink, 0.5 here.
    for (const Case c : {Case{0, 0.5f, 1.0}, Case{1, 0.5f, 1.0}, Case{2, 0.5f, 0.5}}) {
        PageFixture fx;
        fx.run.isense = 0;
        fx.saved.fpixpcm = 40.0f;
        fx.saved.fdisthead = 50.0f;
        fx.saved.isphere = c.isphere;
        fx.saved.fshrink = c.fshrink;
        RecordingCanvas cv = DrawScreen(fx);
        const DrawCall* frame = cv.OfKind(Kind::Rectangle).front();
        const std::vector<const DrawCall*> circles = cv.OfKind(Kind::Ellipse);
        ASSERT_EQ(circles.size(), 1u);
        const int32_t mapH = frame->rect.bottom - frame->rect.top;
        // Same rounding of the radius as ExpectedAngle, with the fixture's fring 0.8.
        const int32_t r = static_cast<int32_t>(mapH * 0.8f * 0.5f + 0.5f);
        const int32_t cx = (frame->rect.left + frame->rect.right) / 2;
        const int32_t cy = (frame->rect.top + frame->rect.bottom) / 2;
        EXPECT_EQ(circles[0]->rect, (Rect{cx - r, cy - r, cx + r, cy + r}));
        EXPECT_EQ(circles[0]->brush.style, BrushStyle::Hollow);
        // Rounded to the nearest whole degree. The label text is that number followed by a degree
        // sign.
        const int expected = static_cast<int>(ExpectedAngle(*frame, 0.8f, 40, 50, c.factor) + 0.5);
        const DrawCall* label = cv.FindText(std::to_string(expected) + "\u00B0");
        ASSERT_NE(label, nullptr) << "isphere " << c.isphere << " expected " << expected;
        // The label starts at the circle's right edge, level with its centre.
        EXPECT_EQ(label->rect.left, cx + r);
        EXPECT_EQ(label->rect.top, cy);
        EXPECT_EQ(label->textColor, fx.param.ucolcirc);
        // The two axes across the map.
        const std::vector<const DrawCall*> lines = cv.OfKind(Kind::Line);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0]->rect, (Rect{frame->rect.left, cy, frame->rect.right, cy}));
        // The vertical axis is drawn from one unit above the frame's bottom edge up to its top.
        EXPECT_EQ(lines[1]->rect, (Rect{cx, frame->rect.bottom - 1, cx, frame->rect.top}));
    }
}

TEST(PageCircle, NoCircleNoAxesWhenSwitchedOff) {
    PageFixture fx;
    fx.param.circflg = 0;
    // With circflg 0 both the circle and the two axes are left out.
    RecordingCanvas cv = DrawScreen(fx);
    EXPECT_TRUE(cv.OfKind(Kind::Ellipse).empty());
    EXPECT_TRUE(cv.OfKind(Kind::Line).empty());
}

// ---------------------------------------------------------------------------------------------
// Fixation quality, statistics, user block, title

TEST(PageFixation, QualityColourFromRedThroughYellowToGreen) {
    struct Case {
        double percent;
        Colorref rgb;
    };
    // Green from 90 %, yellow at 80 %, red from 70 % down, with linear ramps between. 85 % is
    // halfway to green, 255 / 2 truncated to 127, and 75 % is halfway to red. Negative and NaN
    // percentages fall to red.
    const Case cases[] = {
        {95, Rgb(0, 255, 0)},   {90, Rgb(0, 255, 0)},   {85, Rgb(127, 255, 0)}, {80, Rgb(255, 255, 0)},
        {75, Rgb(255, 127, 0)}, {70, Rgb(255, 0, 0)},   {60, Rgb(255, 0, 0)},   {-20, Rgb(255, 0, 0)},
        {std::numeric_limits<double>::quiet_NaN(), Rgb(255, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(QualityColor(c.percent), c.rgb) << c.percent;
}

TEST(PageFixation, ThreeBoxesInDynamicModeOnly) {
    PageFixture fx;  // horizontal 95 %, vertical 60 %
    RecordingCanvas cv = DrawScreen(fx);
    const DrawCall* label = cv.FindText("Eye Fixation Quality:");
    const DrawCall* horiz = cv.FindText("Horiz:    95%");
    const DrawCall* vert = cv.FindText("Vert:    60%");
    ASSERT_TRUE(label && horiz && vert);
    // The boxes abut: each starts one unit right of the previous box's right edge.
    EXPECT_EQ(horiz->rect.left, label->rect.right + 1);
    EXPECT_EQ(vert->rect.left, horiz->rect.right + 1);
    // Each text is centred in its box; boxes 2 and 3 are filled with the quality colour.
    std::vector<const DrawCall*> boxes;
    for (const DrawCall* r : cv.OfKind(Kind::Rectangle))
        if (r->rect == label->rect || r->rect == horiz->rect || r->rect == vert->rect) boxes.push_back(r);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0]->brush.style, BrushStyle::Hollow);
    // The horizontal box shows 95 % and gets green; the vertical box shows 60 % and gets red.
    EXPECT_EQ(boxes[1]->brush, Brush::Solid(Rgb(0, 255, 0)));
    EXPECT_EQ(boxes[2]->brush, Brush::Solid(Rgb(255, 0, 0)));
    // Box widths: estimated large-font character width times the text length.
    const int32_t large = label->font.height;
    // "Eye Fixation Quality:" has 21 characters. The width is the large font height divided by
    // 1.7, truncated, times 21.
    EXPECT_EQ(label->rect.right - label->rect.left, static_cast<int32_t>(large / 1.7f) * 21);

    // In static mode the fixation boxes are dropped entirely.
    fx.run.idynmode = 0;
    RecordingCanvas staticPage = DrawScreen(fx);
    EXPECT_EQ(staticPage.FindText("Eye Fixation Quality:"), nullptr);
    EXPECT_EQ(staticPage.FindTextStartingWith("Horiz:"), nullptr);
}

TEST(PageStatistics, ColumnOfLabelsAndValues) {
    PageFixture fx;
    RecordingCanvas cv = DrawScreen(fx);
    const char* expected[][2] = {
        {"Response Time:", "0.500 [sec]"},  // dynamic mode: drtref
        {"Total Flashes:", "3"},            // nflashes + nrepeats
        {"Valid Hits:", "40"},
        {"Missed Flashes:", "7"},
        {"Outside Window:", "0"},
        {"Repeats:", "3"},
    };
    // x0 = 82 % of 1000, y0 = 20 % of 800; large 0.04 × 600 = 24, small 18.
    const int32_t x0 = 820;
    // Each row puts its label at y, its orange value one small step (27) lower, and the next label
    // one large step (36) below the value. Rows therefore start 63 apart: 160, 223, 286, …
    int32_t y = 160;
    for (const auto& row : expected) {
        const DrawCall* l = cv.FindText(row[0]);
        ASSERT_NE(l, nullptr) << row[0];
        EXPECT_EQ(l->rect.left, x0);
        EXPECT_EQ(l->rect.top, y) << row[0];
        EXPECT_EQ(l->textColor, Rgb(0, 0, 0));
        y += 27;  // small step
        bool found = false;
        for (const DrawCall* v : cv.OfKind(Kind::TextOut))
            if (v->text == row[1] && v->rect.top == y && v->textColor == kOrange) found = true;
        EXPECT_TRUE(found) << row[1];
        y += 36;  // large step
    }
}

// The value the column shows under `label`.
std::string ValueUnder(const RecordingCanvas& cv, const char* label) {
    // Returns a descriptive string instead of null, so a failed EXPECT_EQ shows what was missing.
    // A value is matched by the orange colour, the label's left edge and a top exactly one small
    // step lower.
    const DrawCall* l = cv.FindText(label);
    if (l == nullptr) return "no " + std::string(label);
    for (const DrawCall* v : cv.OfKind(Kind::TextOut))
        if (v->textColor == kOrange && v->rect.left == l->rect.left && v->rect.top == l->rect.top + 27) return v->text;
    return "no value under " + std::string(label);
}

// Static runs evaluated as a run ends: the counts add up to the total, late answers included,
// and the response time stays the average of all answers, which is what the window is cut from.
TEST(PageStatistics, CountsAddUpWhateverTheAnswers) {
    struct Case {
        const char* what;
        std::vector<double> answers;  // response times of the answered flashes, seconds
        int32_t unanswered;
        const char* hits;
        const char* outside;
        std::optional<double> hitMean;
    };
    // Separation 800 ms, gate 0.95: a window of 0.76 s unless 3 × the average is shorter.
    const Case cases[] = {
        {"no answer at all", {}, 15, "0", "0", std::nullopt},
        {"one answer, far outside", {8.399}, 14, "0", "1", std::nullopt},
        {"all outside the window", {1.5, 2.0, 2.5}, 12, "0", "3", std::nullopt},
        {"mixed", {0.4, 0.5, 3.0}, 12, "2", "1", 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFixture fx;
        // The mode is set both in the run copy the page draws from and in the parameter copy
        // EvaluateRun reads.
        fx.run.idynmode = 0;
        CParam param = fx.param;
        param.idynmode = 0;
        CRawdata& raw = fx.raw;
        const int32_t total = static_cast<int32_t>(c.answers.size()) + c.unanswered;
        // Sizes the record for this many flashes before the flash and response arrays are indexed
        // below.
        raw.SizeForRun(5, 3, 1, total);
        raw.dtgate = 0.95;
        raw.windisc = 3.0;
        // The counters as a run starts them.
        raw.nrepeats = raw.nhits = raw.noutside = raw.nrtsum = 0;
        raw.dsumrt = raw.davgrt = raw.drtref = 0;
        raw.nmissed = c.unanswered;
        for (int32_t k = 0; k < total; ++k) {
            FlashRecord& f = raw.flashes[static_cast<size_t>(k)];
            f = FlashRecord{};
            // Flashes 10 s apart keep every answer time (at most 8.399 s after its flash) before
            // the next flash.
            f.dtflash = 10.0 * k;
            f.fdurms = 200;
            raw.gridslot[static_cast<size_t>(k)] = k;
        }
        raw.nflashes = total;
        for (size_t a = 0; a < c.answers.size(); ++a) {
            ResponseRecord& r = raw.responses[a];
            r.islot = static_cast<int32_t>(a);
            r.drtresp = c.answers[a];
            r.dtresp = raw.flashes[a].dtflash + c.answers[a];
            raw.dsumrt += c.answers[a];
            ++raw.nrtsum;
        }
        raw.nresps = static_cast<int32_t>(c.answers.size());
        EvaluateRun(raw, param, 800);

        RecordingCanvas cv = DrawScreen(fx);
        EXPECT_EQ(ValueUnder(cv, "Total Flashes:"), std::to_string(total));
        EXPECT_EQ(ValueUnder(cv, "Valid Hits:"), c.hits);
        EXPECT_EQ(ValueUnder(cv, "Outside Window:"), c.outside);
        EXPECT_EQ(ValueUnder(cv, "Missed Flashes:"), std::to_string(c.unanswered));
        // The split must be exhaustive: every flash is a hit, outside the window or unanswered.
        EXPECT_EQ(std::stoi(c.hits) + std::stoi(c.outside) + c.unanswered, total);
        double sum = 0;
        for (double a : c.answers) sum += a;
        // The response time is the mean of all answers, including the ones outside the window.
        // With no answer at all it reads "infinite".
        EXPECT_EQ(ValueUnder(cv, "Response Time:"),
                  c.answers.empty() ? "infinite" : FormatLine("%5.3f [sec]", sum / c.answers.size()));

        const PageFigures f = FiguresOfPage(0, 0, raw);
        ASSERT_EQ(f.validHitMeanSec.has_value(), c.hitMean.has_value());
        if (c.hitMean) {
            EXPECT_NEAR(*f.validHitMeanSec, *c.hitMean, 1e-9);
        }
        // The hit mean is formatted in milliseconds with one decimal, so 0.45 s reads "450.0 ms".
        // Without hits it reads "n/a".
        EXPECT_EQ(MillisecondsOrNa(f.validHitMeanSec), c.hitMean ? FormatLine("%.1f ms", *c.hitMean * 1000) : "n/a");
    }
}

TEST(PageStatistics, ResponseTimeByModeAndInfinite) {
    struct Case {
        int32_t idynmode;
        double drtref, davgrt;
        const char* shown;
    };
    // Dynamic mode shows drtref and static mode shows davgrt. A zero, negative or NaN value in the
    // mode's field reads "infinite".
    const Case cases[] = {
        {1, 0.5, 0.4, "0.500 [sec]"},
        {0, 0.5, 0.4, "0.400 [sec]"},
        {1, 0.0, 0.4, "infinite"},
        {0, 0.5, -1.0, "infinite"},
        {0, 0.5, std::numeric_limits<double>::quiet_NaN(), "infinite"},
    };
    for (const Case& c : cases) {
        PageFixture fx;
        fx.run.idynmode = c.idynmode;
        fx.raw.drtref = c.drtref;
        fx.raw.davgrt = c.davgrt;
        RecordingCanvas cv = DrawScreen(fx);
        EXPECT_NE(cv.FindText(c.shown), nullptr) << c.shown;
    }
}

TEST(PageStatistics, NoRepeatsLineWithoutRepeatTrials) {
    PageFixture fx;
    fx.run.irepeatm = 0;
    RecordingCanvas cv = DrawScreen(fx);
    EXPECT_EQ(cv.FindText("Repeats:"), nullptr);
}

TEST(PageUserBlock, FourLinesAboveTheColumnUnlessAnonymous) {
    PageFixture fx;
    RecordingCanvas cv = DrawScreen(fx);
    const DrawCall* user = cv.FindText("User: alice");
    ASSERT_NE(user, nullptr);
    // Four small steps above the column's first line.
    EXPECT_EQ(user->rect.top, 160 - 4 * 27);
    EXPECT_EQ(user->rect.left, 820);
    const DrawCall* date = cv.FindTextStartingWith("Date: ");
    ASSERT_NE(date, nullptr);
    EXPECT_GT(date->text.size(), 6u);
    EXPECT_EQ(date->rect.top, user->rect.top + 27);
    EXPECT_NE(cv.FindText("PC-IP: 10.0.0.7"), nullptr);
    // 12 comes from saved.imeasurs and 5 from the input's imeassav.
    EXPECT_NE(cv.FindText("ID-No. #12 (5 saved ID)"), nullptr);

    // The title line stands at the height of the user block's first line.
    const DrawCall* title = cv.FindText(PageTitle(1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.top, user->rect.top);
    EXPECT_EQ(title->font.height, 36);  // title font: 0.06 × 600

    // Anonymous pages drop all four user lines but keep the title.
    fx.banonym = true;
    RecordingCanvas anonymous = DrawScreen(fx);
    EXPECT_EQ(anonymous.FindTextStartingWith("User:"), nullptr);
    EXPECT_EQ(anonymous.FindTextStartingWith("Date:"), nullptr);
    EXPECT_EQ(anonymous.FindTextStartingWith("PC-IP:"), nullptr);
    EXPECT_EQ(anonymous.FindTextStartingWith("ID-No."), nullptr);
    EXPECT_NE(anonymous.FindText(PageTitle(1)), nullptr);
}

TEST(PageUserBlock, StaysOnThePageWhenTheColumnIsHigh) {
    PageFixture fx;
    // With the column at the top the user block would start 108 units above the page. It is held
    // at 0 instead.
    fx.kit.ilegypos = 100;  // column at the very top
    RecordingCanvas cv = DrawScreen(fx);
    EXPECT_EQ(cv.FindText("User: alice")->rect.top, 0);
}

TEST(PageView, FontSelectedBeforeThePageIsSelectedAgain) {
    PageFixture fx;
    RecordingCanvas cv;
    const Font before{11, false, false};
    cv.SelectFont(before);
    DrawView(cv, ScreenView(kScreen, fx.kit), fx.Input(), fx.kit);
    // DrawView must leave the canvas with the font that was selected before it ran.
    EXPECT_EQ(cv.CurrentFont(), before);
}

// ---------------------------------------------------------------------------------------------
// Inputs no valid run produces: the page draws what it can and never crashes.

TEST(PageHostile, EmptyRecordAndNoMaps) {
    PageFixture fx;
    fx.raw = CRawdata{};  // N = 0, nscans 0, zero screen
    fx.maps = MapData{};  // 0 × 0 maps
    for (bool paper : {false, true}) {
        RecordingCanvas cv;
        if (paper)
            PrintPage(cv, Rect{0, 0, 3000, 2000}, kScreen, false, fx.Input(), fx.kit);
        else
            DrawView(cv, ScreenView(kScreen, fx.kit), fx.Input(), fx.kit);
        // With no maps the only fill is the white page, while the statistics column is still
        // drawn. Its response time reads "infinite" because the record is empty.
        EXPECT_EQ(cv.OfKind(Kind::FillRect).size(), 1u);  // the white page only
        EXPECT_NE(cv.FindText("infinite"), nullptr);
        EXPECT_NE(cv.FindText("Total Flashes:"), nullptr);
        EXPECT_EQ(cv.FindText("Sensitivity"), nullptr);
        // Only the paper page adds "PROTOCOL".
        EXPECT_EQ(cv.FindText("PROTOCOL") != nullptr, paper);
    }
}

TEST(PageHostile, ValuesOutsideTheScaleStayOnThePalette) {
    PageFixture fx;
    fx.run.isense = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values below 0, NaN and −infinity take entry 0; values above 1 and +infinity take entry 236.
    // The trailing 0.5 cells keep the grid at 12.
    fx.maps.sensitivity = {-1.0f, 2.0f, nan, inf, -inf, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    RecordingCanvas cv = DrawScreen(fx);
    const std::vector<const DrawCall*> fills = cv.OfKind(Kind::FillRect);
    ASSERT_GE(fills.size(), 6u);
    EXPECT_EQ(fills[1]->fill, PaletteColor(0, true));
    EXPECT_EQ(fills[2]->fill, PaletteColor(236, true));
    EXPECT_EQ(fills[3]->fill, PaletteColor(0, true));
    EXPECT_EQ(fills[4]->fill, PaletteColor(236, true));
    EXPECT_EQ(fills[5]->fill, PaletteColor(0, true));
    // The legend spans the entries actually used: 0 … 236.
    const std::vector<const DrawCall*> labels = LegendLabels(cv);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front()->text, "-99.9");
    EXPECT_EQ(labels.back()->text, "  0.0");
}

TEST(PageHostile, MapsThatCannotBePlacedAreLeftOut) {
    struct Case {
        const char* what;
        void (*spoil)(MapData&);
    };
    const Case cases[] = {
        {"all corners in one point", [](MapData& m) { std::fill(m.corners.begin(), m.corners.end(), Point{5, 5}); }},
        {"corners missing", [](MapData& m) { m.corners.pop_back(); }},
        {"values missing", [](MapData& m) { m.responseTime.resize(3); }},
        {"negative dimensions", [](MapData& m) { m.columns = -4; }},
        {"dimensions beyond 32 bits", [](MapData& m) { m.columns = m.rows = std::numeric_limits<int32_t>::max(); }},
        {"right to left grid", [](MapData& m) { std::reverse(m.corners.begin(), m.corners.end()); }},
    };
    // One fault in either map is enough for the page to keep only its white fill. Neither map is
    // drawn, while the statistics column is still drawn.
    for (const Case& c : cases) {
        PageFixture fx;
        c.spoil(fx.maps);
        RecordingCanvas cv = DrawScreen(fx);
        EXPECT_EQ(cv.OfKind(Kind::FillRect).size(), 1u) << c.what;
        EXPECT_NE(cv.FindText("Valid Hits:"), nullptr) << c.what;
    }
}

TEST(PageHostile, AbsurdLayoutAndScreenValues) {
    PageFixture fx;
    fx.maps.layout.ilegsteps = 2000000000;
    fx.raw.rcscreen = ScreenRect{0, 0, 0, 0};
    fx.saved.fpixpcm = 0;
    fx.saved.fdisthead = std::numeric_limits<float>::quiet_NaN();
    fx.raw.ffixhor = std::numeric_limits<float>::quiet_NaN();
    fx.raw.tmeasured = std::numeric_limits<int64_t>::max();
    RecordingCanvas cv = DrawScreen(fx);
    // Each of the two legends is capped at kMaxLegendFields, however large ilegsteps is.
    EXPECT_LE(LegendLabels(cv).size(), 2u * kMaxLegendFields);
    EXPECT_NE(cv.FindText("Eye Fixation Quality:"), nullptr);
    EXPECT_NE(cv.FindTextStartingWith("Date: "), nullptr);
    // A zero screen, zero pixels per cm or a NaN distance must never give the circle an inverted
    // rectangle.
    for (const DrawCall* e : cv.OfKind(Kind::Ellipse)) EXPECT_GE(e->rect.right, e->rect.left);

    // Drawing rectangles without area.
    for (const Rect& r : {Rect{0, 0, 0, 0}, Rect{10, 10, 5, 5}}) {
        RecordingCanvas tiny;
        DrawView(tiny, ScreenView(r, fx.kit), fx.Input(), fx.kit);
        // Empty and inverted client rectangles still get a page drawn rather than nothing.
        EXPECT_FALSE(tiny.calls.empty());
    }
}

// The maps as the map builder leaves them: a 4 × 3 static run, every other flash seen.
TEST(PageMaps, DrawnFromARealBuild) {
    PageFixture fx;
    fx.param.interopt = 0;
    fx.run.idynmode = 0;
    fx.run.isense = 0;
    CRawdata& raw = fx.raw;
    raw.nscans = 1;
    raw.nslots = 12;
    raw.davgrt = 0.4;
    raw.gridslot.clear();
    raw.flashes.clear();
    // Twelve flashes on a 4 × 3 grid 200 px apart, in the same corners as the fixture's maps.
    // Flashes alternate between missed and seen, starting with missed.
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            FlashRecord f;
            f.ix = f.icx = 100 + 200 * k;
            f.iy = f.icy = 100 + 200 * r;
            f.ihit = (r * 4 + k) % 2;
            f.drt = f.ihit ? 0.4 : 0.0;
            raw.gridslot.push_back(static_cast<int32_t>(raw.flashes.size()));
            raw.flashes.push_back(f);
        }
    }
    raw.nflashes = 12;
    CDense dense;
    dense.Init(fx.param);
    ASSERT_TRUE(dense.BuildMaps(raw, 4, 3, 0, 1, 0, 0));
    fx.maps = MapData::From(dense);
    // The maps as built must pass the same consistency check the page relies on before anything is
    // drawn from them.
    ASSERT_TRUE(fx.maps.Consistent());
    RecordingCanvas cv = DrawScreen(fx);
    const std::vector<const DrawCall*> fills = cv.OfKind(Kind::FillRect);
    ASSERT_GE(fills.size(), 1u + 12u);
    // Seen cells in white (entry 236), missed ones in black (entry 0), row by row.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(fills[static_cast<size_t>(1 + c)]->fill, PaletteColor(c % 2 ? 236 : 0, true)) << c;
}

}  // namespace
}  // namespace bv
