/*
 * Implements the drawing lock as an auto-reset event built on a mutex and a condition variable, a
 * plain thread sleeper, the conversion of milliseconds to clock counts, and the hold timer that
 * sleeps on the monotonic clock and then spins on the run's counter. The lock's only shared state
 * is the set flag, guarded by the mutex: Acquire, TryAcquire and Reset clear it, and Release sets
 * it and wakes one waiter. The hold timer must be opened before HoldUntil, which fails otherwise,
 * and must be closed by the thread that opened it for that thread's raised priority to be
 * restored.
 */
#include "testrun/Timing.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "testrun/Recording.h"

namespace bv {

// The flag is tested and cleared in one critical section, so each Release lets exactly one thread
// through. The holder is recorded for HeldByThisThread.
void DrawingLock::Acquire() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
    set_ = false;
    holder_.store(std::this_thread::get_id());
}

void DrawingLock::Release() {
    {
        std::lock_guard lock(mutex_);
        holder_.store(std::thread::id{});
        set_ = true;
    }
    // Notifying after the mutex is released means the woken thread does not block at once on it.
    // Releasing a lock that is already set only sets the flag again.
    cv_.notify_one();
}

bool DrawingLock::TryAcquire() {
    std::lock_guard lock(mutex_);
    if (!set_) return false;
    set_ = false;
    holder_.store(std::this_thread::get_id());
    return true;
}

// Clears the flag without waking anyone, so a thread blocked in Acquire waits for the next
// Release.
void DrawingLock::Reset() {
    std::lock_guard lock(mutex_);
    holder_.store(std::thread::id{});
    set_ = false;
}

void ThreadSleeper::SleepMs(uint32_t ms) {
    if (ms == 0) {
        std::this_thread::yield();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// Example: a frequency of 10,000,000 and 50 ms give round(50·10,000,000/1000) = 500,000 counts. A
// NaN count gives 0, and beyond ±9e18 the result saturates because casting an out-of-range double
// to int64_t is undefined.
int64_t CountsForMs(int64_t frequency, double ms) {
    const double f = frequency > 0 ? static_cast<double>(frequency) : kFallbackCounterFrequency;
    const double counts = std::round(ms * f / 1000.0);
    if (std::isnan(counts)) return 0;
    if (counts >= 9.0e18) return std::numeric_limits<int64_t>::max();
    if (counts <= -9.0e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(counts);
}

namespace {

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SleepUntilMonotonic(int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // clock_nanosleep returns the error number rather than setting errno. Because the deadline is
    // absolute, retrying after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

}  // namespace

// Only the first Open raises the priority and records the opener. Open always reports success.
bool SleepHoldTimer::Open() {
    // The default slack of 50 µs would be added to every wake-up.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (realtime_ != nullptr && !open_) {
        raised_ = realtime_->RaiseThisThread();
        opener_ = std::this_thread::get_id();
    }
    open_ = true;
    return true;
}

// State is cleared even when the priority is not restored, so the timer can be opened again.
void SleepHoldTimer::Close() {
    if (open_ && realtime_ != nullptr && opener_ == std::this_thread::get_id()) {
        realtime_->RestoreThisThread(raised_);
    }
    raised_ = RealtimeOutcome{};
    opener_ = std::thread::id{};
    open_ = false;
}

// Example: at 10,000,000 counts/s, 30,000 remaining counts are 3,000,000 ns. With a 200 µs spin,
// the thread sleeps to start + 2.8 ms and then spins on the counter. A hold longer than limitMs
// sleeps only the limit and returns TimedOut before the deadline.
HoldResult SleepHoldTimer::HoldUntil(int64_t deadline, uint32_t limitMs) {
    if (!open_) return HoldResult::Failed;
    const int64_t frequency = clock_.Frequency() > 0 ? clock_.Frequency() : 1'000'000'000;
    const int64_t remaining = deadline - clock_.Now();
    if (remaining <= 0) return HoldResult::Reached;
    // Counter counts to nanoseconds, in floating point so that no frequency overflows.
    const double remainingNs = static_cast<double>(remaining) * 1e9 / static_cast<double>(frequency);
    const double limitNs = static_cast<double>(limitMs) * 1e6;
    const int64_t start = MonotonicNs();
    if (remainingNs > limitNs) {
        SleepUntilMonotonic(start + static_cast<int64_t>(limitNs));
        return HoldResult::TimedOut;
    }
    const int64_t spinNs = static_cast<int64_t>(spinMicros_) * 1000;
    const int64_t wake = start + static_cast<int64_t>(remainingNs);
    // When the remaining time is no longer than the spin, there is no sleep and the whole hold is
    // spun.
    if (wake - spinNs > start) SleepUntilMonotonic(wake - spinNs);
    while (clock_.Now() < deadline) {
        // The counter is the authority; the monotonic bound only guards against a clock that
        // stands still.
        if (MonotonicNs() >= wake + 1'000'000) break;
    }
    return HoldResult::Reached;
}

}  // namespace bv
