#include "testrun/FrameVerdict.h"

#include <cmath>

namespace bv {

FlashTiming JudgeFlash(const FlashFrames& frames, int64_t periodNs) {
    FlashTiming t;
    t.asked = frames.asked;
    t.verdict = FrameVerdict::Unverified;
    if (frames.lit.empty() || frames.asked <= 0) return t;

    bool discarded = frames.offset.discarded;
    for (const FrameFeedback& f : frames.lit) discarded = discarded || f.discarded;
    const FrameFeedback& first = frames.lit.front();
    if (first.received && !first.discarded) t.onsetNs = first.presentedNs;
    if (frames.offset.received && !frames.offset.discarded) t.offsetNs = frames.offset.presentedNs;
    if (t.onsetNs && t.offsetNs && *t.offsetNs > *t.onsetNs) {
        t.measuredMs = static_cast<double>(*t.offsetNs - *t.onsetNs) / 1e6;
    }
    if (discarded) {
        t.verdict = FrameVerdict::Discarded;
        return t;
    }
    if (!t.onsetNs || !t.offsetNs || *t.offsetNs <= *t.onsetNs) return t;

    const uint64_t s0 = first.sequence;
    const uint64_t s1 = frames.offset.sequence;
    if (s0 != 0 && s1 > s0) {
        // The refresh counter says on how many refreshes the lit picture stood.
        const uint64_t n = s1 - s0;
        t.presented = n > 1000000u ? 1000000 : static_cast<int32_t>(n);
    } else {
        // No counter: the time between onset and offset in refresh periods. A frame that came
        // late keeps the lit picture up one period longer and shows here.
        if (periodNs <= 0) return t;
        const double n = std::round(static_cast<double>(*t.offsetNs - *t.onsetNs) / static_cast<double>(periodNs));
        t.presented = n > 1e6 ? 1000000 : static_cast<int32_t>(n);
        // Fewer frames committed than asked cannot have filled the time asked for.
        if (static_cast<int32_t>(frames.lit.size()) < frames.asked && t.presented >= frames.asked) {
            t.presented = static_cast<int32_t>(frames.lit.size());
        }
    }
    if (t.presented == frames.asked) {
        t.verdict = FrameVerdict::Exact;
    } else {
        t.verdict = t.presented < frames.asked ? FrameVerdict::Short : FrameVerdict::Long;
    }
    return t;
}

}  // namespace bv
