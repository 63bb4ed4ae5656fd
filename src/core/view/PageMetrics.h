#pragma once
// The sizes every part of the measurement page derives from the drawing rectangle: the page
// scale, the three fonts and their line steps, and where the statistics column starts.

#include <cstdint>

#include "platform/Canvas.h"

namespace bv {

struct PageMetrics {
    float scale = 0;        // s = min(H, fasp × W)
    int32_t large = 0;      // font heights
    int32_t small = 0;
    int32_t title = 0;
    int32_t largeStep = 0;  // line steps: 1.5 font heights
    int32_t smallStep = 0;
    int32_t x0 = 0;         // statistics column
    int32_t y0 = 0;
    int32_t charWidth = 0;  // estimated width of a large-font character (boxes around text)

    Font LargeFont() const { return Font{large, true, true}; }
    Font SmallFont() const { return Font{small, false, true}; }
    Font TitleFont() const { return Font{title, true, true}; }
};

// `fasp` from the working set, the font factors from the snapshot, the column positions (%)
// from the view.
PageMetrics ComputePageMetrics(const Rect& drawing, float fasp, float ffszlrg, float ffszsml,
                               float ffsztit, int32_t legXPos, int32_t legYPos);

}  // namespace bv
