#pragma once
// A Canvas that draws nothing and remembers every drawing call with the state it was made in,
// so tests can check geometry, colours and texts without pixels. Text extents come from a
// fixed-pitch model: every character is kCharWidthPerMille / 1000 of the font height wide.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"

namespace bv {

struct DrawCall {
    enum class Kind { Line, Rectangle, Ellipse, FillRect, TextOut, DrawText, Image };
    Kind kind = Kind::Line;
    // Line: (from.x, from.y, to.x, to.y); TextOut: left/top is the point, right/bottom = left/top.
    Rect rect{};
    Pen pen{};
    Brush brush{};
    Colorref fill = 0;  // FillRect's colour
    Font font{};
    Colorref textColor = 0;
    bool transparentText = false;
    unsigned flags = 0;  // DrawText's flags
    std::string text;
    Size imageSize{};
    Mapping mapping{};
};

class RecordingCanvas final : public Canvas {
public:
    static constexpr int kCharWidthPerMille = 600;

    void Rectangle(const Rect& r) override;
    void Ellipse(const Rect& r) override;
    void FillRect(const Rect& r, Colorref color) override;
    void TextOut(Point topLeft, std::string_view text) override;
    void DrawText(const Rect& r, std::string_view text, unsigned flags) override;
    Size TextExtent(std::string_view text) override;
    void DrawImage(const Rect& dest, const Image& image) override;

    // The character width the model gives a font height.
    static int32_t CharWidth(int32_t fontHeight);

    // The first text call (TextOut or DrawText) whose text equals `text`, or nullptr.
    const DrawCall* FindText(std::string_view text) const;
    // The first text call whose text starts with `prefix`, or nullptr.
    const DrawCall* FindTextStartingWith(std::string_view prefix) const;
    // All texts in drawing order.
    std::vector<std::string> Texts() const;
    // The calls of one kind in drawing order.
    std::vector<const DrawCall*> OfKind(DrawCall::Kind kind) const;

    std::vector<DrawCall> calls;

protected:
    void DrawLine(Point from, Point to) override;

private:
    DrawCall& Add(DrawCall::Kind kind, const Rect& r);
};

}  // namespace bv
