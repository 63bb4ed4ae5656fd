/*
 * Draws the colour-code table. ColorTableArea picks a rectangle with the client's proportions
 * inside the drawing area, and DrawColorTable lays the whole palette into it as bands, framed,
 * with a title and percent labels in the margins. Only the font is put back at the end.
 */
#include "view/ColorTable.h"

#include <algorithm>

#include "params/Param.h"
#include "view/Format.h"
#include "view/Grafics.h"

namespace bv {

Rect ColorTableArea(const Rect& d, const Rect& client) {
    if (client.Width() <= 0 || client.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return d;
    const int32_t w = d.Width();
    const int32_t h = d.Height();
    const float aC = static_cast<float>(client.Height()) / static_cast<float>(client.Width());
    const float aD = static_cast<float>(h) / static_cast<float>(w);
    Rect a = d;
    // aC and aD are height over width. A drawing flatter than the client is narrowed, otherwise
    // shortened. For an 800 × 400 drawing and a square client, the width becomes 400, placed 200
    // in from the left.
    if (aD < aC) {
        const int32_t width = TruncInt(h / aC);
        a.left = d.left + (w - width) / 2;
        a.right = a.left + width;
    } else {
        const int32_t height = TruncInt(aC * w);
        a.top = d.top + (h - height) / 2;
        a.bottom = a.top + height;
    }
    return a;
}

void DrawColorTable(Canvas& cv, const Rect& d, const Rect& client, const CGrafics& kit, const CParam& param,
                    const Pen& framePen) {
    const Rect a = ColorTableArea(d, client);
    const float l = static_cast<float>(a.left), r = static_cast<float>(a.right);
    const float t = static_cast<float>(a.top), b = static_cast<float>(a.bottom);
    // The bar takes the middle 80 % in both directions; the 10 % margins hold the labels and the
    // title.
    const int32_t x1 = TruncInt(0.9f * l + 0.1f * r);
    const int32_t x2 = TruncInt(0.1f * l + 0.9f * r);
    const int32_t ybot = TruncInt(0.9f * b + 0.1f * t);
    const int32_t ytop = TruncInt(0.1f * b + 0.9f * t);

    // Band i spans ybot − trunc((i+1)·c) to ybot − trunc(i·c), so neighbours share an edge with no
    // gap, and entry 0 is at the bottom.
    const float c = static_cast<float>(ybot - ytop) / static_cast<float>(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        cv.FillRect(Rect{x1, ybot - TruncInt((i + 1) * c), x2, ybot - TruncInt(i * c)}, kit.PaletteEntry(i));

    cv.SelectBrush(kit.hollowBrush);
    cv.SelectPen(framePen);
    cv.Rectangle(Rect{x1, ytop, x2, ybot});

    // The font height scales with the smaller of the area's height and fasp times its width.
    const int32_t h = TruncInt(param.ffszlrg *
                               std::min(static_cast<float>(a.Height()), param.fasp * static_cast<float>(a.Width())));
    const Font previous = cv.SelectFont(Font{h, true, true});
    cv.SetTransparentText(true);

    cv.SetTextColor(Rgb(64, 64, 255));
    cv.TextOut(Point{a.left, a.bottom - h}, "Press <ESC> to continue!");
    cv.DrawText(Rect{x1, std::max(0, ytop - h), x2, ytop}, "Color Code Table",
                textflag::kHCenter | textflag::kTop | textflag::kSingleLine);

    cv.SetTextColor(Rgb(0, 0, 0));
    const unsigned centred = textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine;
    cv.DrawText(Rect{a.left, ytop, x1, ytop + h}, "100 %", centred);
    cv.DrawText(Rect{a.left, ybot - h, x1, ybot}, "0 %", centred);
    cv.DrawText(Rect{x2, ybot - h, a.right, ybot}, "0 %", centred);
    cv.DrawText(Rect{x2, ytop, a.right, ytop + h}, "100 %", centred);
    cv.SelectFont(previous);
}

}  // namespace bv
