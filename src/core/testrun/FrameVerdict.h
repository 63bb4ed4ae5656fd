#pragma once
// The frame model of a flash and its verdict. A flash is "the next N committed frames are lit";
// its offset is the first unlit frame. From what the display system said about each of those
// frames (presented at which refresh, at what time, or discarded, or nothing at all) the
// verdict says whether the screen showed the flash for exactly the frames asked.
//
// Times here are nanoseconds on the run's clock (CLOCK_MONOTONIC): feedback in another clock is
// converted before it gets here (platform/ClockMapping.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/FrameRecord.h"

namespace bv {

// What the display system said about one committed frame.
struct FrameFeedback {
    bool received = false;   // feedback arrived for it
    bool discarded = false;  // the frame was replaced or dropped before it reached the screen
    uint64_t sequence = 0;   // refresh counter when presented (MSC); 0 when the system gives none
    int64_t presentedNs = 0; // presentation time, run clock
};

// The frames of one flash: the lit ones in commit order, then its offset frame.
struct FlashFrames {
    int32_t asked = 0;
    std::vector<FrameFeedback> lit;
    FrameFeedback offset;
};

struct FlashTiming {
    FrameVerdict verdict = FrameVerdict::Unverified;
    int32_t asked = 0;
    int32_t presented = 0;             // frames the screen showed it on (0 when unknown)
    std::optional<int64_t> onsetNs;    // presentation of the first lit frame
    std::optional<int64_t> offsetNs;   // presentation of the first unlit frame
    double measuredMs = 0;             // offset − onset, 0 when unknown
};

// The verdict of a flash. Frames are counted by the refresh counter where it advances between
// onset and offset; otherwise by time, the measured duration against `periodNs` (the measured
// refresh period), rounded to whole frames. Any discarded frame makes the flash discarded; a
// missing onset or offset (or, without a counter, no period) leaves it unverified.
FlashTiming JudgeFlash(const FlashFrames& frames, int64_t periodNs);

}  // namespace bv
