/*
 * Converts between refresh rates, frame periods and flash durations, and phrases messages about
 * flash frames. RefreshPeriod measures the display's real period from presentation stamps: it
 * counts refreshes between frames until kFrames have arrived, then fixes the average and ignores
 * every later call.
 */
#include "analysis/FramePacing.h"

#include <cmath>
#include <cstdio>

namespace bv {

int32_t FramesForDuration(double durationMs, int64_t periodNs) {
    if (!(durationMs > 0) || periodNs <= 0) return 0;
    // Rounds to the nearest whole frame: 50 ms at 16,666,667 ns gives 3. NaN, non-positive input
    // or a non-positive period gives 0.
    const double n = std::round(durationMs * 1e6 / static_cast<double>(periodNs));
    return n > 1e6 ? 1000000 : static_cast<int32_t>(n);
}

int64_t PeriodFromHz(double hz) {
    // Any rate that is not positive or not finite falls back to the default period; 60 Hz gives
    // 16,666,667 ns.
    if (!(hz > 0) || !std::isfinite(hz)) return kDefaultRefreshPeriodNs;
    return static_cast<int64_t>(std::llround(1e9 / hz));
}

bool ShorterThanOneFrame(int32_t lfltime, int64_t periodNs) {
    // Multiplying in 64 bits keeps large millisecond values from overflowing. Example: 10 ms
    // against 16.7 ms returns true.
    return periodNs > 0 && static_cast<int64_t>(lfltime) * 1'000'000 < periodNs;
}

std::string ShorterThanOneFrameText(int32_t lfltime, int64_t periodNs) {
    const double frameMs = static_cast<double>(periodNs) / 1e6;
    char text[320];
    std::snprintf(text, sizeof text,
                  "The test cannot start: the Flash Duration Time (lfltime) of %d ms is shorter than one frame of "
                  "the display (%.1f ms at %.1f Hz). Choose at least %d ms.",
                  lfltime, frameMs, 1e3 / frameMs, static_cast<int>(std::ceil(frameMs)));
    return text;
}

std::string FlashFramesLine(int32_t durationMs, int64_t periodNs) {
    const int32_t n = FramesForDuration(durationMs, periodNs);
    const double hz = periodNs > 0 ? 1e9 / static_cast<double>(periodNs) : 0.0;
    char text[96];
    std::snprintf(text, sizeof text, "Flash %d ms = %d %s at %.1f Hz", durationMs, n, n == 1 ? "frame" : "frames", hz);
    return text;
}

void RefreshPeriod::AddFrame(int64_t presentedNs, uint64_t sequence) {
    if (measuredNs_ > 0) return;
    if (frames_ == 0) {
        firstNs_ = lastNs_ = presentedNs;
        firstSeq_ = lastSeq_ = sequence;
        frames_ = 1;
        return;
    }
    if (presentedNs <= lastNs_) return;  // a repeated or backward stamp says nothing
    int64_t step = 1;
    // With a presentation counter, skipped refreshes count too: sequence 10 followed by 13 adds 3.
    if (sequence != 0 && lastSeq_ != 0 && sequence > lastSeq_) {
        step = static_cast<int64_t>(sequence - lastSeq_);
    } else {
        // No counter: the gap in nominal periods, at least one.
        const double gap = std::round(static_cast<double>(presentedNs - lastNs_) / static_cast<double>(nominalNs_));
        if (gap > 1) step = static_cast<int64_t>(gap);
    }
    refreshes_ += step;
    lastNs_ = presentedNs;
    lastSeq_ = sequence;
    ++frames_;
    // Averages over refreshes, not frames. A first stamp at 0 and a last at 100 ms across 6
    // refreshes gives 16,666,666 ns after integer division.
    if (frames_ >= kFrames && refreshes_ > 0) measuredNs_ = (lastNs_ - firstNs_) / refreshes_;
}

}  // namespace bv
