/*
 * Backs the graphics settings sheet. FillGraphicsSheet picks the values shown,
 * CorrectGraphicsValues clamps two fields to their FieldRules apply range, and ApplyGraphicsSheet
 * copies the graphics group to theParam, the working set or the snapshot, depending on the active
 * document.
 */
#include "settings/GraphicsSheet.h"

#include "document/AppState.h"
#include "document/Document.h"
#include "params/FieldRules.h"

namespace bv {
namespace {

// Clamps a text field's value to the apply step's range; the message when it had to.
void Correct(std::string_view key, float& value, std::vector<Status>& messages) {
    // The result of FindFieldRule is dereferenced without a check, so the key must name an
    // existing rule.
    const FieldRule& rule = *FindFieldRule(key);
    const float lo = static_cast<float>(rule.applyLo);
    const float hi = static_cast<float>(rule.applyHi);
    if (value >= lo && value <= hi) return;
    // Example: with a range of 0..3, 4.2 becomes 3, while −1 or NaN becomes 0, since NaN fails
    // both comparisons.
    value = value > hi ? hi : lo;  // NaN reads as the lower bound
    messages.push_back(Status::Fail(std::string(rule.applyMessage), "Info"));
}

}  // namespace

CParam FillGraphicsSheet(const AppState& app, const CBlinkvaleDoc* active) {
    const bool measured = active != nullptr && active->m_noMeasurement == 0;
    return measured ? active->m_param : app.theParam;
}

std::vector<Status> CorrectGraphicsValues(CParam& values) {
    std::vector<Status> messages;
    Correct("ftextshft", values.ftextshft, messages);
    Correct("fasp", values.fasp, messages);
    return messages;
}

bool ApplyGraphicsSheet(AppState& app, CBlinkvaleDoc* active, const CParam& values, bool anyPageModified) {
    if (!anyPageModified) return false;
    if (active == nullptr) {
        CopySheetFields(SheetId::Graphics, values, app.theParam);
    } else if (active->m_noMeasurement != 0) {
        CopySheetFields(SheetId::Graphics, values, app.theParam);
        CopySheetFields(SheetId::Graphics, values, active->m_param);
        active->RefreshRunCopies(false);
    } else {
        CopySheetFields(SheetId::Graphics, values, active->m_param);
        // The snapshot copies from the working set just written, so both end up with the same
        // graphics values.
        CopySheetFields(SheetId::Graphics, active->m_param, active->m_paramSaved);
        active->RefreshRunCopies(false);
        active->SetModified(true);
    }
    return true;
}

}  // namespace bv
