/*
 * Draws a test's recorded flashes over a picture of the screen, in a window or on paper.
 * DrawFlashOverlay scales the screen rectangle into the target keeping its proportions and frames
 * it in red. It draws seen flashes in a pen colour per scan from ScanPenColor, then unseen flashes
 * in red on top. Only slots below both nflashes and the size of flashes are read.
 */
#include "view/FlashOverlay.h"

#include <algorithm>

#include "view/Format.h"

namespace bv {

Colorref ScanPenColor(Colorref flash, int32_t s, int32_t nscans, OverlayTarget target) {
    if (target == OverlayTarget::Paper && flash == 0xFFFFFF) {
        // White would vanish on paper: the first scan in black, later ones in fading blues.
        if (s == 0) return Rgb(0, 0, 0);
        // Scan 1 gets Rgb(127, 127, 255) and scan 2 Rgb(85, 85, 255), approaching pure blue.
        const int v = 255 / (s + 1);
        return Rgb(v, v, 255);
    }
    // Without a scan count there is nothing to scale by, so the flash colour is used unchanged.
    if (nscans <= 0) return flash;
    // On the packed value, as one unsigned number: later scans are darker.
    return static_cast<Colorref>(static_cast<uint32_t>(nscans - s) * flash / static_cast<uint32_t>(nscans));
}

void DrawFlashOverlay(Canvas& cv, const Rect& target, const ScreenRect& source, const CRawdata& raw,
                      const OverlayStyle& style, OverlayTarget mode, int32_t noteFontHeight) {
    // Takes the width and height in 64 bits so subtracting extreme coordinates cannot overflow.
    const int64_t sw64 = static_cast<int64_t>(source.right) - source.left;
    const int64_t sh64 = static_cast<int64_t>(source.bottom) - source.top;
    const int32_t tw = target.Width();
    const int32_t th = target.Height();
    if (sw64 <= 0 || sh64 <= 0 || tw <= 0 || th <= 0) return;
    const float sw = static_cast<float>(sw64);
    const float sh = static_cast<float>(sh64);

    if (mode == OverlayTarget::Window) cv.FillRect(target, style.backColor);

    // Letterbox fit with the screen's proportions.
    Rect box = target;
    float o = 0, gx = 0, gy = 0;
    const float sa = sw / sh;
    const float ta = static_cast<float>(tw) / static_cast<float>(th);
    // A 1920 × 1080 screen in a 960 × 960 target is wider, so o = 0.5: the picture is 540 high and
    // starts 210 below the target's top.
    if (sa > ta) {
        o = static_cast<float>(tw) / sw;
        gx = static_cast<float>(target.left);
        gy = static_cast<float>(target.top) + (static_cast<float>(th) - sh * o) / 2;
        box.top = TruncInt(gy);
        box.bottom = TruncInt(static_cast<double>(TruncInt(gy)) + TruncInt(sh * o));
    } else {
        o = static_cast<float>(th) / sh;
        gx = static_cast<float>(target.left) + (static_cast<float>(tw) - sw * o) / 2;
        gy = static_cast<float>(target.top);
        box.left = TruncInt(gx);
        box.right = TruncInt(static_cast<double>(TruncInt(gx)) + TruncInt(sw * o));
    }
    // On paper the picture is anchored at the target's top instead of centred vertically.
    if (mode == OverlayTarget::Paper) {
        box.top = target.top;
        box.bottom = TruncInt(static_cast<double>(target.top) + TruncInt(o * sh));
        gy = static_cast<float>(target.top);
    }

    const int32_t lineWidth = style.lineWidth;
    const Pen red{kOverlayRed, lineWidth, PenStyle::Solid};
    // A backColor of 0 leaves the box unfilled.
    if (style.backColor != 0) cv.FillRect(box, style.backColor);
    cv.SelectPen(red);
    cv.SelectBrush(Brush::Hollow());
    cv.Rectangle(box);

    // Only a one-pixel pen gets one extra pixel at the far end of each cross arm.
    const int32_t lineEnd = lineWidth == 1 ? 1 : 0;
    const int32_t boxHeight = box.Height();
    auto drawRecord = [&](const FlashRecord& f) {
        // Arm length is half of fsize times the box height, rounded; the position scales by o from
        // screen coordinates.
        const int32_t a = TruncInt(boxHeight * f.fsize * 0.5f + 0.5f);
        const int32_t x = TruncInt(f.ix * o + gx);
        const int32_t y = TruncInt(f.iy * o + gy);
        const int64_t xa = static_cast<int64_t>(x), ya = static_cast<int64_t>(y);
        auto clampX = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, box.left, box.right)); };
        auto clampY = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, box.top, box.bottom)); };
        // A non-negative duration draws a cross, a negative one a square outline; every end is
        // clamped into the box.
        if (f.fdurms >= 0) {
            cv.MoveTo(Point{x, clampY(std::max<int64_t>(ya - a, box.top))});
            cv.LineTo(Point{x, clampY(std::min<int64_t>(ya + a + lineEnd, box.bottom))});
            cv.MoveTo(Point{clampX(std::max<int64_t>(xa - a, box.left)), y});
            cv.LineTo(Point{clampX(std::min<int64_t>(xa + a + lineEnd, box.right)), y});
        } else {
            cv.Rectangle(Rect{clampX(std::max<int64_t>(xa - a, box.left)), clampY(std::max<int64_t>(ya - a, box.top)),
                              clampX(std::min<int64_t>(xa + a + 1, box.right)),
                              clampY(std::min<int64_t>(ya + a + 1, box.bottom))});
        }
    };

    // Only slots that hold a recorded flash: an aborted run leaves the later ones unwritten.
    const int64_t recorded = std::min<int64_t>(std::max(raw.nflashes, 0), static_cast<int64_t>(raw.flashes.size()));
    // Slot s·perScan + j holds flash j of scan s.
    const int64_t perScan = style.slotsPerScan;
    if (perScan > 0 && style.nscans > 0) {
        for (int32_t s = 0; s < style.nscans && s * perScan < recorded; ++s) {
            cv.SelectPen(Pen{ScanPenColor(style.flashColor, s, style.nscans, mode), lineWidth, PenStyle::Solid});
            for (int64_t j = 0; j < perScan; ++j) {
                const int64_t slot = s * perScan + j;
                if (slot >= recorded) break;
                const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
                // Only flashes with ihit above zero are drawn in scan colours.
                if (f.ihit > 0) drawRecord(f);
            }
        }
        cv.SelectPen(red);
        // Unseen flashes (ihit 0) are drawn last, in red, over the seen ones. A slot with negative
        // ihit is drawn in neither pass.
        const int64_t slots = std::min<int64_t>(recorded, perScan * style.nscans);
        for (int64_t slot = 0; slot < slots; ++slot) {
            const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
            if (f.ihit == 0) drawRecord(f);
        }
    }

    if (mode == OverlayTarget::Window) {
        cv.SelectFont(Font{noteFontHeight, true, true});
        cv.SetTextColor(kOverlayNoteColor);
        cv.SetTransparentText(true);
        // The note sits inside the box at its lower left, one font height up.
        cv.TextOut(Point{box.left, box.bottom - noteFontHeight}, " Press <ESC> to continue!");
    }
}

}  // namespace bv
