#pragma once
// When a key or button was pressed, on the run's clock. On X11 and Wayland an input event
// carries the time of the press in milliseconds of the monotonic clock (the X server's time is
// CLOCK_MONOTONIC in ms on Linux, as is the Wayland compositors' input time), and SteadyClock
// counts nanoseconds of the same clock. So an answer given during a flash hold, and handled
// only after it, keeps the moment of the press.

#include <cstdint>
#include <optional>

class QInputEvent;

namespace bv::gui {

// How far back a stamped press may lie to be believed; anything else is not the monotonic
// clock's (an offscreen or test event stamped 0, another clock) and the arrival time is used.
constexpr int64_t kMaxPressAgeMs = 10'000;

// The press time in nanoseconds of the monotonic clock for an event stamped `stampMs` (32 bits
// of milliseconds, wrapping as X11's do) handled at `nowNs`; the middle of the stamped
// millisecond, never later than `nowNs`. None when the stamp is not plausible.
std::optional<int64_t> PressTimeNs(uint64_t stampMs, int64_t nowNs);

// For an event of the running platform: the press time on a SteadyClock, or none where the
// platform's stamps are not the monotonic clock's (offscreen, tests) or not plausible.
std::optional<int64_t> PressCounter(const QInputEvent& event, int64_t nowNs);

}  // namespace bv::gui
