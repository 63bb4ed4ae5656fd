#include "compare/FieldMap.h"

#include <algorithm>
#include <cmath>

#include "analysis/Dense.h"
#include "analysis/VisualAngle.h"

namespace bv {

FieldMap SensitivityFieldMap(const CDense& d, const ScreenRect& screen, float fscreen, float fdisthead) {
    FieldMap map;
    const VisualAngle angle(screen, fscreen, fdisthead);
    if (!angle.Valid() || d.W() <= 0 || d.H() <= 0) return map;
    if (d.fsensmap.size() < static_cast<size_t>(d.W()) * d.H() ||
        d.corners.size() < static_cast<size_t>(d.W() + 1) * (d.H() + 1)) {
        return map;
    }
    map.cells.reserve(d.fsensmap.size());
    for (int32_t i = 0; i < d.H(); ++i) {
        for (int32_t j = 0; j < d.W(); ++j) {
            // As the page draws a cell: x from its own corner and the next column's, y from its
            // own corner and the next row's.
            const MapPoint tl = d.Corner(i, j);
            const Degrees a = angle.FromPixels(tl.x, tl.y);
            const Degrees b = angle.FromPixels(d.Corner(i, j + 1).x, d.Corner(i + 1, j).y);
            FieldCell cell;
            cell.rect = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
            const double v = d.Sensitivity(i, j);
            cell.value = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
            if (cell.rect.Area() > 0 && std::isfinite(cell.rect.Area())) map.cells.push_back(cell);
        }
    }
    return map;
}

}  // namespace bv
