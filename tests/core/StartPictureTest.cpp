// The instruction picture of a document without a measurement: fitting, stretching, the
// nearest-neighbour reduction, and the picture itself.

#include <gtest/gtest.h>

#include <string>

#include "PageFixture.h"
#include "view/MeasurementPage.h"
#include "view/RecordingCanvas.h"
#include "view/FirstStartPicture.h"
#include "view/StartPicture.h"

namespace bv {
namespace {

using testing::PageFixture;
using Kind = DrawCall::Kind;

Image Numbered(int32_t w, int32_t h) {
    Image img;
    img.width = w;
    img.height = h;
    for (int32_t i = 0; i < w * h; ++i) img.pixels.push_back(static_cast<uint32_t>(i));
    return img;
}

// Every call inside the picture, and each line of text inside its box in the model's
// fixed-pitch font.
void ExpectInsideThePicture(const RecordingCanvas& cv) {
    for (const DrawCall& c : cv.calls) {
        EXPECT_GE(c.rect.left, 0);
        EXPECT_GE(c.rect.top, 0);
        EXPECT_LE(c.rect.right, kInstructionPictureWidth);
        EXPECT_LE(c.rect.bottom, kInstructionPictureHeight);
        if (c.kind == Kind::DrawText && c.text.size() > 2) {
            size_t start = 0;
            while (start <= c.text.size()) {
                size_t end = c.text.find('\n', start);
                if (end == std::string::npos) end = c.text.size();
                EXPECT_LE(static_cast<int32_t>(end - start) * RecordingCanvas::CharWidth(c.font.height), c.rect.Width())
                    << c.text;
                start = end + 1;
            }
        }
    }
}

TEST(PageStartPicture, ShrinkSamplesNearestNeighbourInFixedPoint) {
    const Image src = Numbered(4, 2);
    const Image half = ShrinkPixels(src, 2, 1);
    EXPECT_EQ(half.width, 2);
    EXPECT_EQ(half.pixels, (std::vector<uint32_t>{0, 2}));
    // 958 → 479: steps of 2 plus 1/65536, so column j reads source column 2j.
    const Image wide = Numbered(958, 1);
    const Image reduced = ShrinkPixels(wide, 479, 1);
    for (int32_t j = 0; j < 479; ++j) EXPECT_EQ(reduced.pixels[static_cast<size_t>(j)], static_cast<uint32_t>(2 * j));
    // Same size is a copy; bad sizes give nothing.
    EXPECT_EQ(ShrinkPixels(src, 4, 2).pixels, src.pixels);
    EXPECT_TRUE(ShrinkPixels(src, 0, 3).pixels.empty());
    Image broken = src;
    broken.pixels.pop_back();
    EXPECT_TRUE(ShrinkPixels(broken, 2, 1).pixels.empty());
    // Enlarging stays inside the source.
    const Image grown = ShrinkPixels(Numbered(2, 2), 1000, 1000);
    EXPECT_EQ(grown.pixels.back(), 3u);
}

TEST(PageStartPicture, FittedStretchedOrReduced) {
    const Image picture = Numbered(kInstructionPictureWidth, kInstructionPictureHeight);
    struct Case {
        Rect d;
        Rect placed;
        bool stretched;
    };
    const Case cases[] = {
        // Wider than the picture: full height, centred horizontally.
        {{0, 0, 2000, 1000}, {272, 0, 272 + 1456, 1000}, true},
        // Taller: full width, centred vertically.
        {{0, 0, 1000, 2000}, {0, 656, 1000, 656 + 687}, true},
        // Smaller window: reduced to exactly the fitted size.
        {{10, 20, 489, 349}, {10, 20, 489, 349}, false},
    };
    for (const Case& c : cases) {
        RecordingCanvas cv;
        DrawStartPicture(cv, c.d, &picture);
        ASSERT_EQ(cv.calls.size(), 1u);
        EXPECT_EQ(cv.calls[0].kind, Kind::Image);
        EXPECT_EQ(cv.calls[0].rect, c.placed);
        const Size expected = c.stretched ? Size{kInstructionPictureWidth, kInstructionPictureHeight}
                                          : Size{c.placed.Width(), c.placed.Height()};
        EXPECT_EQ(cv.calls[0].imageSize, expected);
    }
}

TEST(PageStartPicture, NothingWithoutCompletePixels) {
    Image broken = Numbered(10, 10);
    broken.pixels.resize(50);
    RecordingCanvas cv;
    DrawStartPicture(cv, Rect{0, 0, 800, 600}, &broken);
    DrawStartPicture(cv, Rect{0, 0, 800, 600}, nullptr);
    EXPECT_TRUE(cv.calls.empty());
}

TEST(PageStartPicture, ViewShowsThePictureUntilThereIsAMeasurement) {
    PageFixture fx;
    const Image picture = Numbered(kInstructionPictureWidth, kInstructionPictureHeight);
    PageInput in = fx.Input();
    in.instructionPicture = &picture;
    in.noMeasurement = true;
    RecordingCanvas cv;
    DrawView(cv, ScreenView(Rect{0, 0, 800, 600}, fx.kit), in, fx.kit);
    EXPECT_EQ(cv.OfKind(Kind::Image).size(), 1u);
    EXPECT_EQ(cv.FindText("Valid Hits:"), nullptr);
}

TEST(PageStartPicture, InstructionPictureHasFiveNumberedStepsInsideItsFrame) {
    RecordingCanvas cv;
    DrawInstructionPicture(cv);
    for (int n = 1; n <= 5; ++n) EXPECT_NE(cv.FindText(std::to_string(n)), nullptr) << n;
    for (const char* key : {"squeeze", "half the screen", "SPACE starts", "ESC aborts", "circle", "white cross"}) {
        bool found = false;
        for (const std::string& t : cv.Texts()) found = found || t.find(key) != std::string::npos;
        EXPECT_TRUE(found) << key;
    }
    ExpectInsideThePicture(cv);
}

// The first start's page: three numbered steps, each naming its command and with its button;
// a click finds the button wherever the page is fitted into the window.
TEST(PageStartPicture, FirstStartLeadsThroughThreeStepsEachWithItsCommand) {
    RecordingCanvas cv;
    DrawFirstStartPicture(cv);
    for (int n = 1; n <= 3; ++n) EXPECT_NE(cv.FindText(std::to_string(n)), nullptr) << n;
    EXPECT_EQ(cv.FindText("4"), nullptr);
    for (const char* key : {"Calibrate the screen", "Configuration \u203a Calibrate Screen...", "cover one eye",
                            "Comment", "blind spot", "Extras \u203a Start Test", "white cross", "ESC"}) {
        bool found = false;
        for (const std::string& t : cv.Texts()) found = found || t.find(key) != std::string::npos;
        EXPECT_TRUE(found) << key;
    }
    const FirstStartStep steps[] = {FirstStartStep::kCalibrate, FirstStartStep::kCoverEye, FirstStartStep::kStartTest};
    const char* const labels[] = {"Calibrate Screen...", "Comment...", "Start Test"};
    for (int i = 0; i < 3; ++i) {
        const DrawCall* label = cv.FindText(labels[i]);
        ASSERT_NE(label, nullptr) << labels[i];
        EXPECT_EQ(label->rect, FirstStartButton(steps[i]));
    }
    ExpectInsideThePicture(cv);

    // Wider, taller and smaller windows than the picture: a click in a button's middle finds it,
    // a click beside it or outside the fitted picture finds nothing.
    for (const Rect& d : {Rect{0, 0, 2000, 1000}, Rect{0, 0, 1000, 2000}, Rect{10, 20, 489, 349}}) {
        const Rect fit = FitStartPicture(d, kInstructionPictureWidth, kInstructionPictureHeight);
        auto at = [&](int32_t x, int32_t y) {
            return Point{fit.left + x * fit.Width() / kInstructionPictureWidth,
                         fit.top + y * fit.Height() / kInstructionPictureHeight};
        };
        for (const FirstStartStep step : steps) {
            const Rect b = FirstStartButton(step);
            EXPECT_EQ(FirstStartStepAt(d, at((b.left + b.right) / 2, (b.top + b.bottom) / 2)), step);
            EXPECT_EQ(FirstStartStepAt(d, at(b.left - 30, (b.top + b.bottom) / 2)), FirstStartStep::kNone);
        }
        EXPECT_EQ(FirstStartStepAt(d, Point{d.left, d.top}), FirstStartStep::kNone);
    }
    EXPECT_EQ(FirstStartStepAt(Rect{0, 0, 0, 0}, Point{0, 0}), FirstStartStep::kNone);
}

}  // namespace
}  // namespace bv
