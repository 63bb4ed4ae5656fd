/*
 * Turns the millisecond stamps of input events into press times in nanoseconds of the monotonic
 * clock. Stamps that are zero, too old or ahead of now are rejected, and the caller then uses the
 * arrival time. PressCounter trusts stamps only on xcb and Wayland platforms.
 */
#include "gui/testrun/EventTime.h"

#include <QGuiApplication>
#include <QInputEvent>

namespace bv::gui {

std::optional<int64_t> PressTimeNs(uint64_t stampMs, int64_t nowNs) {
    // A zero stamp or a negative now gives none.
    if (stampMs == 0 || nowNs < 0) return std::nullopt;
    const uint64_t nowMs = static_cast<uint64_t>(nowNs / 1'000'000);
    // X11 time is 32 bits of milliseconds: compare modulo 2^32.
    const uint32_t age = static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(stampMs);
    // This also rejects stamps from the future, since they wrap to an age near 2^32.
    if (age > static_cast<uint32_t>(kMaxPressAgeMs)) return std::nullopt;
    // For example, nowNs 5'003'700'000 gives nowMs 5003; a stamp of 5001 gives age 2, so pressed
    // is 5'001'500'000.
    const int64_t pressed = static_cast<int64_t>(nowMs - age) * 1'000'000 + 500'000;
    // The added half millisecond can pass now: nowNs 5'003'200'000 with stamp 5003 gives
    // 5'003'500'000, which is clamped to 5'003'200'000.
    return pressed < nowNs ? pressed : nowNs;
}

std::optional<int64_t> PressCounter(const QInputEvent& event, int64_t nowNs) {
    const QString platform = QGuiApplication::platformName();
    // On other platforms the stamp is not used at all.
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) return std::nullopt;
    return PressTimeNs(event.timestamp(), nowNs);
}

}  // namespace bv::gui
