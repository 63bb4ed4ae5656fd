#pragma once
// Time bases of a test run beyond the Clock and the window timers: the drawing lock that
// serialises drawing between the GUI thread and the focus thread, sleeping, and a hold timer
// that sleeps to an absolute deadline on the monotonic clock.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/RealtimePriority.h"

namespace bv {

// Failure texts of the timing paths (shown with the title "Attention" unless noted).
inline constexpr const char* kMsgTitleAttention = "Attention";
inline constexpr const char* kMsgTitleThreadError = "Thread Error";
inline constexpr const char* kMsgMainTimerCreate = "Creation Waitable Timer for Main Flashes failed!";
inline constexpr const char* kMsgAutoTimerCreate = "Creation Waitable Timer for Auto Flashes failed!";
inline constexpr const char* kMsgFocusTimerCreate = "Creation Waitable Timer for Focus failed!";
inline constexpr const char* kMsgMainSet = "Set Waitable Timer failed in Main Ignition";
inline constexpr const char* kMsgMainWait = "Wait for Timer Event failed in Main Ignition";
inline constexpr const char* kMsgAutoSet = "Set Waitable Timer failed in Auto Ignition";
inline constexpr const char* kMsgAutoWait = "Wait for Timer Event failed in Auto Ignition";
inline constexpr const char* kMsgFocusSet = "Set Waitable Timer failed in Focus Circle";
inline constexpr const char* kMsgFocusWait = "Wait for Timer Event failed in Focus Circle";
inline constexpr const char* kMsgThreadJoin = "Could not terminate Thread while waiting!";  // "Thread Error"

// Longest wait for a flash or focus timer before the wait counts as failed, ms.
constexpr uint32_t kTimerWaitLimitMs = 1000;

// The drawing lock: an auto-reset event. Acquire() waits until the event is set and resets it;
// Release() sets it. Setting an event that is set already changes nothing, which is why this is
// not a binary semaphore (whose release beyond its maximum is undefined).
class DrawingLock {
public:
    void Acquire();
    void Release();
    // Non-blocking Acquire; true when the event was set (and is now reset).
    bool TryAcquire();
    // Back to not set, as created.
    void Reset();
    // True when the calling thread took the lock and has not released it since. Presenting
    // synchronously from such a thread would wait for itself (the window's paint takes the lock).
    bool HeldByThisThread() const { return holder_.load() == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
    // The thread that took the lock last; none while the lock is free.
    std::atomic<std::thread::id> holder_{};
};

// Holds the drawing lock for a scope.
class DrawingLockGuard {
public:
    explicit DrawingLockGuard(DrawingLock& lock) : lock_(lock) { lock_.Acquire(); }
    ~DrawingLockGuard() { lock_.Release(); }
    DrawingLockGuard(const DrawingLockGuard&) = delete;
    DrawingLockGuard& operator=(const DrawingLockGuard&) = delete;

private:
    DrawingLock& lock_;
};

// Blocks the calling thread for a while: the unpause delay, the yields at the end of a run.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void SleepMs(uint32_t ms) = 0;
};

// std::this_thread::sleep_for; 0 ms yields.
class ThreadSleeper final : public Sleeper {
public:
    void SleepMs(uint32_t ms) override;
};

// Counts of `ms` milliseconds on a clock of `frequency` counts per second (the fallback
// frequency when the clock reports none), saturating.
int64_t CountsForMs(int64_t frequency, double ms);

// A hold timer on the monotonic clock: sleeps with clock_nanosleep to an absolute deadline,
// then spins on the clock for the last `spinMicros` so that the overshoot stays in microseconds
// (the timer slack of the thread that opens it is lowered to 1 ns). The deadline is a counter
// value of `clock`, which must be safe to read from the thread that holds.
// One instance per thread: the flash timer for the GUI thread, the focus timer for the focus
// thread. With `realtime`, the thread that opens the timer is raised to real-time scheduling
// until it closes it, so that a busy machine does not delay the end of a hold.
class SleepHoldTimer final : public HoldTimer {
public:
    explicit SleepHoldTimer(const Clock& clock, uint32_t spinMicros = 200, RealtimePriority* realtime = nullptr)
        : clock_(clock), spinMicros_(spinMicros), realtime_(realtime) {}
    bool Open() override;
    // Called by the thread that opened it; from another thread the opener keeps its priority
    // (it is ending by then).
    void Close() override;
    bool IsOpen() const override { return open_; }
    HoldResult HoldUntil(int64_t deadline, uint32_t limitMs) override;

private:
    const Clock& clock_;
    uint32_t spinMicros_;
    RealtimePriority* realtime_;
    bool open_ = false;
    RealtimeOutcome raised_;
    std::thread::id opener_;
};

}  // namespace bv
