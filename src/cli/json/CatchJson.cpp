/*
 * Turns catch-trial records and reliability figures into JSON. The record view writes every field
 * of every event. The single-event view writes only the fields that apply to the event's kind, and
 * adds its place in degrees when the screen calibration allows it.
 */
#include "CatchJson.h"

#include "analysis/VisualAngle.h"

namespace bv::cli {

Json CatchRecordJson(const CatchRecord& c) {
    const LocatedBlindSpot& b = c.blindSpot;
    // Any status other than Found or NotFound is written as "not tried".
    const char* status = b.status == BlindSpotStatus::Found      ? "found"
                         : b.status == BlindSpotStatus::NotFound ? "not found"
                                                                 : "not tried";
    Json events = Json::array();
    for (const CatchEvent& e : c.events) {
        events.push_back({{"kind", CatchKindName(e.kind)}, {"onset", Float64(e.onset)}, {"x", e.x}, {"y", e.y},
                          {"size", Float32(e.size)}, {"brightness", Float32(e.brightness)},
                          {"duration_ms", Float32(e.durationMs)}, {"answered", e.answered}, {"rt", Float64(e.rt)},
                          {"grid_index", e.gridIndex}});
    }
    return {{"blind_spot_rate", Float32(c.blindSpotRate)},
            {"blank_rate", Float32(c.blankRate)},
            {"false_negative_rate", Float32(c.falseNegativeRate)},
            {"min_blind_spot_checks", c.minBlindSpotChecks},
            {"blind_spot", {{"status", status}, {"side", b.side}, {"x", Float64(b.x)}, {"y", Float64(b.y)},
                            {"sd_x", Float64(b.sdX)}, {"sd_y", Float64(b.sdY)}, {"locations", b.locations}}},
            {"reminder_pauses", c.reminderPauses},
            {"extra_seconds", Float64(c.extraSeconds)},
            {"events", events}};
}

Json CatchEventJson(const CatchEvent& e, const CRawdata& raw, float fscreen, float fdisthead) {
    Json j = {{"kind", CatchKindName(e.kind)}, {"onset", Float64(e.onset)}};
    // Stray presses and blanks have no stimulus, so place, size, brightness and duration are left
    // out for them.
    if (e.kind != CatchKind::StrayPress && e.kind != CatchKind::Blank) {
        j["x"] = e.x;
        j["y"] = e.y;
        // Degrees come from the screen rectangle together with fscreen and fdisthead; when
        // VisualAngle is not valid, only the pixel place is written.
        const VisualAngle angle(raw.rcscreen, fscreen, fdisthead);
        if (angle.Valid()) {
            const Degrees d = angle.FromPixels(e.x, e.y);
            j["x_deg"] = Float64(d.x);
            j["y_deg"] = Float64(d.y);
        }
        j["size"] = Float32(e.size);
        j["brightness"] = Float32(e.brightness);
        j["duration_ms"] = Float32(e.durationMs);
    }
    // Every kind but a stray press records whether it was answered; rt is added only for answered
    // events.
    if (e.kind != CatchKind::StrayPress) {
        j["answered"] = e.answered;
        if (e.answered) j["rt"] = Float64(e.rt);
    }
    // A negative grid index means the event has none, and the key is omitted.
    if (e.gridIndex >= 0) j["grid_index"] = e.gridIndex;
    return j;
}

Json ReliabilityJson(const Reliability& r) {
    Json reasons = Json::array();
    for (const std::string& s : r.reasons) reasons.push_back(s);
    return {{"fixation_losses", {{"seen", r.fixationLosses}, {"checks", r.fixationChecks}}},
            {"false_positives",
             {{"pressed", r.falsePositives}, {"trials", r.blankTrials}, {"timing_rate", Float64(r.timingRate)},
              {"stray_presses", r.strayPresses}, {"presentations", r.presentations}}},
            {"false_negatives", {{"missed", r.falseNegatives}, {"trials", r.falseNegativeTrials}}},
            {"verdict", VerdictName(r.verdict)},
            {"reasons", reasons},
            {"blind_spot_found", r.blindSpotFound},
            {"reminder_pauses", r.reminderPauses},
            {"extra_seconds", Float64(r.extraSeconds)}};
}

}  // namespace bv::cli
