/*
 * Implements the real nanosecond clock and the virtual clock, timers and hold used for
 * deterministic runs. The virtual timers and hold share one VirtualClock and move it only forward
 * through AdvanceTo, so its counter never goes back. A driver steps time from tick to tick with
 * NextDue or FireNext, and a hold jumps the clock to its deadline or its limit. Millisecond
 * durations become counts through CountsForMs.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace bv {

int64_t SteadyClock::Now() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t VirtualClock::CountsForMs(double ms) const {
    // At the default 1e9 counts per second, 1.5 ms gives round(1.5e6) = 1500000 counts.
    const double counts = std::round(ms * static_cast<double>(frequency_) / 1000.0);
    // Out-of-range or NaN requests saturate instead of overflowing the conversion.
    if (!(counts > -9.0e18)) return counts > 0 ? std::numeric_limits<int64_t>::max() : 0;
    if (counts >= 9.0e18) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(counts);
}

void VirtualClock::AdvanceMs(double ms) {
    Advance(CountsForMs(ms));
}

bool VirtualTimers::SetTimer(int id, uint32_t periodMs) {
    const uint32_t period = periodMs == 0 ? 1 : periodMs;
    // The first tick lies one period from now; an id already armed is overwritten, which restarts
    // it.
    timers_[id] = Armed{period, clock_.Now() + clock_.CountsForMs(period)};
    return true;
}

std::optional<uint32_t> VirtualTimers::Period(int id) const {
    auto it = timers_.find(id);
    if (it == timers_.end()) return std::nullopt;
    return it->second.periodMs;
}

std::optional<VirtualTimers::Due> VirtualTimers::NextDue() const {
    std::optional<Due> next;
    // std::map visits ids in ascending order, so a tie keeps the lower id.
    for (const auto& [id, t] : timers_) {
        if (!next || t.due < next->at) next = Due{id, t.due};
    }
    return next;
}

std::optional<int> VirtualTimers::FireNext() {
    const std::optional<Due> next = NextDue();
    if (!next) return std::nullopt;
    clock_.AdvanceTo(next->at);
    Armed& t = timers_[next->id];
    // The next tick counts from the due time, not from the counter, which may already be later; at
    // 1e9 Hz a 10 ms timer due at 0 is next due at 10000000.
    t.due = next->at + clock_.CountsForMs(t.periodMs);
    return next->id;
}

bool VirtualHoldTimer::Open() {
    if (failOpen) return false;
    open_ = true;
    return true;
}

HoldResult VirtualHoldTimer::HoldUntil(int64_t deadline, uint32_t limitMs) {
    return HoldUntilWithin(deadline, clock_.Now() + clock_.CountsForMs(limitMs));
}

HoldResult VirtualHoldTimer::HoldUntilWithin(int64_t deadline, int64_t limit) {
    // A failure leaves both the clock and holds unchanged.
    if (!open_ || failArm) return HoldResult::Failed;
    ++holds;
    // A deadline equal to the limit counts as Reached.
    if (deadline > limit) {
        clock_.AdvanceTo(limit);
        return HoldResult::TimedOut;
    }
    clock_.AdvanceTo(deadline);
    return HoldResult::Reached;
}

}  // namespace bv
