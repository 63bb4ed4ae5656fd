/*
 * The "Acquisition Parameter" sheet with four pages. The constructor takes the values and the
 * read-only flag from FillAcquisitionSheet, keeps the values in values_, fills every page from
 * them and, for a read-only sheet, makes each page read-only. ApplySheet applies nothing when no
 * page was modified. Otherwise it refuses values that CheckAcquisitionValues rejects and hands the
 * rest to ApplyAcquisitionSheet.
 */
#include "gui/settings/AcqDlgReg.h"

#include "gui/platform/GuiPrompt.h"
#include "gui/settings/AcqDlgFlash.h"
#include "gui/settings/AcqDlgFocus.h"
#include "gui/settings/AcqDlgGrid.h"
#include "gui/settings/AcqDlgMeas.h"
#include "settings/AcquisitionSheet.h"

namespace bv::gui {

CAcqDlgReg::CAcqDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent)
    : SettingsSheet(QStringLiteral("Acquisition Parameter"), prompt, parent), app_(app), active_(active) {
    AddPage(new CAcqDlgMeas);
    AddPage(new CAcqDlgGrid);
    AddPage(new CAcqDlgFlash);
    AddPage(new CAcqDlgFocus);
    const AcquisitionSheetData data = FillAcquisitionSheet(app, active);
    // Values_ is set before the loop because every page fills from it.
    values_ = data.values;
    for (SheetPage* page : Pages()) {
        page->Fill(values_);
        if (data.readOnly) page->MakeReadOnly();
    }
}

bool CAcqDlgReg::ApplySheet(CParam& values) {
    // A sheet with no modified page counts as success, and nothing is checked or written.
    if (!AnyPageModified()) return true;
    // Settings a run would refuse are named now, and nothing is applied.
    const Status runnable = CheckAcquisitionValues(values);
    if (!runnable) {
        prompt_.ShowMessage(runnable.message, runnable.title, MessageIcon::Exclamation);
        return false;
    }
    ApplyAcquisitionSheet(app_, active_, values, true);
    return true;
}

}  // namespace bv::gui
