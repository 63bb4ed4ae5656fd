/*
 * Moves the data-analysis settings between the sheet and either the application's parameters or
 * the active document. Filling takes the document's working set only when it holds a measurement,
 * else theParam, narrows the numeric fields to the pages' precision and copies the measurement's
 * result figures. Applying clamps a bad time gate and stops, restores an out-of-list integration
 * choice, then either re-evaluates the measured document or writes to theParam and any document's
 * working set. ApplyCalibration fills a fresh sheet, overlays the assistant's values, range-checks
 * them and applies through the same path.
 */
#include "settings/AnalysisSheet.h"

#include <cmath>

#include "document/AppState.h"
#include "document/Document.h"
#include "params/FieldRules.h"
#include "settings/PageRules.h"

namespace bv {
namespace {

bool HasMeasurement(const CBlinkvaleDoc* doc) { return doc != nullptr && doc->m_noMeasurement == 0; }

// Seconds to whole milliseconds, rounding half up for non-negative values: 0.2346 s gives
// trunc(235.1) = 235.
int RoundedMs(double seconds) { return static_cast<int>(std::trunc(1000.0 * seconds + 0.5)); }

void ShowResults(AnalysisSheetData& data, const CBlinkvaleDoc& doc) {
    data.usedValue = doc.m_raw.fnormused;
    data.windowLowMs = RoundedMs(doc.m_raw.dreactime);
    data.windowHighMs = RoundedMs(doc.m_raw.dwindow);
}

// The values the analysis apply step hands on, taken from the sheet into `target`.
void TakeAnalysisValues(const AnalysisSheetData& data, CParam& target) {
    for (const char* key : {"integr", "interopt", "fscreen", "fdisthead", "fpixpcm", "fldynnorm", "dtgate",
                            "windisc", "proc_freq", "imaxdly"}) {
        CopyField(key, data.values, target);
    }
    // The response mapping is carried over only when the target set itself is in dynamic mode;
    // otherwise its irespjmode stays.
    if (target.idynmode != 0) target.irespjmode = data.responseChoice;
}

}  // namespace

AnalysisSheetData FillAnalysisSheet(const AppState& app, const CBlinkvaleDoc* active) {
    AnalysisSheetData data;
    data.hasDocument = active != nullptr;
    const bool measured = HasMeasurement(active);
    const CParam& source = measured ? active->m_param : app.theParam;
    data.values = source;
    if (measured) {
        // A measured document sizes the integration list from its saved set's flash count, not the
        // working set's.
        data.listSize = IntegrationListSize(active->m_paramSaved.nflashy);
        ShowResults(data, *active);
    } else {
        data.listSize = IntegrationListSize(app.theParam.nflashy);
        // Without a measurement the integration choice is capped at nflashy − 1: with 4 flashes a
        // stored 6 shows as 3.
        if (data.values.integr >= app.theParam.nflashy) data.values.integr = app.theParam.nflashy - 1;
    }
    data.responseChoice = ResponseMapChoice(source.irespjmode, source.idynmode);
    if (active != nullptr) {
        data.responseChoiceEnabled = active->m_run.idynmode != 0;
        // Geometry is locked only for a document that takes no further measurement and whose set
        // has isphere 2.
        data.calibrationLocked = active->m_acceptsMeasurement == 0 && active->m_param.isphere == 2;
        data.screen = active->m_raw.rcscreen;
    }
    for (const FieldRule& rule : FieldRules()) {
        if (rule.sheet == SheetId::Analysis && rule.shown == Shown::Number) {
            StoreShown(rule, ShownValue(rule, data.values), data.values);
        }
    }
    return data;
}

void FollowScreenSize(AnalysisSheetData& data, float previousScreenSize) {
    // Recomputes fpixpcm only when the screen size changed and a document supplies the measured
    // screen; otherwise the entered resolution stays.
    if (!data.hasDocument || data.values.fscreen == previousScreenSize) return;
    data.values.fpixpcm = ResolutionFor(data.screen, data.values.fscreen);
}

AnalysisApply ApplyAnalysisSheet(AppState& app, CBlinkvaleDoc* active, AnalysisSheetData& data, bool anyPageModified) {
    if (!anyPageModified) return AnalysisApply::NothingToApply;
    const float gate = static_cast<float>(data.values.dtgate);
    // Checked in single precision; the negated range also catches NaN, which falls to 0.1 because
    // it is not above 1.
    if (!(gate >= 0.1f && gate <= 1.0f)) {
        data.values.dtgate = static_cast<double>(gate > 1.0f ? 1.0f : 0.1f);
        return AnalysisApply::TimeGateClamped;
    }
    if (data.values.integr < 0 || data.values.integr >= data.listSize) {
        // Nothing of the list is selected: the set keeps the integration it had.
        data.values.integr = HasMeasurement(active) ? active->m_param.integr : app.theParam.integr;
    }
    if (HasMeasurement(active)) {
        // The analysis values go onto a copy of the working set, handed whole to
        // ApplyAnalysisSettings; theParam is not touched in this branch.
        CParam values = active->m_param;
        TakeAnalysisValues(data, values);
        active->ApplyAnalysisSettings(values);
        ShowResults(data, *active);
        return AnalysisApply::Applied;
    }
    // Without a measurement theParam and any open document's working set both take the values, and
    // the document's run copies are rebuilt.
    TakeAnalysisValues(data, app.theParam);
    if (active != nullptr) {
        TakeAnalysisValues(data, active->m_param);
        active->RefreshRunCopies(false);
    }
    return AnalysisApply::Applied;
}

Status ApplyCalibration(AppState& app, CBlinkvaleDoc* active, std::optional<float> fscreen,
                        std::optional<float> fdisthead) {
    AnalysisSheetData data = FillAnalysisSheet(app, active);
    if (data.calibrationLocked) {
        return Status::Fail(kCalibrationLocked);
    }
    // Kept before the overlay so FollowScreenSize can tell whether the screen size changed.
    const float previous = data.values.fscreen;
    if (fscreen) data.values.fscreen = *fscreen;
    if (fdisthead) data.values.fdisthead = *fdisthead;
    for (const char* key : {"fscreen", "fdisthead"}) {
        const FieldRule* rule = FindFieldRule(key);
        // Any out-of-range value fails before anything is written; a key without a rule goes
        // unchecked.
        if (rule != nullptr && !CheckStoredValue(*rule, data.values)) return Status::Fail(RangeMessage(*rule));
    }
    FollowScreenSize(data, previous);
    if (ApplyAnalysisSheet(app, active, data, true) == AnalysisApply::TimeGateClamped) {
        // A stored time gate the sheet would refuse (a hand-edited file) stops the apply: said,
        // not reported as done.
        return Status::Fail(std::string(FindFieldRule("dtgate")->applyMessage), "Info");
    }
    return Status::Ok();
}

}  // namespace bv
