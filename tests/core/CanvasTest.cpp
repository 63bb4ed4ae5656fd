// The drawing interface's shared pieces: the isotropic mapping used for printing, the recording
// canvas the page tests rely on, and the conversions and line buffers of the page code.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/Canvas.h"
#include "view/Format.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

TEST(CanvasMapping, IsotropicUsesTheSmallerScaleOnBothAxes) {
    Mapping m;
    m.isotropic = true;
    m.windowExt = Size{1534, 2200};
    m.viewportExt = Size{1334, 2000};
    m.viewportOrg = Point{100, 100};
    const double s = 1334.0 / 1534.0;  // smaller than 2000 / 2200
    EXPECT_DOUBLE_EQ(m.ScaleX(), s);
    EXPECT_DOUBLE_EQ(m.ScaleY(), s);
    EXPECT_DOUBLE_EQ(m.DeviceX(1534), 1334 + 100);
    EXPECT_DOUBLE_EQ(m.DeviceY(0), 100);

    m.isotropic = false;
    EXPECT_DOUBLE_EQ(m.ScaleY(), 2000.0 / 2200.0);

    // A flipped axis keeps its sign; a zero extent does not divide by zero.
    m.isotropic = true;
    m.viewportExt = Size{1334, -2000};
    EXPECT_DOUBLE_EQ(m.ScaleY(), -s);
    m.windowExt = Size{0, 0};
    EXPECT_TRUE(std::isfinite(m.ScaleX()));
}

TEST(CanvasRecording, RecordsEachCallWithTheStateItWasMadeIn) {
    RecordingCanvas cv;
    const Pen thick{Rgb(1, 2, 3), 3, PenStyle::Solid};
    EXPECT_EQ(cv.SelectPen(thick), Pen{});  // selection hands back the previous pen
    cv.SelectBrush(Brush::Hollow());
    cv.MoveTo(Point{1, 2});
    cv.LineTo(Point{5, 6});
    cv.LineTo(Point{7, 8});  // continues from the last end point
    cv.Rectangle(Rect{0, 0, 10, 10});
    cv.SelectFont(Font{20, true, true});
    cv.SetTextColor(Rgb(255, 0, 0));
    cv.TextOut(Point{3, 4}, "abc");

    ASSERT_EQ(cv.calls.size(), 4u);
    EXPECT_EQ(cv.calls[0].rect, (Rect{1, 2, 5, 6}));
    EXPECT_EQ(cv.calls[1].rect, (Rect{5, 6, 7, 8}));
    EXPECT_EQ(cv.calls[2].pen, thick);
    EXPECT_EQ(cv.calls[2].brush.style, BrushStyle::Hollow);
    const DrawCall* text = cv.FindText("abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font.height, 20);
    EXPECT_EQ(text->textColor, Rgb(255, 0, 0));
    EXPECT_EQ(text->rect.left, 3);
}

TEST(CanvasRecording, TextExtentCountsCharactersNotBytes) {
    RecordingCanvas cv;
    cv.SelectFont(Font{20, false, true});
    EXPECT_EQ(cv.TextExtent("12\u00B0"), (Size{3 * 12, 20}));
    cv.SelectFont(Font{0, false, true});
    EXPECT_EQ(cv.TextExtent("abc"), (Size{0, 0}));
}

TEST(CanvasFormat, TruncIntTruncatesTowardZeroAndSaturates) {
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncInt(c.in), c.out) << c.in;
}

TEST(CanvasFormat, LinesAreCutTo79CharactersOnCharacterBoundaries) {
    const std::string longPath(120, 'x');
    EXPECT_EQ(FormatLine("File: %s", longPath.c_str()).size(), 79u);
    // 100 two-byte characters: 79 characters are kept, never half a character.
    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "\u00E9";
    EXPECT_EQ(FormatLine("%s", wide.c_str()).size(), 79u * 2);
    EXPECT_EQ(FormatLine("%5.1f", -3.0), " -3.0");
}

}  // namespace
}  // namespace bv
