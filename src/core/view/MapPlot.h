#pragma once
// One map of the measurement page: where its corner grid lands on the page (PlaceMap), and the
// cells, frame, degree circle, title and colour legend (DrawMap).

#include <optional>
#include <vector>

#include "platform/Canvas.h"
#include "view/PageContext.h"

namespace bv {

// Which map, and where it goes.
enum class MapSelector {
    SensitivityAlone = 0,  // centred in the part of the width kept for maps
    SensitivityOfPair = 1, // right of a pair
    ResponseOfPair = 2,    // left of a pair
};

struct PlacedMap {
    float scale = 0;
    std::vector<Point> points;  // the corner grid in page units, row by row
};

// Scales the corner grid into the drawing rectangle `d`; `verticalPos` is the view's vertical
// position (%). Nothing when the grid is unusable (inconsistent arrays, no extent, or a
// scale that is not a positive finite number).
std::optional<PlacedMap> PlaceMap(const MapData& maps, const Rect& d, MapSelector selector,
                                  int32_t verticalPos);

// The legend label of palette entry k: tenths of a decibel ("%5.1f") for the sensitivity,
// milliseconds for the response time (`drtref` in seconds; `imaxdly` for entry 0).
std::string SensitivityLabel(int k);
std::string ResponseTimeLabel(int k, double drtref, int32_t imaxdly);

// Draws one map and writes its extent (with the legend) to ctx.bounds. False, drawing
// nothing, when PlaceMap finds the grid unusable.
bool DrawMap(PageContext& ctx, MapSelector selector);

// Legend fields drawn at most: the graphics sheet allows 20; a larger stored value would only
// make fields thinner than a device unit while stalling the paint.
inline constexpr int32_t kMaxLegendFields = 256;

}  // namespace bv
