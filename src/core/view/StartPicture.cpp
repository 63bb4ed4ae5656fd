/*
 * Draws the instruction picture for a document without a measurement, and fits a stored picture
 * into a window. DrawInstructionPicture paints on a fixed 958 × 658 canvas, using the shared frame
 * and step-ring helpers. DrawStartPicture takes a finished Image and asks FitStartPicture for the
 * largest rectangle with the same proportions. It then hands the canvas either the image itself,
 * to be enlarged, or a copy reduced by ShrinkPixels. Both check the image with PixelsComplete, so
 * an image whose buffer does not match width × height is never sampled.
 */
#include "view/StartPicture.h"

#include <algorithm>
#include <string>

#include "view/Format.h"

namespace bv {

namespace {

// True only when the buffer holds exactly width × height pixels; ShrinkPixels addresses each row
// as row * width and relies on this.
bool PixelsComplete(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

}  // namespace

void DrawStartPageFrame(Canvas& cv, const char* title, int32_t titleHeight) {
    const Rect all{0, 0, kInstructionPictureWidth, kInstructionPictureHeight};
    cv.FillRect(all, Rgb(255, 255, 255));
    cv.SelectPen(Pen{kStartPageAccent, 6, PenStyle::Solid});
    cv.SelectBrush(Brush::Hollow());
    cv.Rectangle(Rect{4, 4, kInstructionPictureWidth - 4, kInstructionPictureHeight - 4});
    cv.SetTransparentText(true);
    cv.SelectFont(Font{titleHeight, true, true});
    cv.SetTextColor(kStartPageAccent);
    cv.DrawText(Rect{0, 24, kInstructionPictureWidth, 74}, title,
                textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
}

void DrawStepNumber(Canvas& cv, int32_t left, int32_t top, int number) {
    const Rect ring{left, top, left + 50, top + 50};
    cv.SelectPen(Pen{kStartPageAccent, 3, PenStyle::Solid});
    cv.SelectBrush(Brush::Hollow());
    cv.Ellipse(ring);
    cv.SelectFont(Font{30, true, true});
    cv.SetTextColor(kStartPageAccent);
    cv.DrawText(ring, std::to_string(number), textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine);
}

void DrawInstructionPicture(Canvas& cv) {
    constexpr Colorref kInk = kStartPageInk;
    constexpr Colorref kScreen = Rgb(0, 0, 0);
    DrawStartPageFrame(cv, "Visual Field Test", 40);

    const char* const steps[] = {
        "Do not squeeze your eyes shut.",
        "Use a large screen at a short distance:\nless than half the screen's width.",
        "SPACE starts the test, ENTER halts and\ncontinues, ESC aborts.",
        "Keep your eye on the circle in the\ncentre of the screen.",
        "Press SPACE or the left mouse button\nwhenever you see a white cross.",
    };
    // The rows start at 100, below the title band that ends at 74, and advance 108 each. The fifth
    // row starts at 532, and its text box ends at 632, inside the 658 height.
    int32_t y = 100;
    for (int i = 0; i < 5; ++i) {
        // The step number in a ring, the text beside it.
        DrawStepNumber(cv, 30, y, i + 1);
        cv.SelectFont(Font{24, false, true});
        cv.SetTextColor(kInk);
        // The text box ends at 652, left of the sketch at 670; the explicit line breaks in the
        // steps keep each step within two lines.
        cv.DrawText(Rect{100, y + 4, 652, y + 100}, steps[i], textflag::kLeft | textflag::kTop);
        y += 108;
    }

    // The test screen in miniature: the focus ring in the centre and a flash cross.
    const Rect screen{670, 220, 930, 400};
    cv.SelectPen(Pen{kInk, 4, PenStyle::Solid});
    cv.SelectBrush(Brush::Solid(kScreen));
    cv.Rectangle(screen);
    // The centre of the sketch is (800, 310); the ring drawn around it has a radius of 14.
    const int32_t cx = (screen.left + screen.right) / 2;
    const int32_t cy = (screen.top + screen.bottom) / 2;
    cv.SelectPen(Pen{Rgb(255, 255, 0), 3, PenStyle::Solid});
    cv.SelectBrush(Brush::Hollow());
    cv.Ellipse(Rect{cx - 14, cy - 14, cx + 14, cy + 14});
    cv.SelectPen(Pen{Rgb(255, 255, 255), 3, PenStyle::Solid});
    // The flash cross is two 30-unit strokes crossing at (720, 265), in the upper left of the
    // miniature screen.
    cv.MoveTo(Point{screen.left + 50, screen.top + 30});
    cv.LineTo(Point{screen.left + 50, screen.top + 60});
    cv.MoveTo(Point{screen.left + 35, screen.top + 45});
    cv.LineTo(Point{screen.left + 65, screen.top + 45});
    // A stem of 30 units down from the screen's bottom centre, and a 100-unit base under it.
    cv.SelectPen(Pen{kInk, 6, PenStyle::Solid});
    cv.MoveTo(Point{cx, screen.bottom});
    cv.LineTo(Point{cx, screen.bottom + 30});
    cv.MoveTo(Point{cx - 50, screen.bottom + 30});
    cv.LineTo(Point{cx + 50, screen.bottom + 30});
}

// Compares aspect ratios as height over width. Example: a 958 × 658 picture (a ≈ 0.687) in a 1000
// × 500 drawing (0.5 < a) gets height 500, width TruncInt(500 / 0.687 + 0.5) = 728, and is shifted
// right by (1000 − 728) / 2 = 136.
Rect FitStartPicture(const Rect& d, int32_t pw, int32_t ph) {
    const int32_t w = d.Width();
    const int32_t h = d.Height();
    // When either side has no area, the result is an empty rectangle at the drawing's corner, and
    // DrawStartPicture then draws nothing.
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return Rect{d.left, d.top, d.left, d.top};
    const float a = static_cast<float>(ph) / static_cast<float>(pw);
    // The drawing is flatter than the picture, so the height limits it: full height, with the
    // width centred.
    if (static_cast<float>(h) / static_cast<float>(w) < a) {
        const int32_t w2 = TruncInt(h / a + 0.5f);
        const int32_t left = d.left + (w - w2) / 2;
        return Rect{left, d.top, left + w2, d.top + h};
    }
    // Otherwise the width limits it: full width, with the height centred.
    const int32_t h2 = TruncInt(w * a + 0.5f);
    const int32_t top = d.top + (h - h2) / 2;
    return Rect{d.left, top, d.left + w, top + h2};
}

Image ShrinkPixels(const Image& src, int32_t tw, int32_t th) {
    Image out;
    if (tw <= 0 || th <= 0 || !PixelsComplete(src)) return out;
    out.width = tw;
    out.height = th;
    out.pixels.resize(static_cast<size_t>(tw) * static_cast<size_t>(th));
    // Steps are in 16.16 fixed point; adding 1 keeps each step at or above the exact ratio after
    // the truncating division. Example: 958 to 479 gives 62783488 / 479 + 1 = 131073, so column j
    // samples source column 2j.
    const int64_t xs = (static_cast<int64_t>(src.width) << 16) / tw + 1;
    const int64_t ys = (static_cast<int64_t>(src.height) << 16) / th + 1;
    // The +1 of the steps can carry an enlargement past the last source pixel; stay on it.
    const int64_t lastRow = src.height - 1;
    const int64_t lastCol = src.width - 1;
    int64_t yAcc = 0;
    for (int32_t i = 0; i < th; ++i, yAcc += ys) {
        const int64_t row = std::min(yAcc >> 16, lastRow);
        const uint32_t* srcRow = src.pixels.data() + row * src.width;
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(i) * static_cast<size_t>(tw);
        int64_t xAcc = 0;
        for (int32_t j = 0; j < tw; ++j, xAcc += xs) dst[j] = srcRow[std::min(xAcc >> 16, lastCol)];
    }
    return out;
}

void DrawStartPicture(Canvas& cv, const Rect& d, const Image* picture) {
    if (picture == nullptr || !PixelsComplete(*picture)) return;
    const Rect fit = FitStartPicture(d, picture->width, picture->height);
    if (fit.Width() <= 0 || fit.Height() <= 0) return;
    // The original goes to the canvas only when the fit is larger in both directions. Equal or
    // smaller in either direction goes through ShrinkPixels, which produces exactly the fit's
    // size.
    if (fit.Width() > picture->width && fit.Height() > picture->height) {
        cv.DrawImage(fit, *picture);
        return;
    }
    const Image reduced = ShrinkPixels(*picture, fit.Width(), fit.Height());
    // An empty result draws nothing.
    if (!reduced.pixels.empty()) cv.DrawImage(fit, reduced);
}

}  // namespace bv
