/*
 * Pure placement arithmetic that reads no widgets: callers pass the screen, the free area or the
 * window count.
 */
#include "gui/app/FrameGeometry.h"

namespace bv::gui {
namespace {

// The factors are single-precision values, multiplied exactly: 0.9f · 1920 lies just below 1728.
int Scaled(int v, float f) { return static_cast<int>(static_cast<double>(v) * static_cast<double>(f)); }

}  // namespace

QRect MainFrameGeometry(const QRect& screen) {
    const int w = screen.width(), h = screen.height();
    const int cx = Scaled(w, 0.9f), cy = Scaled(h, 0.9f);
    return QRect(screen.left() + (w - cx) / 2, screen.top() + (h - cy) / 3, cx, cy);
}

QRect ChildFrameGeometry(int width, int height, int docCount) {
    const int cx = Scaled(width, 0.8f), cy = Scaled(height, 0.8f);
    // Example: docCount 1 gives g = 3. A free area 1000 wide gives cx = 800 and x = 200 − 200·3/6
    // = 100. g = 0 puts the window at the bottom right, g = 6 at the top left, and the cycle
    // repeats after seven documents. The correction keeps g in 0..6 for a negative count.
    int g = (docCount + 2) % 7;
    if (g < 0) g += 7;
    const int x = (width - cx) - (width - cx) * g / 6;
    const int y = (height - cy) - g * (height - cy) / 6;
    return QRect(x, y, cx, cy);
}

std::vector<QRect> HorizontalTiles(const QRect& area, int count) {
    std::vector<QRect> tiles;
    if (count <= 0) return tiles;
    // Integer division: a height of 100 split into 3 gives steps of 33, and the last tile gets 34.
    const int step = area.height() / count;
    for (int i = 0; i < count; ++i) {
        const int top = area.top() + i * step;
        const int bottom = i + 1 == count ? area.top() + area.height() : top + step;
        tiles.emplace_back(area.left(), top, area.width(), bottom - top);
    }
    return tiles;
}

}  // namespace bv::gui
