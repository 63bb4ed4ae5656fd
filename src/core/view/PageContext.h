#pragma once
// Internal to the page code: everything one drawing of the measurement page shares.

#include "platform/Canvas.h"
#include "view/Grafics.h"
#include "view/PageInput.h"
#include "view/PageMetrics.h"

namespace bv {

// The extent of the last map drawn (with its legend), which the texts below it follow.
struct MapBounds {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

struct PageContext {
    Canvas& canvas;
    const ViewState& view;
    const PageInput& in;
    const CGrafics& kit;
    PageMetrics m;
    Pen framePen;   // thin on screen, thick on paper
    Pen circlePen;
    MapBounds bounds;

    const Rect& D() const { return view.drawing; }
    int32_t W() const { return view.drawing.Width(); }
    int32_t H() const { return view.drawing.Height(); }
    // How far texts keep inside the page's edge: on paper the protocol's border is drawn on the
    // edge, half its pen inside, and a text touching it is hard to read; on screen 2 units.
    int32_t TextInset() const {
        return view.paper ? kit.protocolBorderPen.width / 2 + 1 + m.small / 2 : 2;
    }
};

}  // namespace bv
