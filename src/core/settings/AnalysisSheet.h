#pragma once
// The "Data Analysis Parameter" sheet without its window: its values, its read-only result
// fields, the resolution follow-up and the apply step, which re-evaluates a measurement.

#include <optional>
#include <string>

#include "analysis/RawData.h"
#include "params/Param.h"
#include "util/Status.h"

namespace bv {

class AppState;
class CBlinkvaleDoc;

struct AnalysisSheetData {
    // integr, interopt, fscreen, fdisthead, fpixpcm, fldynnorm, dtgate, windisc, proc_freq and
    // imaxdly as the pages hold them (single precision).
    CParam values;
    int listSize = 0;         // entries "0" .. listSize − 1 of the integration list
    int responseChoice = 1;   // 0: ramp reaction times, 1: prompt-flash reaction times
    bool responseChoiceEnabled = true;
    bool calibrationLocked = false;  // a stored measurement made with spherical correction
    bool hasDocument = false;
    ScreenRect screen{};      // the measurement's screen, for the resolution follow-up
    // Results of the measurement: "Used Value" and the resulting timing window in ms.
    float usedValue = 0;
    int windowLowMs = 0;
    int windowHighMs = 0;
};

AnalysisSheetData FillAnalysisSheet(const AppState& app, const CBlinkvaleDoc* active);

// The resolution follow-up of the calibration page: a changed screen size of a document's sheet
// sets the resolution from the measurement's screen.
void FollowScreenSize(AnalysisSheetData& data, float previousScreenSize);

enum class AnalysisApply { Applied, TimeGateClamped, NothingToApply };

// The apply step. A time gate outside 0.1..1 is clamped in `data`, nothing is applied and
// TimeGateClamped returned (the sheet shows "Time Gate Range allowed 0.1 - 1.0"). An integration
// choice outside the list (-1) keeps the stored value. With a measured document the measurement
// is re-evaluated and `data`'s result fields refreshed.
AnalysisApply ApplyAnalysisSheet(AppState& app, CBlinkvaleDoc* active, AnalysisSheetData& data, bool anyPageModified);

inline constexpr const char* kCalibrationLocked =
    "The measurement was made with spherical correction: its geometry stays as measured.";

// The calibration assistant's result applied as the "Screen Calibration" page applies it: the
// page's range checks, the resolution follow-up, then the sheet's apply (theParam, or the active
// document's sets and a re-evaluation). A value not given keeps the page's. Refused, with
// nothing changed, when a value is out of range, the stored time gate is outside 0.1..1 or the
// measurement's geometry is locked.
Status ApplyCalibration(AppState& app, CBlinkvaleDoc* active, std::optional<float> fscreen,
                        std::optional<float> fdisthead);

}  // namespace bv
