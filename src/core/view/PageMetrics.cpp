/*
 * Derives the page's sizes from the drawing rectangle: fonts scale with the smaller of its height
 * and fasp × width, steps are 1.5 font heights, and the statistics column stands at percentages of
 * it.
 */
#include "view/PageMetrics.h"

#include <algorithm>

#include "view/Format.h"

namespace bv {

PageMetrics ComputePageMetrics(const Rect& d, float fasp, float ffszlrg, float ffszsml, float ffsztit,
                               int32_t legXPos, int32_t legYPos) {
    const int64_t w = d.Width();
    const int64_t h = d.Height();
    PageMetrics m;
    m.scale = std::min(static_cast<float>(h), fasp * static_cast<float>(w));
    m.large = TruncInt(ffszlrg * m.scale);
    m.small = TruncInt(ffszsml * m.scale);
    m.title = TruncInt(ffsztit * m.scale);
    m.largeStep = TruncInt(1.5 * m.large);
    m.smallStep = TruncInt(1.5 * m.small);
    m.x0 = TruncInt(static_cast<double>(d.left + w * legXPos / 100));
    // legYPos counts from the bottom: 80 on a 1000-pixel-high rectangle puts y0 200 below its top.
    m.y0 = TruncInt(static_cast<double>(d.top + h * (100 - static_cast<int64_t>(legYPos)) / 100));
    m.charWidth = TruncInt(m.large / 1.7f);
    return m;
}

}  // namespace bv
