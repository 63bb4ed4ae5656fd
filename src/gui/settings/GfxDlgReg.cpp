#include "gui/settings/GfxDlgReg.h"

#include "gui/platform/GuiPrompt.h"
#include "gui/settings/GfxDlgCus.h"
#include "gui/settings/GfxDlgLay.h"
#include "settings/GraphicsSheet.h"

namespace bv::gui {

CGfxDlgReg::CGfxDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent)
    : SettingsSheet(QStringLiteral("Grafics Parameter"), prompt, parent), app_(app), active_(active) {
    AddPage(new CGfxDlgCus);
    AddPage(new CGfxDlgLay);
    values_ = FillGraphicsSheet(app, active);
    for (SheetPage* page : Pages()) page->Fill(values_);
}

bool CGfxDlgReg::ApplySheet(CParam& values) {
    if (!AnyPageModified()) return true;
    const std::vector<Status> corrections = CorrectGraphicsValues(values);
    for (const Status& c : corrections) {
        prompt_.ShowMessage(c.message, c.title, MessageIcon::Information);
    }
    // The corrected values are shown; corrections do not stop the apply.
    if (!corrections.empty()) {
        for (SheetPage* page : Pages()) page->Fill(values);
    }
    ApplyGraphicsSheet(app_, active_, values, true);
    emit layoutChanged();
    return true;
}

}  // namespace bv::gui
