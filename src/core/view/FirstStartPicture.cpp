/*
 * Draws the first-start page in fixed picture units and maps clicks back to its buttons. kSteps
 * holds each step's texts in page order. FirstStartButton derives a button's rectangle from the
 * step's row, and both drawing and hit testing use it, so drawn and clickable buttons coincide.
 */
#include "view/FirstStartPicture.h"

#include <string>

#include "view/StartPicture.h"

namespace bv {
namespace {

constexpr int32_t kRowTop = 92;
constexpr int32_t kRowHeight = 182;

// One row of the page: the step that a click on its button returns, plus its heading, body and
// button texts.
struct StepText {
    FirstStartStep step;
    const char* heading;
    const char* body;
    const char* button;
};

// Lines of at most 43 characters: they fit the text box in the fixed-pitch font.
constexpr StepText kSteps[] = {
    {FirstStartStep::kCalibrate, "Calibrate the screen",
     "A bank card held to the screen gives its\nsize, your blind spot your distance:\n"
     "Configuration \u203a Calibrate Screen...",
     "Calibrate Screen..."},
    {FirstStartStep::kCoverEye, "Sit still and cover one eye",
     "Sit at that distance, straight in front of\nthe screen. Cover one eye with a patch or\n"
     "your palm; do not squeeze it shut. Name the\neye in the Comment, or the blind spot the\ntest "
     "locates names it.",
     "Comment..."},
    {FirstStartStep::kStartTest, "Start the test",
     "SPACE (Extras \u203a Start Test) starts it. Keep\nyour eye on the ring; press SPACE whenever\n"
     "you see a white cross. ENTER halts, ESC\naborts.",
     "Start Test"},
};

}  // namespace

Rect FirstStartButton(FirstStartStep step) {
    // Rows start at 92 and lie 182 apart; the button sits 40 below the row's top and is 240 × 60.
    // For kStartTest, row 2, it spans (690, 496) to (930, 556).
    for (int i = 0; i < 3; ++i) {
        if (kSteps[i].step != step) continue;
        const int32_t top = kRowTop + i * kRowHeight + 40;
        return Rect{690, top, 930, top + 60};
    }
    // kNone has no button.
    return Rect{};
}

void DrawFirstStartPicture(Canvas& cv) {
    constexpr Colorref kInk = kStartPageInk;
    constexpr Colorref kAccent = kStartPageAccent;
    DrawStartPageFrame(cv, "First test: three steps", 36);
    for (int i = 0; i < 3; ++i) {
        const StepText& s = kSteps[i];
        const int32_t y = kRowTop + i * kRowHeight;
        DrawStepNumber(cv, 24, y, i + 1);
        cv.SelectFont(Font{26, true, true});
        cv.SetTextColor(kInk);
        cv.DrawText(Rect{92, y + 8, 680, y + 40}, s.heading, textflag::kLeft | textflag::kTop | textflag::kSingleLine);
        cv.SelectFont(Font{21, false, true});
        // Unlike the heading, drawn without kSingleLine, since the body has several lines.
        cv.DrawText(Rect{92, y + 44, 680, y + kRowHeight - 4}, s.body, textflag::kLeft | textflag::kTop);

        // The step's command as a button.
        const Rect button = FirstStartButton(s.step);
        cv.SelectPen(Pen{kAccent, 3, PenStyle::Solid});
        cv.SelectBrush(Brush::Solid(kAccent));
        cv.Rectangle(button);
        cv.SelectFont(Font{20, true, true});
        cv.SetTextColor(Rgb(255, 255, 255));
        cv.DrawText(button, s.button, textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine);
    }
}

FirstStartStep FirstStartStepAt(const Rect& drawing, Point point) {
    const Rect fit = FitStartPicture(drawing, kInstructionPictureWidth, kInstructionPictureHeight);
    // A drawing area with no room for the picture hits no button.
    if (fit.Width() <= 0 || fit.Height() <= 0) return FirstStartStep::kNone;
    // Undoes the fit in 64-bit arithmetic. With a fit twice the picture's size, an offset of
    // (1400, 1000) becomes (700, 500), inside the third button.
    const int64_t x = static_cast<int64_t>(point.x - fit.left) * kInstructionPictureWidth / fit.Width();
    const int64_t y = static_cast<int64_t>(point.y - fit.top) * kInstructionPictureHeight / fit.Height();
    for (const StepText& s : kSteps) {
        const Rect b = FirstStartButton(s.step);
        // The right and bottom edges belong to no button.
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return s.step;
    }
    return FirstStartStep::kNone;
}

}  // namespace bv
