/*
 * Each drawing call appends one DrawCall to `calls` through Add, which copies in the canvas's
 * current pen, brush, font, text colour, transparency and mapping, and then the caller sets its
 * own extra field. TextExtent measures with the fixed-pitch model in CharWidth. The Find, Texts
 * and OfKind queries scan `calls` in drawing order.
 */
#include "view/RecordingCanvas.h"

#include "util/TextCodec.h"

namespace bv {

// The returned reference points into `calls` and is only valid until the next call is added, so
// callers fill their extra fields at once.
DrawCall& RecordingCanvas::Add(DrawCall::Kind kind, const Rect& r) {
    DrawCall& call = calls.emplace_back();
    call.kind = kind;
    call.rect = r;
    call.pen = CurrentPen();
    call.brush = CurrentBrush();
    call.font = CurrentFont();
    call.textColor = TextColor();
    call.transparentText = TransparentText();
    call.mapping = CurrentMapping();
    return call;
}

void RecordingCanvas::DrawLine(Point from, Point to) {
    Add(DrawCall::Kind::Line, Rect{from.x, from.y, to.x, to.y});
}

void RecordingCanvas::Rectangle(const Rect& r) { Add(DrawCall::Kind::Rectangle, r); }

void RecordingCanvas::Ellipse(const Rect& r) { Add(DrawCall::Kind::Ellipse, r); }

void RecordingCanvas::FillRect(const Rect& r, Colorref color) {
    Add(DrawCall::Kind::FillRect, r).fill = color;
}

void RecordingCanvas::TextOut(Point topLeft, std::string_view text) {
    Add(DrawCall::Kind::TextOut, Rect{topLeft.x, topLeft.y, topLeft.x, topLeft.y}).text = text;
}

void RecordingCanvas::DrawText(const Rect& r, std::string_view text, unsigned flags) {
    DrawCall& call = Add(DrawCall::Kind::DrawText, r);
    call.text = text;
    call.flags = flags;
}

// Rounds to the nearest unit: height 10 gives (6000 + 500) / 1000 = 6, and height 1 gives 1. A
// height of zero or less gives 0.
int32_t RecordingCanvas::CharWidth(int32_t fontHeight) {
    if (fontHeight <= 0) return 0;
    return (fontHeight * kCharWidthPerMille + 500) / 1000;
}

Size RecordingCanvas::TextExtent(std::string_view text) {
    int32_t h = CurrentFont().height;
    // Width is the character count times the character width: "abc" at height 10 is 3 * 6 = 18
    // wide.
    return Size{static_cast<int32_t>(Utf8Length(text)) * CharWidth(h), h > 0 ? h : 0};
}

void RecordingCanvas::DrawImage(const Rect& dest, const Image& image) {
    Add(DrawCall::Kind::Image, dest).imageSize = Size{image.width, image.height};
}

const DrawCall* RecordingCanvas::FindText(std::string_view text) const {
    for (const DrawCall& c : calls)
        if ((c.kind == DrawCall::Kind::TextOut || c.kind == DrawCall::Kind::DrawText) && c.text == text)
            return &c;
    return nullptr;
}

const DrawCall* RecordingCanvas::FindTextStartingWith(std::string_view prefix) const {
    for (const DrawCall& c : calls)
        if ((c.kind == DrawCall::Kind::TextOut || c.kind == DrawCall::Kind::DrawText) &&
            std::string_view(c.text).substr(0, prefix.size()) == prefix)
            return &c;
    return nullptr;
}

std::vector<std::string> RecordingCanvas::Texts() const {
    std::vector<std::string> out;
    for (const DrawCall& c : calls)
        if (c.kind == DrawCall::Kind::TextOut || c.kind == DrawCall::Kind::DrawText) out.push_back(c.text);
    return out;
}

// The pointers, like those from the Find calls, become invalid once further drawing grows `calls`.
std::vector<const DrawCall*> RecordingCanvas::OfKind(DrawCall::Kind kind) const {
    std::vector<const DrawCall*> out;
    for (const DrawCall& c : calls)
        if (c.kind == kind) out.push_back(&c);
    return out;
}

}  // namespace bv
