/*
 * Simulates a display that refreshes every periodCounts_ counts of the rig's clock, counted from
 * the counter value at construction. HoldFrames puts each lit frame and then the erase on
 * consecutive refreshes that are not stalled. It advances the rig to each of those refreshes and
 * feeds their feedback into the refresh-period estimate. Planned stalls become counter ranges only
 * when their flash and frame are reached, and any refresh that falls inside a range is skipped.
 */
#include "testrun/VirtualDisplay.h"

#include <algorithm>
#include <cmath>

#include "testrun/VirtualRun.h"

namespace bv {

// The nominal period is rounded to counts and kept at least 1, so refresh indices never divide by
// zero. Example: a period of 16,666,667 ns at 10,000,000 counts/s gives 166,667 counts.
VirtualDisplay::VirtualDisplay(VirtualRig& rig, int64_t periodNs)
    : rig_(rig),
      period_(periodNs),
      origin_(rig.clock().Now()),
      periodCounts_(std::max<int64_t>(1, static_cast<int64_t>(std::llround(static_cast<double>(period_.nominalNs()) *
                                                                           static_cast<double>(rig.clock().Frequency()) /
                                                                           1e9)))) {}

void VirtualDisplay::StallAt(int32_t heldFlash, int32_t litFrame, double ms) {
    planned_.push_back(Stall{heldFlash, litFrame, ms});
}

// The ranges are half-open and are scanned linearly.
bool VirtualDisplay::Stalled(int64_t counter) const {
    for (const auto& [from, to] : stalls_) {
        if (counter >= from && counter < to) return true;
    }
    return false;
}

// Example: with origin 1000 and period 100, counter 1250 gives k = 250/100 + 1 = 3 (counter 1300),
// and counter 1300 gives k = 4. A counter before the origin gives refresh 0.
int64_t VirtualDisplay::NextRefresh(int64_t counter) const {
    // The first refresh strictly after `counter` whose presentation is not stalled.
    int64_t k = counter < origin_ ? 0 : (counter - origin_) / periodCounts_ + 1;
    while (Stalled(VsyncCounter(k))) ++k;
    return k;
}

int64_t VirtualDisplay::PresentedAt(int64_t counter) const { return VsyncCounter(NextRefresh(counter)); }

// At 1,000,000,000 counts/s the counter already is nanoseconds. Otherwise long double keeps
// counter·1e9 from overflowing int64.
FrameFeedback VirtualDisplay::Feedback(int64_t k) const {
    FrameFeedback f;
    f.received = true;
    f.sequence = static_cast<uint64_t>(k) + 1;  // a counter never at 0, which means "none"
    const int64_t counter = VsyncCounter(k);
    const int64_t frequency = rig_.clock().Frequency();
    f.presentedNs = frequency == 1'000'000'000
                        ? counter
                        : static_cast<int64_t>(static_cast<long double>(counter) * 1e9L / frequency);
    return f;
}

// Each call takes the next flash index for the planned stalls. The onset is the first refresh
// strictly after the start.
FlashFrames VirtualDisplay::HoldFrames(int32_t frames, const std::function<void()>& erase, uint32_t limitMs) {
    const int32_t flash = held_++;
    const int64_t start = rig_.clock().Now();
    const int64_t limit = start + rig_.clock().CountsForMs(limitMs);
    FlashFrames out;
    out.asked = frames;
    int64_t k = NextRefresh(start);
    for (int32_t i = 0; i < frames; ++i) {
        if (i > 0) k = NextRefresh(VsyncCounter(k));  // committed at the refresh before
        for (const Stall& s : planned_) {
            if (s.flash == flash && s.frame == i) {
                // The range starts one count after this refresh, so this frame is still shown and
                // the refreshes within the next ms are skipped.
                stalls_.emplace_back(VsyncCounter(k) + 1, VsyncCounter(k) + rig_.clock().CountsForMs(s.ms));
            }
        }
        rig_.AdvanceTo(VsyncCounter(k));
        out.lit.push_back(Feedback(k));
        period_.AddFrame(out.lit.back().presentedNs, out.lit.back().sequence);
    }
    // The unlit picture is committed at the last lit frame's refresh.
    erase();
    k = NextRefresh(VsyncCounter(k));
    rig_.AdvanceTo(VsyncCounter(k));
    out.offset = Feedback(k);
    // An erase that reaches the screen after the limit is reported as not received, though the
    // clock has already been advanced to it.
    out.offset.received = VsyncCounter(k) <= limit;
    period_.AddFrame(out.offset.presentedNs, out.offset.sequence);
    return out;
}

}  // namespace bv
