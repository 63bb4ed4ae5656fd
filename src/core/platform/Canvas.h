#pragma once
// Canvas: the surface the page code draws on — a window, a printer page, a PDF, an image, or a
// recording for tests. It keeps the device-context model the page code was designed for: one
// current pen, brush, font and text colour, selected before drawing and kept until changed;
// integer logical coordinates; an optional isotropic mapping from logical to device units.
//
// Rectangles follow the device-context convention: right and bottom are exclusive, so
// (0, 0, 10, 10) covers 10 × 10 units. Texts are UTF-8.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bv {

// A colour as the program stores it: 0x00BBGGRR, red in the low byte.
using Colorref = uint32_t;

constexpr Colorref Rgb(int r, int g, int b) {
    return static_cast<Colorref>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Colorref c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colorref c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colorref c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t cx = 0, cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

enum class PenStyle : uint8_t { Solid, Null };

// Width in logical units; outlines are centred on the shape's edge.
struct Pen {
    Colorref color = 0;
    int32_t width = 1;
    PenStyle style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

enum class BrushStyle : uint8_t { Solid, Hollow };

struct Brush {
    Colorref color = 0xFFFFFF;
    BrushStyle style = BrushStyle::Solid;
    static constexpr Brush Solid(Colorref c) { return Brush{c, BrushStyle::Solid}; }
    static constexpr Brush Hollow() { return Brush{0, BrushStyle::Hollow}; }
    bool operator==(const Brush&) const = default;
};

// `height` is the character cell height in logical units (ascent + descent).
struct Font {
    int32_t height = 16;
    bool bold = false;
    bool fixedPitch = false;
    bool operator==(const Font&) const = default;
};

// Flags of Canvas::DrawText. Horizontal and vertical choices combine with the options.
namespace textflag {
inline constexpr unsigned kLeft = 0x00;
inline constexpr unsigned kHCenter = 0x01;
inline constexpr unsigned kRight = 0x02;
inline constexpr unsigned kTop = 0x00;
inline constexpr unsigned kVCenter = 0x04;   // single line only
inline constexpr unsigned kBottom = 0x08;    // single line only
inline constexpr unsigned kSingleLine = 0x10;  // line breaks do not start new lines
inline constexpr unsigned kNoClip = 0x20;      // may draw outside the rectangle
}  // namespace textflag

// Logical → device: device = (logical − windowOrg) × scale + viewportOrg, per axis with
// scale = viewportExt / windowExt. Isotropic mapping uses the smaller of the two scale
// magnitudes on both axes (keeping each axis' sign), as the printing geometry expects.
struct Mapping {
    Size windowExt{1, 1};
    Point windowOrg{};
    Size viewportExt{1, 1};
    Point viewportOrg{};
    bool isotropic = false;

    double ScaleX() const { return Scale(viewportExt.cx, windowExt.cx, viewportExt.cy, windowExt.cy); }
    double ScaleY() const { return Scale(viewportExt.cy, windowExt.cy, viewportExt.cx, windowExt.cx); }
    double DeviceX(double x) const { return (x - windowOrg.x) * ScaleX() + viewportOrg.x; }
    double DeviceY(double y) const { return (y - windowOrg.y) * ScaleY() + viewportOrg.y; }
    bool operator==(const Mapping&) const = default;

private:
    static double Ratio(int32_t v, int32_t w) { return w == 0 ? 1.0 : static_cast<double>(v) / w; }
    double Scale(int32_t v, int32_t w, int32_t vOther, int32_t wOther) const {
        double own = Ratio(v, w);
        if (!isotropic) return own;
        double other = Ratio(vOther, wOther);
        double magnitude = std::min(std::fabs(own), std::fabs(other));
        return own < 0 ? -magnitude : magnitude;
    }
};

// A 32-bit picture, row by row from the top; each pixel 0x00BBGGRR.
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Selection returns what was selected before, so a caller can put it back.
    Pen SelectPen(const Pen& pen) { return Exchange(pen_, pen); }
    Brush SelectBrush(const Brush& brush) { return Exchange(brush_, brush); }
    Font SelectFont(const Font& font) { return Exchange(font_, font); }
    Colorref SetTextColor(Colorref color) { return Exchange(textColor_, color); }
    // Opaque text (the default) paints its cell in white first.
    bool SetTransparentText(bool transparent) { return Exchange(transparentText_, transparent); }

    const Pen& CurrentPen() const { return pen_; }
    const Brush& CurrentBrush() const { return brush_; }
    const Font& CurrentFont() const { return font_; }
    Colorref TextColor() const { return textColor_; }
    bool TransparentText() const { return transparentText_; }

    void SetMapping(const Mapping& mapping) {
        mapping_ = mapping;
        MappingChanged();
    }
    const Mapping& CurrentMapping() const { return mapping_; }

    // A line from the current position to `to` with the pen (the end point is not drawn);
    // `to` becomes the current position.
    void MoveTo(Point p) { position_ = p; }
    void LineTo(Point to) {
        DrawLine(position_, to);
        position_ = to;
    }

    // Interior with the brush, outline with the pen.
    virtual void Rectangle(const Rect& r) = 0;
    virtual void Ellipse(const Rect& r) = 0;
    // Interior only, in one colour; pen and brush stay as they are. An empty or inverted
    // rectangle fills nothing.
    virtual void FillRect(const Rect& r, Colorref color) = 0;
    // One line of text with its cell's top-left corner at `topLeft`; never clipped.
    virtual void TextOut(Point topLeft, std::string_view text) = 0;
    // Text placed in `r` by `flags` (textflag::…); lines break only at '\n'.
    virtual void DrawText(const Rect& r, std::string_view text, unsigned flags) = 0;
    // Width and height of one line in the current font, logical units.
    virtual Size TextExtent(std::string_view text) = 0;
    // The picture scaled onto `dest`.
    virtual void DrawImage(const Rect& dest, const Image& image) = 0;

protected:
    virtual void DrawLine(Point from, Point to) = 0;
    virtual void MappingChanged() {}

private:
    template <class T>
    static T Exchange(T& slot, const T& value) {
        T old = slot;
        slot = value;
        return old;
    }

    Pen pen_{};
    Brush brush_{};
    Font font_{};
    Colorref textColor_ = 0;
    bool transparentText_ = false;
    Mapping mapping_{};
    Point position_{};
};

}  // namespace bv
