/*
 * Collects the numbers of the page's statistics block from a run's raw record and turns them into
 * label–value text pairs. FiguresOfPage copies the counts and fixation shares, picks the reference
 * or average response time by mode, and averages the hit response times when there are hits.
 * PageFigureLines then formats the figures in a fixed order.
 */
#include "view/PageFigures.h"

#include <cmath>
#include <string>

#include "analysis/DelayModel.h"
#include "analysis/RawData.h"
#include "view/Format.h"

namespace bv {

namespace {

// Over the responses the timing window took as hits, as the evaluation marks them.
std::optional<double> ValidHitMean(const CRawdata& raw) {
    double sum = 0;
    int64_t count = 0;
    const int32_t nresps = UsedResponseCount(raw);
    for (int32_t r = 0; r < nresps; ++r) {
        const ResponseRecord& resp = raw.responses[static_cast<size_t>(r)];
        // The negated comparison also skips a NaN response time. Responses beyond the window and
        // responses on slots that are not in use are left out.
        if (!(resp.drtresp <= raw.dwindow) || !IsUsedSlot(raw, resp.islot)) continue;
        if (raw.flashes[static_cast<size_t>(resp.islot)].fdurms < 0) continue;  // a prompt flash
        sum += resp.drtresp;
        ++count;
    }
    // With no counted response, or a sum that is not finite, there is no mean; it is shown as
    // "n/a".
    if (count == 0 || !std::isfinite(sum)) return std::nullopt;
    return sum / static_cast<double>(count);
}

}  // namespace

PageFigures FiguresOfPage(int32_t idynmode, int32_t irepeatm, const CRawdata& raw) {
    PageFigures f;
    // Dynamic mode reports the reference response time; other modes report the average.
    f.responseTimeSec = idynmode != 0 ? raw.drtref : raw.davgrt;
    if (raw.nhits > 0) f.validHitMeanSec = ValidHitMean(raw);
    // The total counts repeated flashes too. For example, 120 flashes with 4 repeats give 124.
    f.totalFlashes = static_cast<int32_t>(static_cast<int64_t>(raw.nflashes) + raw.nrepeats);
    f.validHits = raw.nhits;
    f.missedFlashes = raw.nmissed;
    f.outsideWindow = raw.noutside;
    f.repeats = raw.nrepeats;
    f.showsRepeats = irepeatm > 0;
    f.fixationHorizontal = raw.ffixhor;
    f.fixationVertical = raw.ffixver;
    return f;
}

std::string ResponseTimeText(double seconds) {
    // A zero or negative time is shown as "infinite".
    return seconds > 0 ? FormatLine("%5.3f [sec]", seconds) : std::string("infinite");
}

std::string MillisecondsOrNa(std::optional<double> seconds) {
    return seconds ? FormatLine("%.1f ms", *seconds * 1000.0) : std::string("n/a");
}

std::string FixationText(const char* axis, float percent) {
    return FormatLine("%s: %5.0f%%", axis, static_cast<double>(percent));
}

std::vector<std::pair<std::string, std::string>> PageFigureLines(const PageFigures& f) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Response Time:", ResponseTimeText(f.responseTimeSec)},
        {"Total Flashes:", std::to_string(f.totalFlashes)},
        {"Valid Hits:", std::to_string(f.validHits)},
        {"Missed Flashes:", std::to_string(f.missedFlashes)},
        {"Outside Window:", std::to_string(f.outsideWindow)},
    };
    // The repeats line appears only when irepeatm > 0, so the fixation line is always last.
    if (f.showsRepeats) lines.emplace_back("Repeats:", std::to_string(f.repeats));
    lines.emplace_back("Eye Fixation Quality:",
                       FormatLine("Horiz: %.0f%%   Vert: %.0f%%", static_cast<double>(f.fixationHorizontal),
                                  static_cast<double>(f.fixationVertical)));
    return lines;
}

}  // namespace bv
