#pragma once
// Texts that stay inside their frame. Where the page's layout would let a line run past the
// border (a long user name, a narrow window, a small legend field), its font is reduced just
// enough for it to fit, down to kMinTextScale of the height the layout asked for; a line that
// would need a smaller font still is cut and ends in "…" at that smallest height, because
// smaller text would no longer be readable.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"

namespace bv {

inline constexpr double kMinTextScale = 0.6;

// The text as TextOut would draw it at `at`, ending at or before `right`. The canvas's font is
// put back afterwards.
void TextOutWithin(Canvas& cv, Point at, std::string_view text, int32_t right);

// A single-line DrawText into `r` whose text is fitted to the rectangle's width the same way;
// `flags` as for DrawText.
void DrawTextWithin(Canvas& cv, const Rect& r, std::string_view text, unsigned flags);

// The line that fits `width` in the canvas's current font, and the font to draw it with.
struct FittedText {
    std::string text;
    Font font;
};
FittedText FitText(Canvas& cv, std::string_view text, int32_t width);

// The text broken into lines no wider than `width` in the canvas's current font: at its
// separators " \u00B7 " first (each kept at the end of its line), inside a part only where the part
// alone is wider than a line, then at spaces. A word wider than a line stands on a line of its
// own (TextOutWithin then fits it).
std::vector<std::string> WrapText(Canvas& cv, std::string_view text, int32_t width);

}  // namespace bv
