#pragma once
// Durations in display frames. A flash of D ms lasts N = round(D / period) refreshes; the period
// starts as the screen's nominal one and is replaced by the period measured over the first
// frames of the run, since a nominal "60 Hz" is often 59.95 or 60.02 Hz.

#include <cstdint>
#include <string>

namespace bv {

// Nominal period of a 60 Hz display.
inline constexpr int64_t kDefaultRefreshPeriodNs = 16'666'667;

// round(durationMs / period); 0 for a duration or period that is not positive.
int32_t FramesForDuration(double durationMs, int64_t periodNs);

// The period from a refresh rate in Hz; the default for a rate that is not a positive number.
int64_t PeriodFromHz(double hz);

// A flash of `lfltime` ms cannot be shown: it is shorter than one refresh.
bool ShorterThanOneFrame(int32_t lfltime, int64_t periodNs);
// Why such a run is refused, naming the setting.
std::string ShorterThanOneFrameText(int32_t lfltime, int64_t periodNs);

// "Flash 50 ms = 3 frames at 60.0 Hz" (one frame: "1 frame").
std::string FlashFramesLine(int32_t durationMs, int64_t periodNs);

// The refresh period of a run: the nominal one until enough frames have been presented, then
// the mean period of the first kFrames frames (from their refresh counters where these advance,
// else from their spacing). Gaps of more than one refresh count as that many refreshes.
class RefreshPeriod {
public:
    static constexpr int kFrames = 30;

    explicit RefreshPeriod(int64_t nominalNs = kDefaultRefreshPeriodNs)
        : nominalNs_(nominalNs > 0 ? nominalNs : kDefaultRefreshPeriodNs) {}

    // A frame presented at `presentedNs`, refresh counter `sequence` (0: none).
    void AddFrame(int64_t presentedNs, uint64_t sequence);
    int64_t PeriodNs() const { return measuredNs_ > 0 ? measuredNs_ : nominalNs_; }
    int64_t nominalNs() const { return nominalNs_; }
    bool measured() const { return measuredNs_ > 0; }

private:
    int64_t nominalNs_;
    int64_t measuredNs_ = 0;
    int frames_ = 0;
    int64_t firstNs_ = 0, lastNs_ = 0;
    uint64_t firstSeq_ = 0, lastSeq_ = 0;
    int64_t refreshes_ = 0;  // refreshes between the first frame and the last
};

}  // namespace bv
