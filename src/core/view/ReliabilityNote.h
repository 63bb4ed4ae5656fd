#pragma once
// How far a result can be trusted, from the catch trials of its run, wherever the result is
// shown: small lines under the fixation-quality boxes of the page (screen and paper), left of the
// statistics column, and the last lines of the printed protocol. The counts stand beside every
// rate; a low verdict is a warning drawn in red, never a refusal. A run without catch trials (an
// older file) says "Reliability not measured".

#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "view/PageContext.h"

namespace bv {

class CRawdata;

// Dark enough to read on white paper in black-and-white print too.
inline constexpr Colorref kWarningRed = Rgb(200, 0, 0);

// A text wrapped to the width it is given, in one colour.
struct NoteParagraph {
    std::string text;
    Colorref color = Rgb(0, 0, 0);
};

// The counts ("Fixation losses 2/14 · False pos. …") and the verdict, red when low; or the one
// line "Reliability not measured".
std::vector<NoteParagraph> ReliabilityParagraphs(const CRawdata& raw);

// The paragraphs wrapped to the width of `box` in the canvas's current font, a line every `step`
// from box.top, each line ending (top + font height) at or above box.bottom. Where they would not
// all fit, the font and the step are reduced together, down to kMinTextScale of the font (the
// smallest the page prints); lines that still do not fit are left out, and the last one drawn
// then ends in "…". Returns the top of the line that would come next.
int32_t DrawNoteParagraphs(Canvas& cv, const Rect& box, const std::vector<NoteParagraph>& paragraphs, int32_t step);

// The page's reliability lines from `top`, between the maps' left edge and the statistics column,
// above the protocol on paper and the window's bottom on screen.
void DrawReliabilityNote(PageContext& ctx, int32_t top);

}  // namespace bv
