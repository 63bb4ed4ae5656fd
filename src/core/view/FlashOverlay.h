#pragma once
// The flash-grid overlay: the recorded flashes of a run, scaled from the run's screen into a
// rectangle — crosses for static and ramp flashes (seen ones in the pen of their scan, missed
// ones in red), hollow squares for the prompt flashes of the dynamic mode.

#include <cstdint>

#include "analysis/RawData.h"
#include "platform/Canvas.h"
#include "view/PageInput.h"

namespace bv {

enum class OverlayTarget {
    // Into a rectangle of a page: top-aligned, white flashes darkened for white paper.
    Paper,
    // Over the whole full-screen window: background filled, box centred, with the Esc note.
    Window,
};

inline constexpr Colorref kOverlayRed = Rgb(255, 0, 0);
inline constexpr Colorref kOverlayNoteColor = 0xFF4040;

// The pen colour of scan `s` of `nscans` for the flash colour `flash`.
Colorref ScanPenColor(Colorref flash, int32_t s, int32_t nscans, OverlayTarget target);

// Draws the first nflashes records of `raw` (nscans × slotsPerScan slots at most) into
// `target`; `source` is the run's screen rectangle. `noteFontHeight` is the full-screen
// font's height (Window only). Draws nothing for an empty or degenerate source or target.
void DrawFlashOverlay(Canvas& canvas, const Rect& target, const ScreenRect& source, const CRawdata& raw,
                      const OverlayStyle& style, OverlayTarget mode, int32_t noteFontHeight);

}  // namespace bv
