#pragma once
// The colour-code table: the whole palette as one vertical bar from 0 % (bottom) to 100 %
// (top), shown in place of the page so the user can read the colours of the maps.

#include "platform/Canvas.h"

namespace bv {

class CGrafics;
class CParam;

// The largest rectangle with the proportions of `client`, centred in `drawing`; `drawing`
// itself when `client` has no area.
Rect ColorTableArea(const Rect& drawing, const Rect& client);

// `param` is the working set (fasp, ffszlrg); `framePen` the view's frame pen.
void DrawColorTable(Canvas& canvas, const Rect& drawing, const Rect& client, const CGrafics& kit,
                    const CParam& param, const Pen& framePen);

}  // namespace bv
