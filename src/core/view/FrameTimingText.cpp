/*
 * Turns a run's frame record into two lines: the page's flash-timing line and the protocol's
 * flash-frames line. Both read raw.frames and fall back, to a fixed text or to none, when the run
 * was not held on frames.
 */
#include "view/FrameTimingText.h"

#include <cstdio>

#include "analysis/RawData.h"
#include "params/Param.h"
#include "analysis/FramePacing.h"

namespace bv {

std::string FrameTimingLine(const CRawdata& raw) {
    const FrameRecord& f = raw.frames;
    if (!f.present) return "Flash timing: not verified";
    // The frame period in nanoseconds is turned into Hz. For example, 16,666,667 ns gives 60.0 Hz.
    // A zero period gives 0.0 rather than a division by zero.
    const double hz = f.periodNs > 0 ? 1e9 / static_cast<double>(f.periodNs) : 0.0;
    char text[256];
    // TooManyInvalid chooses the wording: a count of failures with a percentage, or a count of
    // exact flashes.
    if (f.TooManyInvalid()) {
        std::snprintf(text, sizeof text,
                      "Flash timing: %d of %d flashes (%.1f %%) not shown as asked, shown again (%s, %.1f Hz)",
                      f.invalidFlashes, f.heldFlashes, 100.0 * f.invalidFlashes / f.heldFlashes,
                      DisplaySystemName(f.system), hz);
    } else {
        std::snprintf(text, sizeof text, "Flash timing: %d of %d exact (%s, %.1f Hz)",
                      f.heldFlashes - f.invalidFlashes, f.heldFlashes, DisplaySystemName(f.system), hz);
    }
    return text;
}

std::optional<std::string> ProtocolFramesLine(const CParam& saved, const CRawdata& raw) {
    // A run without a positive period gets no line, so FlashFramesLine never sees a zero period.
    if (!raw.frames.present || raw.frames.periodNs <= 0) return std::nullopt;
    return FlashFramesLine(saved.lfltime, raw.frames.periodNs);
}

}  // namespace bv
