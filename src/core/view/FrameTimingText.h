#pragma once
// What the page, the protocol and the tools say about how the flashes of a run were shown.

#include <optional>
#include <string>

namespace bv {

class CParam;
class CRawdata;

// "Flash timing: 118 of 120 exact (virtual, 60.0 Hz)"; for more than 5 % not shown as asked
// "Flash timing: 9 of 120 flashes (7.5 %) not shown as asked, shown again (…)"; "Flash timing:
// not verified" for a run held on the flash timer.
std::string FrameTimingLine(const CRawdata& raw);

// The protocol's "Flash 50 ms = 3 frames at 60.0 Hz" for a run held on frames; none otherwise.
std::optional<std::string> ProtocolFramesLine(const CParam& saved, const CRawdata& raw);

}  // namespace bv
