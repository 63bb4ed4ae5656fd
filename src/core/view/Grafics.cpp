/*
 * Fills the drawing kit from a parameter set. Rebuild copies the colour flag, font size and legend
 * positions, and derives the palette, circle pens and full-screen font from them. The default
 * constructor rebuilds from a default CParam.
 */
#include "view/Grafics.h"

#include <algorithm>

#include "params/Param.h"

namespace bv {

CGrafics::CGrafics() : CGrafics(CParam{}) {}

void CGrafics::Rebuild(const CParam& param) {
    colflg = param.colflg;
    for (int i = 0; i < kPaletteSize; ++i) palette[static_cast<size_t>(i)] = PaletteColor(i, colflg != 0);
    thinCirclePen = Pen{param.ucolcirc, 1, PenStyle::Solid};
    thickCirclePen = Pen{param.ucolcirc, 3, PenStyle::Solid};
    ifntsz = param.ifntsz;
    fullScreenFont = Font{ifntsz, true, true};
    ilegxpos = param.ilegxpos;
    ilegypos = param.ilegypos;
}

Colorref CGrafics::PaletteEntry(int index) const {
    // Out-of-range indices pick the nearest end of the palette instead of reading past it.
    return palette[static_cast<size_t>(std::clamp(index, 0, kPaletteTop))];
}

Brush CGrafics::PaletteBrush(int index) const { return Brush::Solid(PaletteEntry(index)); }

}  // namespace bv
