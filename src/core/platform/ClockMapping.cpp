/*
 * Estimates the offset from another clock to CLOCK_MONOTONIC from readings taken back to back.
 * MapClockToMonotonic takes the readings and MappingFromPairs picks the narrowest pair and turns
 * it into an offset and an uncertainty.
 */
#include "platform/ClockMapping.h"

namespace bv {
namespace {

std::optional<int64_t> ReadNs(clockid_t id) {
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) return std::nullopt;
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

std::optional<ClockMapping> MappingFromPairs(const std::vector<ClockPair>& pairs) {
    const ClockPair* best = nullptr;
    for (const ClockPair& p : pairs) {
        // Pairs whose run readings go backwards are skipped; at equal widths the earlier pair is
        // kept.
        if (p.runAfterNs < p.runBeforeNs) continue;
        if (best == nullptr || p.runAfterNs - p.runBeforeNs < best->runAfterNs - best->runBeforeNs) best = &p;
    }
    if (best == nullptr) return std::nullopt;
    const int64_t width = best->runAfterNs - best->runBeforeNs;
    ClockMapping m;
    // Before 1000, other 500, after 1011: width 11, offset 1000 + 5 − 500 = 505, uncertainty 6
    // (rounded up).
    m.offsetNs = best->runBeforeNs + width / 2 - best->otherNs;
    m.uncertaintyNs = (width + 1) / 2;
    return m;
}

std::optional<ClockMapping> MapClockToMonotonic(clockid_t other, int count) {
    if (other == CLOCK_MONOTONIC) return ClockMapping{};
    std::vector<ClockPair> pairs;
    for (int i = 0; i < count; ++i) {
        const std::optional<int64_t> a = ReadNs(CLOCK_MONOTONIC);
        const std::optional<int64_t> o = ReadNs(other);
        const std::optional<int64_t> b = ReadNs(CLOCK_MONOTONIC);
        // One failed read drops every pair taken so far.
        if (!a || !o || !b) return std::nullopt;
        pairs.push_back(ClockPair{*a, *o, *b});
    }
    return MappingFromPairs(pairs);
}

}  // namespace bv
