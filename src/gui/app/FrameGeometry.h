#pragma once
// Where the windows go: the main window at 90 % of the primary screen, document windows at
// 80 % of the main window's free area in seven diagonal steps, and the horizontal tiling.

#include <QRect>

#include <vector>

namespace bv::gui {

// 90 % of the screen (single-precision 0.9), centred across and a third of the rest above.
QRect MainFrameGeometry(const QRect& screen);

// A document window in a free area of `width` × `height`: 80 % of it (single-precision 0.8),
// placed by g = (docCount + 2) mod 7, docCount counting the new document already.
QRect ChildFrameGeometry(int width, int height, int docCount);

// `count` windows in `area`, one above the other, each as wide as the area; the last takes
// what the division leaves.
std::vector<QRect> HorizontalTiles(const QRect& area, int count);

}  // namespace bv::gui
