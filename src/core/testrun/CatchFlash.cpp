// CFlash: drawing the catch presentations of a run (CatchTrials decides them).

#include <cmath>

#include "testrun/Flash.h"
#include "testrun/Stimulus.h"

namespace bv {

HoldOutcome CFlash::DrawCatchFlash(const CatchPresentation& p) {
    if (services_.clock == nullptr) return HoldOutcome::NotDrawn;
    if (p.size <= 0.0f) {
        // A blank: its moment is kept, nothing is shown.
        lastShownCounter_ = services_.clock->Now();
        return HoldOutcome::Erased;
    }
    if (!painter_.ready()) return HoldOutcome::NotDrawn;
    // The test's flash state, as an answer to a grid flash reads it, comes back unchanged.
    const float keptSize = drawSize;
    const float keptBrightness = brightness;
    const int32_t keptHalf = half_;
    const int64_t keptDue = flashDueMs_;

    drawSize = p.size;
    brightness = p.brightness;
    half_ = HalfArm(painter_.height(), p.size);
    const double due = std::trunc(static_cast<double>(p.durationMs));
    flashDueMs_ = std::isfinite(due) && due > 0 ? static_cast<int64_t>(due) : 0;
    FlashEvent event;
    event.kind = FlashEvent::Kind::Static;
    event.x = p.x;
    event.y = p.y;
    event.size = p.size;
    event.brightness = p.brightness;
    event.durationMs = static_cast<double>(flashDueMs_);
    const Pen pen = FlashPen(params_, p.brightness);
    const HoldOutcome outcome =
        HoldFlash(false, p.x, p.y, pen, event, nullptr, 0, nullptr, 0.0f, 0.0f, false, nullptr);

    drawSize = keptSize;
    brightness = keptBrightness;
    half_ = keptHalf;
    flashDueMs_ = keptDue;
    return outcome;
}

}  // namespace bv
