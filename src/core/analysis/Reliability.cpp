/*
 * Turns a run's catch-trial record into counts, rates and a verdict, then renders two text lines
 * from the result. AssessReliability walks the catch events once and tallies each kind. It adds
 * the grid flashes and repeats to the presentations, then compares each rate with its limit.
 * Reasons accumulate in order, and any reason at all makes the verdict Low. ReliabilityLine and
 * ReliabilityVerdictLine only read the Reliability it returns; a default one reads as not measured
 * in both.
 */
#include "analysis/Reliability.h"

#include <cmath>
#include <cstdio>

namespace bv {
namespace {

std::string Count(int k, int n) { return std::to_string(k) + "/" + std::to_string(n); }

// The counts, or "n/a (k/n)" below the trials a rate needs.
std::string Rate(int k, int n) { return n < kMinTrials ? "n/a (" + Count(k, n) + ")" : Count(k, n); }

// Below kMinTrials this returns false, so a rate too small to judge never counts against the run:
// 2 losses in 4 checks (50 %) is not flagged, while 1 in 5 (exactly 20 %) is flagged when
// inclusive, as for fixation losses.
bool Above(int k, int n, double limit, bool inclusive) {
    if (n < kMinTrials) return false;
    // n is at least kMinTrials (5) here, so the division cannot be by zero.
    const double r = static_cast<double>(k) / n;
    return inclusive ? r >= limit : r > limit;
}

}  // namespace

// The return after the switch is reached only for a value outside the three enumerators.
const char* VerdictName(Reliability::Verdict verdict) {
    switch (verdict) {
        case Reliability::Verdict::NotMeasured: return "not measured";
        case Reliability::Verdict::Reliable: return "reliable";
        case Reliability::Verdict::Low: return "low";
    }
    return "not measured";
}

Reliability AssessReliability(const CRawdata& raw) {
    Reliability r;
    const CatchRecord& c = raw.catches;
    // Without catch trials the default result comes back: measured false, verdict NotMeasured, and
    // the grid flashes are not counted.
    if (!c.present) return r;
    r.measured = true;
    r.blindSpotFound = c.blindSpot.status == BlindSpotStatus::Found;
    r.reminderPauses = c.reminderPauses;
    r.extraSeconds = c.extraSeconds;
    for (const CatchEvent& e : c.events) {
        switch (e.kind) {
            case CatchKind::Locate:
                r.locateFlashes += 1;
                r.presentations += 1;
                break;
            case CatchKind::BlindSpot:
                r.fixationChecks += 1;
                // The value of `answered` is added as it stands, so a press at the blind spot
                // raises the losses by that value.
                r.fixationLosses += e.answered;
                r.presentations += 1;
                break;
            case CatchKind::Blank:
                r.blankTrials += 1;
                r.falsePositives += e.answered;
                r.presentations += 1;
                break;
            case CatchKind::FalseNegative:
                r.falseNegativeTrials += 1;
                // This counts the reverse of the other kinds: an unanswered flash counts, so
                // answered 0 adds 1 and any other value adds 0.
                r.falseNegatives += e.answered == 0 ? 1 : 0;
                r.presentations += 1;
                break;
            // Stray presses are not presentations; they enter only the numerator of the timing
            // rate.
            case CatchKind::StrayPress:
                r.strayPresses += 1;
                break;
        }
    }
    // Every grid presentation is an opportunity too, its repeats included.
    const int64_t grid = static_cast<int64_t>(std::max(raw.nflashes, 0)) + std::max(raw.nrepeats, 0);
    // Negative counts are taken as 0, and the sum is capped at 2^30 so it fits an int. For
    // example, 60 flashes, 4 repeats and 20 catch presentations give 84.
    r.presentations += static_cast<int>(std::min<int64_t>(grid, 1 << 30));
    // With zero presentations the rate is 0, not NaN.
    r.timingRate = r.presentations > 0 ? static_cast<double>(r.strayPresses) / r.presentations : 0.0;

    if (Above(r.fixationLosses, r.fixationChecks, kFixationLossLimit, true)) {
        r.reasons.push_back("fixation losses " + Count(r.fixationLosses, r.fixationChecks));
    }
    if (Above(r.falsePositives, r.blankTrials, kFalsePositiveLimit, false)) {
        r.reasons.push_back("false positives " + Count(r.falsePositives, r.blankTrials));
    }
    // The timing rate uses all presentations as its trials and the strict limit: 17 stray presses
    // in 100 presentations give 0.17 > 0.15 and the reason "false positives by timing 17 %".
    if (r.presentations >= kMinTrials && r.timingRate > kTimingFalsePositiveLimit) {
        char text[80];
        std::snprintf(text, sizeof text, "false positives by timing %d %%",
                      static_cast<int>(std::lround(100.0 * r.timingRate)));
        r.reasons.push_back(text);
    }
    // False negatives give only a note here, not a reason, so they cannot make the verdict Low on
    // their own.
    if (Above(r.falseNegatives, r.falseNegativeTrials, kFalseNegativeLimit, false)) {
        r.falseNegativeNote = "false negatives " + Count(r.falseNegatives, r.falseNegativeTrials) +
                              " (also high in damaged fields)";
    }
    // A blind spot that could not be found twice, after the instruction, means both eyes open, a
    // head far from the set distance or an eye that does not stay on the ring.
    if (c.blindSpot.status == BlindSpotStatus::NotFound) r.reasons.push_back("blind spot not found");
    // The verdict is fixed before the false negatives are added below; adding them earlier would
    // let them alone make a run Low.
    r.verdict = r.reasons.empty() ? Reliability::Verdict::Reliable : Reliability::Verdict::Low;
    // Only when the run is already Low for another reason do the false negatives join the listed
    // reasons.
    if (r.verdict == Reliability::Verdict::Low && !r.falseNegativeNote.empty()) {
        r.reasons.push_back("false negatives " + Count(r.falseNegatives, r.falseNegativeTrials));
    }
    return r;
}

std::string ReliabilityLine(const Reliability& r) {
    if (!r.measured) return "Reliability not measured";
    const std::string dot = " \u00B7 ";
    // The fixation rate is shown whenever checks were made, even if the blind spot was not found;
    // n/a appears only with neither.
    std::string fixation = r.blindSpotFound || r.fixationChecks > 0 ? "Fixation losses " + Rate(r.fixationLosses, r.fixationChecks)
                                                                    : "Fixation losses n/a (blind spot not found)";
    char timing[40];
    // Unlike the other rates, the timing percentage is printed without the kMinTrials gate.
    std::snprintf(timing, sizeof timing, " (%d %% by timing)", static_cast<int>(std::lround(100.0 * r.timingRate)));
    return fixation + dot + "False pos. " + Rate(r.falsePositives, r.blankTrials) + timing + dot + "False neg. " +
           Rate(r.falseNegatives, r.falseNegativeTrials);
}

std::string ReliabilityVerdictLine(const Reliability& r) {
    if (!r.measured) return "Reliability not measured";
    std::string line;
    if (r.verdict == Reliability::Verdict::Low) {
        line = "Reliability low: ";
        for (size_t i = 0; i < r.reasons.size(); ++i) line += (i ? ", " : "") + r.reasons[i];
    } else {
        line = "Reliable at the clinical limits";
        if (!r.falseNegativeNote.empty()) line += "; " + r.falseNegativeNote;
    }
    // This is appended to either verdict, so a reliable run without a found blind spot still says
    // that fixation was not checked.
    if (!r.blindSpotFound) line += "; fixation not checked";
    return line;
}

}  // namespace bv
