#pragma once
// The "Grafics Parameter" sheet without its window: its values, the corrections of the title
// shift and the aspect, and the apply step.

#include <string>
#include <vector>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

class AppState;
class CBlinkvaleDoc;

// From theParam without a document or for one without a measurement, else from its working set.
CParam FillGraphicsSheet(const AppState& app, const CBlinkvaleDoc* active);

// Clamps the title shift to 0..3 and the aspect to 0.3..1; one "Info" message per correction
// ("Title Shift Range allowed 0.0 - 3.00", "Aspect Ratio Mismatch Range allowed 0.30 - 1.00").
std::vector<Status> CorrectGraphicsValues(CParam& values);

// The apply step (after the corrections): the graphics group goes to theParam (no document),
// to theParam and the working set (no measurement), or to the working set and the snapshot of a
// measured document, which becomes modified. Nothing happens when no page is modified.
bool ApplyGraphicsSheet(AppState& app, CBlinkvaleDoc* active, const CParam& values, bool anyPageModified);

}  // namespace bv
