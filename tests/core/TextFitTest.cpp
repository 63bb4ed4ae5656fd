// Every text of the page stays inside its frame at every size the program offers: the screen
// window from 800 × 600 up, and A4 and letter paper upright and across. A line that would cross
// the frame is drawn in a smaller font, and only below the smallest readable font cut with "…".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "util/TextCodec.h"
#include "view/MeasurementPage.h"
#include "view/RecordingCanvas.h"
#include "view/TextFit.h"

namespace bv {
namespace {

using testing::PageFixture;
using Kind = DrawCall::Kind;

int32_t Extent(const DrawCall& c) {
    return static_cast<int32_t>(Utf8Length(c.text)) * RecordingCanvas::CharWidth(c.font.height);
}

// A page whose texts are long: user, file, version, comment.
PageFixture LongTexts() {
    PageFixture fx;
    fx.userText = "Maximiliane Sophie Mustermann-Oberhausen";
    fx.fileName = "/home/maximiliane/Dokumente/Augen/Gesichtsfeld/2026/Blinkvale-links-0012.vft";
    fx.saved.blnkvers = "Blinkvale II, Version 2.3.2";
    fx.saved.comment = "Rechtes Auge, Brille abgenommen, Raum abgedunkelt, Bildschirm frisch kalibriert mit "
                       "Bankkarte und blindem Fleck\r\nzweite Zeile";
    return fx;
}

struct PageSize {
    const char* name;
    Rect rect;
    bool paper;
};

TEST(TextInsideFrame, EveryLineEndsInsideTheFrameAtEverySize) {
    const PageSize sizes[] = {
        {"window 800 x 600", {0, 0, 800, 600}, false},      {"window 1024 x 768", {0, 0, 1024, 768}, false},
        {"window 1600 x 1000", {0, 0, 1600, 1000}, false},  {"window 1920 x 1080", {0, 0, 1920, 1080}, false},
        {"A4 upright", {0, 0, 4960, 7016}, true},           {"A4 across", {0, 0, 7016, 4960}, true},
        {"letter upright", {0, 0, 5100, 6600}, true},       {"letter across", {0, 0, 6600, 5100}, true},
    };
    for (const PageSize& size : sizes) {
        SCOPED_TRACE(size.name);
        PageFixture fx = LongTexts();
        RecordingCanvas cv;
        if (size.paper) {
            PrintPage(cv, size.rect, size.rect, false, fx.Input(), fx.kit);
        } else {
            DrawView(cv, ScreenView(size.rect, fx.kit), fx.Input(), fx.kit);
        }
        // On paper the frame is the border (the largest rectangle drawn); on screen the window.
        Rect frame = size.rect;
        if (size.paper) {
            int64_t area = 0;
            for (const DrawCall* c : cv.OfKind(Kind::Rectangle)) {
                const int64_t a = static_cast<int64_t>(c->rect.Width()) * c->rect.Height();
                if (a > area) {
                    area = a;
                    frame = c->rect;
                }
            }
        }
        int lines = 0;
        for (const DrawCall* c : cv.OfKind(Kind::TextOut)) {
            ++lines;
            EXPECT_GE(c->rect.left, frame.left) << c->text;
            EXPECT_LE(c->rect.left + Extent(*c), frame.right) << c->text;
        }
        for (const DrawCall* c : cv.OfKind(Kind::DrawText)) {
            if ((c->flags & textflag::kSingleLine) == 0) continue;
            ++lines;
            EXPECT_LE(Extent(*c), c->rect.Width() + 1) << c->text;
        }
        EXPECT_GT(lines, 20);
        // The user's name is never lost altogether.
        bool user = false;
        for (const std::string& t : cv.Texts()) user |= t.rfind("User: Max", 0) == 0;
        EXPECT_TRUE(user);
    }
}

TEST(TextInsideFrame, FittingShrinksFirstAndCutsOnlyBelowTheReadableSize) {
    RecordingCanvas cv;
    cv.SelectFont(Font{20, false, true});
    const int32_t w = RecordingCanvas::CharWidth(20);
    // Fits: unchanged.
    FittedText same = FitText(cv, "0.380 [sec]", 11 * w);
    EXPECT_EQ(same.text, "0.380 [sec]");
    EXPECT_EQ(same.font.height, 20);
    // A little too wide: a smaller font, the whole text.
    FittedText smaller = FitText(cv, "Missed Flashes:", 13 * w);
    EXPECT_EQ(smaller.text, "Missed Flashes:");
    EXPECT_LT(smaller.font.height, 20);
    EXPECT_GE(smaller.font.height, 12);
    EXPECT_LE(static_cast<int32_t>(Utf8Length(smaller.text)) * RecordingCanvas::CharWidth(smaller.font.height), 13 * w);
    // Far too wide: the smallest readable font, cut with an ellipsis.
    FittedText cut = FitText(cv, "Date: Thu Jan  1 00:01:13 2026", 10 * w);
    EXPECT_EQ(cut.font.height, 12);
    EXPECT_EQ(cut.text.substr(cut.text.size() - 3), "\u2026");
    EXPECT_EQ(cut.text.rfind("Date: ", 0), 0u);
    EXPECT_LE(static_cast<int32_t>(Utf8Length(cut.text)) * RecordingCanvas::CharWidth(12), 10 * w);
    // The font of the canvas is left as it was.
    EXPECT_EQ(cv.CurrentFont().height, 20);
}

}  // namespace
}  // namespace bv
