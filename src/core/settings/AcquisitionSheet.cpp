#include "settings/AcquisitionSheet.h"

#include <algorithm>

#include "analysis/CatchRecord.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "params/FieldRules.h"
#include "testrun/RunSettingsCheck.h"

namespace bv {
namespace {

// The pages hold every number in single precision.
void NarrowToPages(CParam& values) {
    for (const FieldRule& rule : FieldRules()) {
        if (rule.sheet == SheetId::Acquisition && rule.shown == Shown::Number) {
            StoreShown(rule, ShownValue(rule, values), values);
        }
    }
}

void ShowRunCatchTrials(const CatchRecord& run, CParam& values) {
    values.icatch = run.present ? 1 : 0;
    // A run without catch trials has no rates: the fields keep the set's, disabled by the box.
    if (!run.present) return;
    values.fcatchbs = run.blindSpotRate;
    values.fcatchfp = run.blankRate;
    values.fcatchfn = run.falseNegativeRate;
    values.icatchmin = run.minBlindSpotChecks;
}

}  // namespace

AcquisitionSheetData FillAcquisitionSheet(const AppState& app, const CBlinkvaleDoc* active) {
    AcquisitionSheetData data;
    if (active == nullptr) {
        data.values = app.theParam;
    } else {
        data.values = active->m_param;
        const RunCopy& run = active->m_run;
        data.values.iautomode = run.iautomode;
        data.values.nscan = run.nscan;
        data.values.dyntidf = run.dyntidf;
        data.values.irepeatm = run.irepeatm;
        data.values.nflashy = run.nflashy;
        data.values.iautogrid = run.iautogrid;
        data.values.ftimemax = run.ftimemax;
        data.readOnly = active->m_acceptsMeasurement == 0;
        // The catch trials are settings only, not in a file's parameter block: a stored
        // measurement shows what its own run used (its catch-trial block), not today's settings.
        if (data.readOnly) ShowRunCatchTrials(active->m_raw.catches, data.values);
    }
    NarrowToPages(data.values);
    return data;
}

Status CheckAcquisitionValues(const CParam& values) {
    CParam ordered = values;
    ordered.fdycrsmin = std::min(values.fdycrsmin, values.fdycrsmax);
    ordered.fdycrsmax = std::max(values.fdycrsmin, values.fdycrsmax);
    Status s = CheckRunSettings(ordered);
    if (!s) return Status::Fail("A test cannot run with these settings: " + s.message, "Attention");
    return s;
}

bool ApplyAcquisitionSheet(AppState& app, CBlinkvaleDoc* active, const CParam& entered, bool anyPageModified) {
    if (!anyPageModified) return false;
    if (active != nullptr && active->m_acceptsMeasurement == 0) return false;
    CParam values = entered;
    values.fdycrsmin = std::min(entered.fdycrsmin, entered.fdycrsmax);
    values.fdycrsmax = std::max(entered.fdycrsmin, entered.fdycrsmax);
    if (active != nullptr) CopySheetFields(SheetId::Acquisition, values, active->m_param);
    CopySheetFields(SheetId::Acquisition, values, app.theParam);
    if (active != nullptr) active->RefreshRunCopies(false);
    return true;
}

}  // namespace bv
