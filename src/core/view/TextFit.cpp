#include "view/TextFit.h"

#include <algorithm>
#include <cmath>

#include "util/TextCodec.h"
#include "view/Format.h"

namespace bv {
namespace {

int32_t WidthIn(Canvas& cv, const Font& font, std::string_view text) {
    const Font kept = cv.SelectFont(font);
    const int32_t w = cv.TextExtent(text).cx;
    cv.SelectFont(kept);
    return w;
}

}  // namespace

FittedText FitText(Canvas& cv, std::string_view text, int32_t width) {
    const Font asked = cv.CurrentFont();
    FittedText out{std::string(text), asked};
    if (width <= 0 || text.empty()) return out;
    const int32_t full = WidthIn(cv, asked, text);
    if (full <= width) return out;

    // Text widths grow with the height: scale it by the missing share, then step down until it
    // fits (rounding of the glyph widths can leave a unit too many).
    const int32_t smallest = std::max(1, static_cast<int32_t>(std::ceil(asked.height * kMinTextScale)));
    Font font = asked;
    font.height = std::max(smallest, static_cast<int32_t>(std::floor(static_cast<double>(asked.height) * width / full)));
    while (font.height > smallest && WidthIn(cv, font, text) > width) --font.height;
    out.font = font;
    if (WidthIn(cv, font, text) <= width) return out;

    // Still too wide at the smallest readable height: cut it, ending in an ellipsis.
    const std::string whole(text);
    size_t lo = 0, hi = Utf8Length(whole);
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (WidthIn(cv, font, CutChars(whole, mid) + "\u2026") <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    out.text = CutChars(whole, lo) + "\u2026";
    return out;
}

std::vector<std::string> WrapText(Canvas& cv, std::string_view text, int32_t width) {
    // The pieces a line is made of: the parts between separators, each whole where it fits a line
    // (its separator kept at its end), else word by word.
    static constexpr std::string_view kSeparator = " \u00B7 ";
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t at = text.find(kSeparator, start);
        const size_t end = at == std::string_view::npos ? text.size() : at;
        std::string part(text.substr(start, end - start));
        if (at != std::string_view::npos) part += " \u00B7";
        start = at == std::string_view::npos ? text.size() : at + kSeparator.size();
        if (cv.TextExtent(part).cx <= width) {
            if (part.find_first_not_of(' ') != std::string::npos) pieces.push_back(std::move(part));
            continue;
        }
        size_t from = 0;
        while (from < part.size()) {
            const size_t space = std::min(part.find(' ', from), part.size());
            if (space > from) pieces.push_back(part.substr(from, space - from));
            from = space + 1;
        }
        // The separator is no word of its own: it stays with the word before it.
        if (pieces.size() >= 2 && pieces.back() == "\u00B7") {
            pieces.pop_back();
            pieces.back() += " \u00B7";
        }
    }
    std::vector<std::string> lines;
    for (const std::string& piece : pieces) {
        if (!lines.empty()) {
            std::string longer = lines.back() + " " + piece;
            if (cv.TextExtent(longer).cx <= width) {
                lines.back() = std::move(longer);
                continue;
            }
        }
        lines.push_back(piece);
    }
    return lines;
}

void TextOutWithin(Canvas& cv, Point at, std::string_view text, int32_t right) {
    const FittedText fit = FitText(cv, text, right - at.x);
    const Font kept = cv.SelectFont(fit.font);
    cv.TextOut(at, fit.text);
    cv.SelectFont(kept);
}

void DrawTextWithin(Canvas& cv, const Rect& r, std::string_view text, unsigned flags) {
    const FittedText fit = FitText(cv, text, r.Width());
    const Font kept = cv.SelectFont(fit.font);
    cv.DrawText(r, fit.text, flags);
    cv.SelectFont(kept);
}

}  // namespace bv
