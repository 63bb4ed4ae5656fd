#pragma once
// CGrafics: a document's drawing kit — the palette, the page's brushes and pens, and the bold
// fixed-pitch font of the full-screen stimulus window — rebuilt from the working parameter set
// whenever the document's settings change, so colour or grey maps, the circle colour and the
// column positions take effect at the next paint.

#include <array>
#include <cstdint>

#include "platform/Canvas.h"
#include "view/Palette.h"

namespace bv {

class CParam;

inline constexpr Colorref kProtocolBlue = Rgb(128, 128, 255);

class CGrafics {
public:
    CGrafics();
    explicit CGrafics(const CParam& param) { Rebuild(param); }

    void Rebuild(const CParam& param);

    // The palette brush of `index` (clamped to the palette).
    Brush PaletteBrush(int index) const;
    Colorref PaletteEntry(int index) const;

    int32_t colflg = 1;
    std::array<Colorref, kPaletteSize> palette{};
    Brush whiteBrush = Brush::Solid(Rgb(255, 255, 255));
    Brush blackBrush = Brush::Solid(Rgb(0, 0, 0));
    Brush hollowBrush = Brush::Hollow();
    Pen thinFramePen{Rgb(0, 0, 0), 1, PenStyle::Solid};
    Pen thinCirclePen{};
    Pen thickFramePen{Rgb(0, 0, 0), 3, PenStyle::Solid};
    Pen thickCirclePen{};
    Pen protocolBorderPen{kProtocolBlue, 13, PenStyle::Solid};
    int32_t ifntsz = 20;
    Font fullScreenFont{};
    int32_t ilegxpos = 82;
    int32_t ilegypos = 80;
};

}  // namespace bv
