/*
 * Builds the graphics sheet from two pages, fills them from the values gathered for the
 * application and the active document, and applies them on Apply or OK. The apply step runs the
 * range corrections and shows each one beside the field it concerns. It then shows the corrected
 * values in the pages, applies them and emits layoutChanged so that views repaint. Returning true
 * on every path means a correction never keeps the sheet open.
 */
#include "gui/settings/GfxDlgReg.h"

#include <QLineEdit>

#include "gui/platform/GuiPrompt.h"
#include "gui/settings/GfxDlgCus.h"
#include "gui/settings/GfxDlgLay.h"
#include "params/FieldRules.h"
#include "settings/GraphicsSheet.h"

namespace bv::gui {

CGfxDlgReg::CGfxDlgReg(AppState& app, CBlinkvaleDoc* active, GuiPrompt& prompt, QWidget* parent)
    : SettingsSheet(QStringLiteral("Grafics Parameter"), prompt, parent), app_(app), active_(active) {
    AddPage(new CGfxDlgCus);
    AddPage(new CGfxDlgLay);
    // values_ is the baseline that the base class copies for every read and apply, so it must be
    // set before the pages are filled or read.
    values_ = FillGraphicsSheet(app, active);
    for (SheetPage* page : Pages()) page->Fill(values_);
}

bool CGfxDlgReg::ApplySheet(CParam& values) {
    // With nothing edited, nothing is applied and no signal is sent, yet OK still closes the
    // sheet.
    if (!AnyPageModified()) return true;
    const std::vector<Status> corrections = CorrectGraphicsValues(values);
    for (const Status& c : corrections) {
        // Each correction names its field and is shown beside it.
        QWidget* field = nullptr;
        for (const FieldRule& rule : FieldRules()) {
            // A correction finds its field only through its message text matching a graphics
            // rule's applyMessage. If several pages bind that key, the last page searched wins.
            if (rule.sheet != SheetId::Graphics || rule.applyMessage != c.message) continue;
            for (SheetPage* page : Pages())
                if (page->Edit(rule.key) != nullptr) field = page->Edit(rule.key);
        }
        // A correction matching no field on any page is shown as a plain message instead.
        if (field != nullptr) ShowFieldMessage(c.message, field, c.title, MessageIcon::Information);
        else prompt_.ShowMessage(c.message, c.title, MessageIcon::Information);
    }
    // The corrected values are shown; corrections do not stop the apply.
    if (!corrections.empty()) {
        // The pages are filled again here because the corrected values differ from what was typed.
        // Fill does not count this as a user change.
        for (SheetPage* page : Pages()) page->Fill(values);
    }
    ApplyGraphicsSheet(app_, active_, values, true);
    emit layoutChanged();
    return true;
}

}  // namespace bv::gui
