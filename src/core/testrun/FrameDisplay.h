#pragma once
// What the stimulus window's frame loop offers a run: the refresh period, and the hold of a
// flash for a number of committed frames with the display system's feedback for each. The
// desktop program implements it on its window (Wayland presentation feedback, X11 Present);
// the virtual run on a virtual display (VirtualDisplay.h). A run without one holds its flashes
// on the flash timer, unverified, as before.

#include <cstdint>
#include <functional>

#include "testrun/FrameVerdict.h"

namespace bv {

class FrameDisplay {
public:
    virtual ~FrameDisplay() = default;
    virtual DisplaySystem System() const = 0;
    // The refresh period now: nominal, or measured once the first frames have been presented.
    virtual int64_t PeriodNs() const = 0;
    // The picture drawn so far (the flash) is committed with the next frame and stays on the
    // next `frames` committed frames; `erase` is called (on this thread) before the first unlit
    // frame is committed. Returns when the offset frame's feedback is in, or after `limitMs`
    // without it (its feedback then not received). Presentation times on the run's clock.
    virtual FlashFrames HoldFrames(int32_t frames, const std::function<void()>& erase, uint32_t limitMs) = 0;
};

}  // namespace bv
