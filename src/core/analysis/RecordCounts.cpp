/*
 * Checks that a loaded record's run counts agree with each other and with its slot counts. It
 * returns the first problem found as a message naming the fields involved, or nothing when every
 * check holds. Signs are checked before anything else, so every later sum and comparison works on
 * counts that are not negative.
 */
#include "analysis/RecordCounts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "analysis/RawData.h"

namespace bv {
namespace {

// For example, Count("repeats (nrepeats)", 3) gives "3 repeats (nrepeats)".
std::string Count(const char* what, int64_t value) { return std::to_string(value) + " " + what; }

}  // namespace

std::optional<std::string> RecordCountProblem(const CRawdata& r) {
    const std::array<std::pair<const char*, int32_t>, 7> counts = {{
        {"flashes shown (nflashes)", r.nflashes},
        {"responses (nresps)", r.nresps},
        {"valid hits (nhits)", r.nhits},
        {"responses outside the window (noutside)", r.noutside},
        {"too early responses (nearly)", r.nearly},
        {"missed flashes (nmissed)", r.nmissed},
        {"repeats (nrepeats)", r.nrepeats},
    }};
    // A negative count is reported before any sum below could use it.
    for (const auto& [what, value] : counts) {
        if (value < 0) return "The measurement record counts " + Count(what, value) + ": a count cannot be negative.";
    }
    if (r.nflashes > r.nslots) {
        return "The measurement record counts " + Count("flashes shown (nflashes)", r.nflashes) + " in " +
               std::to_string(r.nslots) + " flash slots.";
    }
    if (r.nresps > r.nrespslots) {
        return "The measurement record counts " + Count("responses (nresps)", r.nresps) + " in " +
               std::to_string(r.nrespslots) + " response slots.";
    }
    // Every response is either inside the timing window (a hit) or beyond it.
    if (int64_t{r.nhits} + r.noutside > r.nresps) {
        return "The measurement record counts " + Count("valid hits (nhits)", r.nhits) + " and " +
               Count("responses outside the window (noutside)", r.noutside) + ", more than its " +
               Count("responses (nresps)", r.nresps) + ".";
    }
    // An index is repeated at most imaxrep times, and only indexes that were shown.
    const int64_t repeatable = int64_t{r.nflashes} * std::max(r.imaxrep, 0);
    if (r.nrepeats > repeatable) {
        return "The measurement record counts " + Count("repeats (nrepeats)", r.nrepeats) + ", more than " +
               Count("flashes shown (nflashes)", r.nflashes) + " repeated at most " + std::to_string(r.imaxrep) +
               " times each (imaxrep) allow.";
    }
    // Each presentation is answered once, missed once, or shown again after a pause.
    const int64_t shown = int64_t{r.nflashes} + r.nrepeats;
    // For example, 10 flashes plus 3 repeats give 13 presentations, so 11 responses with 3 missed
    // (14) fail. The sums are taken in 64 bits so they cannot overflow.
    if (int64_t{r.nresps} + r.nmissed > shown) {
        return "The measurement record counts " + Count("responses (nresps)", r.nresps) + " and " +
               Count("missed flashes (nmissed)", r.nmissed) + ", more than the " + std::to_string(shown) +
               " presentations (nflashes + nrepeats) of its run.";
    }
    return std::nullopt;
}

}  // namespace bv
