#include "FrameJson.h"

namespace bv::cli {

Json FrameSlotJson(const FrameSlot& s) {
    return {{"verdict", FrameVerdictName(s.verdict)},
            {"frames_asked", s.asked},
            {"frames_presented", s.presented},
            {"onset_ns", s.onsetNs >= 0 ? Json(s.onsetNs) : Json(nullptr)},
            {"offset_ns", s.offsetNs >= 0 ? Json(s.offsetNs) : Json(nullptr)},
            {"measured_ms", Float32(s.measuredMs)}};
}

Json FrameRecordJson(const FrameRecord& r) {
    Json slots = Json::array();
    for (const FrameSlot& s : r.entries) slots.push_back(FrameSlotJson(s));
    return {{"display_system", DisplaySystemName(r.system)},
            {"refresh_period_ns", r.periodNs},
            {"held_flashes", r.heldFlashes},
            {"invalid_flashes", r.invalidFlashes},
            {"slots", std::move(slots)}};
}

}  // namespace bv::cli
