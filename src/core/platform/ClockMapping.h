#pragma once
// Conversion of a display system's presentation clock to the run's clock (CLOCK_MONOTONIC, the
// clock of SteadyClock). Weston stamps Wayland presentation feedback on CLOCK_MONOTONIC_RAW,
// which drifts against CLOCK_MONOTONIC as NTP slews the latter; X11 Present reports UST in
// microseconds. Neither can be subtracted from a run time as it is.
//
// A pair of readings is run clock, other clock, run clock, taken back to back. The other
// clock's reading lies somewhere between the two run readings, so the offset is known to half
// the pair's width: of several pairs the tightest one is taken.

#include <cstdint>
#include <optional>
#include <vector>

#include <time.h>

namespace bv {

struct ClockPair {
    int64_t runBeforeNs = 0;  // run clock, just before
    int64_t otherNs = 0;      // the other clock, in nanoseconds
    int64_t runAfterNs = 0;   // run clock, just after
};

struct ClockMapping {
    int64_t offsetNs = 0;       // run time = other time + offset
    int64_t uncertaintyNs = 0;  // half the width of the pair it came from
    int64_t ToRun(int64_t otherNs) const { return otherNs + offsetNs; }
};

// The mapping from the tightest pair; none when no pair is usable (a run reading after that
// goes backwards).
std::optional<ClockMapping> MappingFromPairs(const std::vector<ClockPair>& pairs);

// X11 Present's UST, microseconds, in nanoseconds.
inline int64_t UstToNs(uint64_t ustMicros) { return static_cast<int64_t>(ustMicros) * 1000; }

// Takes `count` pairs of CLOCK_MONOTONIC and `other` (e.g. CLOCK_MONOTONIC_RAW) and maps
// `other` onto CLOCK_MONOTONIC; none when a clock cannot be read. For `other` ==
// CLOCK_MONOTONIC the offset is 0.
std::optional<ClockMapping> MapClockToMonotonic(clockid_t other, int count = 8);

}  // namespace bv
