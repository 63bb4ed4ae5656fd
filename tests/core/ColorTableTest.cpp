// The colour-code table: the whole palette as one bar, 0 % at the bottom and 100 % at the top,
// in the largest area with the window's proportions.

#include <gtest/gtest.h>

#include <vector>

#include "PageFixture.h"
#include "view/ColorTable.h"
#include "view/MeasurementPage.h"
#include "view/Palette.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

using testing::PageFixture;
using Kind = DrawCall::Kind;

// Draws the colour table for page rect `d` inside window `client` with the fixture's kit and
// parameters, and returns the recorded calls so each test can pick them out by kind.
RecordingCanvas DrawTable(const PageFixture& fx, const Rect& d, const Rect& client) {
    RecordingCanvas cv;
    DrawColorTable(cv, d, client, fx.kit, fx.param, fx.kit.thinFramePen);
    return cv;
}

// Worked case: page 1000 × 500 and a square window give a square of side 500 (height limits),
// centred at left (1000 − 500) / 2 = 250. A window of zero width falls back to the whole page.
TEST(ColorTableArea, LargestAreaWithTheWindowsProportionsCentred) {
    struct Case {
        Rect d, client, area;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600}},       // screen: the client itself
        {{0, 0, 1000, 500}, {0, 0, 400, 400}, {250, 0, 750, 500}},    // wider page: full height
        {{0, 0, 500, 1000}, {0, 0, 400, 400}, {0, 250, 500, 750}},    // taller page: full width
        {{0, 0, 500, 1000}, {0, 0, 0, 400}, {0, 0, 500, 1000}},       // no window: the page
    };
    for (const Case& c : cases) EXPECT_EQ(ColorTableArea(c.d, c.client), c.area);
}

TEST(ColorTableBar, EveryEntryFromTheBottomUpInsideTheFrame) {
    PageFixture fx;
    const Rect d{0, 0, 1000, 1000};
    RecordingCanvas cv = DrawTable(fx, d, d);
    const std::vector<const DrawCall*> cells = cv.OfKind(Kind::FillRect);
    // One FillRect per palette entry, in index order; the first is the bottom cell and the last
    // the top one.
    ASSERT_EQ(cells.size(), 237u);
    // Bar: the middle 80 % in both directions.
    const int32_t x1 = 100, x2 = 900, ytop = 100, ybot = 900;
    EXPECT_EQ(cells.front()->rect.bottom, ybot);
    EXPECT_EQ(cells.back()->rect.top, ytop);
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i]->fill, PaletteColor(static_cast<int>(i), true)) << i;
        EXPECT_EQ(cells[i]->rect.left, x1);
        EXPECT_EQ(cells[i]->rect.right, x2);
        if (i > 0) {
            // Each cell starts where the previous one ended, so the cells tile the bar from 900 up
            // to 100 exactly.
            EXPECT_EQ(cells[i]->rect.bottom, cells[i - 1]->rect.top) << i;  // no gaps, no overlaps
        }
    }
    // The frame is the first Rectangle call, with a hollow brush so that it outlines the cells
    // without painting over them.
    const DrawCall* frame = cv.OfKind(Kind::Rectangle).front();
    EXPECT_EQ(frame->rect, (Rect{x1, ytop, x2, ybot}));
    EXPECT_EQ(frame->brush.style, BrushStyle::Hollow);

    // Labels: 100 % at the top and 0 % at the bottom, on both sides.
    std::vector<const DrawCall*> hundred, zero;
    // Labels are matched by their exact text; two of each means one label per side of the bar.
    for (const DrawCall* t : cv.OfKind(Kind::DrawText)) {
        if (t->text == "100 %") hundred.push_back(t);
        if (t->text == "0 %") zero.push_back(t);
    }
    ASSERT_EQ(hundred.size(), 2u);
    ASSERT_EQ(zero.size(), 2u);
    for (const DrawCall* t : hundred) EXPECT_EQ(t->rect.top, ytop);
    for (const DrawCall* t : zero) EXPECT_EQ(t->rect.bottom, ybot);
    EXPECT_EQ(cv.FindText("Press <ESC> to continue!")->textColor, Rgb(64, 64, 255));
    EXPECT_EQ(cv.FindText("Color Code Table")->rect.bottom, ytop);
}

TEST(ColorTableBar, GreyRampWithoutColour) {
    PageFixture fx;
    fx.param.colflg = 0;
    // The kit is rebuilt after the parameter changes, so this drawing uses the new colour setting.
    fx.kit.Rebuild(fx.param);
    RecordingCanvas cv = DrawTable(fx, Rect{0, 0, 600, 600}, Rect{0, 0, 600, 600});
    const std::vector<const DrawCall*> cells = cv.OfKind(Kind::FillRect);
    EXPECT_EQ(cells.front()->fill, Rgb(0, 0, 0));
    EXPECT_EQ(cells.back()->fill, Rgb(255, 255, 255));
}

// Here the bar is 80 % of 100 = 80 px tall for 237 cells, so each cell is 0 or 1 px and must still
// stay inside the frame.
TEST(ColorTableBar, TinyWindowAndTitleNeverAboveTheWindow) {
    PageFixture fx;
    const Rect d{0, 0, 120, 100};
    RecordingCanvas cv = DrawTable(fx, d, d);
    const std::vector<const DrawCall*> cells = cv.OfKind(Kind::FillRect);
    ASSERT_EQ(cells.size(), 237u);
    const DrawCall* frame = cv.OfKind(Kind::Rectangle).front();
    for (const DrawCall* c : cells) {
        EXPECT_GE(c->rect.top, frame->rect.top);
        EXPECT_LE(c->rect.bottom, frame->rect.bottom);
        EXPECT_LE(c->rect.bottom - c->rect.top, 1);
    }
    // The title band would start above the window: it starts at 0.
    fx.param.ffszlrg = 0.5f;
    RecordingCanvas big = DrawTable(fx, d, d);
    EXPECT_EQ(big.FindText("Color Code Table")->rect.top, 0);
}

TEST(ColorTableView, ShownInPlaceOfPageOrPictureAndPrinted) {
    PageFixture fx;
    // With or without a measurement, the table replaces the page: no hit statistics are drawn.
    for (bool noMeasurement : {false, true}) {
        PageInput in = fx.Input();
        in.noMeasurement = noMeasurement;
        RecordingCanvas cv;
        DrawView(cv, ScreenView(Rect{0, 0, 800, 600}, fx.kit, true), in, fx.kit);
        EXPECT_NE(cv.FindText("Color Code Table"), nullptr);
        EXPECT_EQ(cv.FindText("Valid Hits:"), nullptr);
    }
    RecordingCanvas paper;
    // When printing with the flag set, the table takes the place of the protocol, and its frame on
    // paper is 3 wide.
    PrintPage(paper, Rect{0, 0, 2000, 3000}, Rect{0, 0, 800, 600}, true, fx.Input(), fx.kit);
    EXPECT_NE(paper.FindText("Color Code Table"), nullptr);
    EXPECT_EQ(paper.FindText("PROTOCOL"), nullptr);
    EXPECT_EQ(paper.OfKind(Kind::Rectangle).front()->pen.width, 3);
}

}  // namespace
}  // namespace bv
