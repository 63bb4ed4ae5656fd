#pragma once
// The display of a virtual run: refreshes at a fixed period on the virtual clock, commits one
// frame per refresh while a flash is held and reports each frame's refresh counter and
// presentation time exactly, as a compositor's presentation feedback would. A test can stall
// it (no frame presented for a while, as a stopped compositor) to see a flash go wrong.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "testrun/FrameDisplay.h"
#include "analysis/FramePacing.h"

namespace bv {

class VirtualRig;

class VirtualDisplay final : public FrameDisplay {
public:
    VirtualDisplay(VirtualRig& rig, int64_t periodNs);

    DisplaySystem System() const override { return DisplaySystem::Virtual; }
    int64_t PeriodNs() const override { return period_.PeriodNs(); }
    FlashFrames HoldFrames(int32_t frames, const std::function<void()>& erase, uint32_t limitMs) override;

    // The counter at which a picture committed at `counter` reaches the screen: the first
    // refresh after it that is not stalled.
    int64_t PresentedAt(int64_t counter) const;

    // Test seam: from the presentation of lit frame `litFrame` (0 = the onset) of the
    // `heldFlash`-th flash held on frames (0 = the first), nothing is presented for `ms`.
    void StallAt(int32_t heldFlash, int32_t litFrame, double ms);

    int32_t heldFlashes() const { return held_; }
    int64_t periodCounts() const { return periodCounts_; }

private:
    // Refresh k of the display, counter; and the refresh at or before a counter.
    int64_t VsyncCounter(int64_t k) const { return origin_ + k * periodCounts_; }
    int64_t NextRefresh(int64_t counter) const;
    bool Stalled(int64_t counter) const;
    FrameFeedback Feedback(int64_t k) const;

    VirtualRig& rig_;
    RefreshPeriod period_;
    int64_t origin_;
    int64_t periodCounts_;
    int32_t held_ = 0;
    struct Stall {
        int32_t flash, frame;
        double ms;
    };
    std::vector<Stall> planned_;
    std::vector<std::pair<int64_t, int64_t>> stalls_;  // [from, to) counters
};

}  // namespace bv
