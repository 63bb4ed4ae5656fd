#pragma once
// The colour-code palette of the maps: 237 entries from black (0) to white (236), either the
// colour scale (black → blue → violet → red → orange → yellow → white) or a grey ramp. A map
// value v in 0..1 is shown with entry trunc(v × 236).

#include "platform/Canvas.h"

namespace bv {

inline constexpr int kPaletteSize = 237;
inline constexpr int kPaletteTop = kPaletteSize - 1;

// Entry `index` (clamped to 0..236) of the colour scale or of the grey ramp.
Colorref PaletteColor(int index, bool colour);

// The scale of changes (differences, slopes) over the same entries: 0 the most worse, the middle
// entry no change, 236 the most better. In colour it diverges from dark red through light red to a
// neutral light grey and on through light blue to dark blue, so that no change has no hue and
// worse and better stay apart for red-green colour blindness too; in grey it is the grey ramp.
inline constexpr int kChangeMiddle = kPaletteTop / 2;
Colorref ChangeColor(int index, bool colour);

// The entry that shows the map value v: trunc(v × 236) in single precision, clamped to the palette; values the
// map builder never delivers (below 0, above 1, NaN) thus stay on the scale, NaN at 0.
int PaletteIndex(float v);

}  // namespace bv
