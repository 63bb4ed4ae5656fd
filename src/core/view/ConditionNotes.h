#pragma once
// The display conditions of a comparison or a trend on its page: which tests have none recorded,
// and each difference with the way it biases the later test, wrapped inside the box they are
// given (smaller where they would not fit, never outside it).

#include <vector>

#include "compare/DisplayDifferences.h"
#include "platform/Canvas.h"

namespace bv {

// "Display conditions" and the report's lines in `box` in the canvas's current font, a line every
// `step`; differences in the colour of a warning. Returns the top of the line that would follow.
int32_t DrawConditionNotes(Canvas& cv, const Rect& box, const ConditionReport& report, int32_t step);

// The report of `series` named "A", "B" (two) or "test 1", "test 2", … (more).
ConditionReport PageConditions(const std::vector<const DisplayConditions*>& series);

}  // namespace bv
