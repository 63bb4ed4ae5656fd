#pragma once
// A measurement's sensitivity map in degrees of visual angle: each cell a rectangle from the
// fixation point (x right, y up), converted from the run's screen pixels with the measurement's
// own screen calibration, so that maps of different screens and distances can be laid over one
// another. The cells are the rectangles the page draws (corner (i, j) to corner (i + 1, j + 1)).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bv {

class CDense;
struct ScreenRect;

struct DegreeRect {
    double left = 0, right = 0;   // x, left < right
    double bottom = 0, top = 0;   // y, bottom < top
    double Area() const { return (right - left) * (top - bottom); }
};

struct FieldCell {
    DegreeRect rect;
    double value = 0;  // the map's sensitivity, 0 … 1 (absolute maps: S in dB, or a share)
};

struct FieldMap {
    std::vector<FieldCell> cells;
    bool Empty() const { return cells.empty(); }
};

// The sensitivity map of `dense` in degrees. Empty when the map is empty or the calibration
// gives no scale (no screen, no distance). Cells without area are left out.
FieldMap SensitivityFieldMap(const CDense& dense, const ScreenRect& screen, float fscreen, float fdisthead);

}  // namespace bv
