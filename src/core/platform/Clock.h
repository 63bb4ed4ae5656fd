#pragma once
// How the test run knows time: a counter with its frequency, the two window timers of the
// stimulus window, the hold of a flash until an absolute deadline, and the beep.
//
// The desktop program implements these on Qt and the operating system. Tests and the simulated
// run use the virtual versions below, which move only when told to, so that a whole run is
// deterministic and takes no wall-clock time.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace bv {

// A monotonic counter. Times of a run are (counter − start) / frequency seconds.
class Clock {
public:
    virtual ~Clock() = default;
    // The counter now, in counts.
    virtual int64_t Now() const = 0;
    // Counts per second; 0 when the counter reports no frequency (the caller then falls back
    // to 3500000).
    virtual int64_t Frequency() const = 0;
};

// std::chrono::steady_clock in nanoseconds: frequency 1e9. Safe to read from any thread.
class SteadyClock final : public Clock {
public:
    int64_t Now() const override;
    int64_t Frequency() const override { return 1'000'000'000; }
};

// A clock that stands still until advanced. Not thread-safe: one thread drives it.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int64_t frequency = 1'000'000'000, int64_t start = 0)
        : now_(start), frequency_(frequency) {}
    int64_t Now() const override { return now_; }
    int64_t Frequency() const override { return frequency_; }

    // Moves forward by `counts`; a negative step is ignored, the counter never runs back.
    void Advance(int64_t counts) {
        if (counts > 0) now_ += counts;
    }
    // Moves forward by a duration in milliseconds, rounded to the nearest count.
    void AdvanceMs(double ms);
    // Moves forward to `counter`; nothing when that lies in the past.
    void AdvanceTo(int64_t counter) {
        if (counter > now_) now_ = counter;
    }
    // Counts of `ms` milliseconds at this clock's frequency, rounded.
    int64_t CountsForMs(double ms) const;

private:
    int64_t now_;
    int64_t frequency_;
};

// Window timers of the stimulus window, by id.
constexpr int kMainTimerId = 2;  // next flash after a random separation
constexpr int kRampTimerId = 3;  // steps of a growing dynamic flash

// Periodic timers that deliver ticks to the GUI thread. Setting an id that is armed already
// replaces its period and restarts it from now.
class TimerService {
public:
    virtual ~TimerService() = default;
    // Arms timer `id` to fire every `periodMs` milliseconds from now; false when the platform
    // refuses.
    virtual bool SetTimer(int id, uint32_t periodMs) = 0;
    // Disarms timer `id`; nothing when it is not armed.
    virtual void KillTimer(int id) = 0;
};

// A scheduler on a VirtualClock. The driver asks which timer fires next, lets the clock run to
// it and hands the tick to the handler.
class VirtualTimers final : public TimerService {
public:
    explicit VirtualTimers(VirtualClock& clock) : clock_(clock) {}

    // A period of 0 is taken as 1 ms, so that a timer can never fire twice at one instant.
    bool SetTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override { timers_.erase(id); }

    bool IsSet(int id) const { return timers_.count(id) != 0; }
    // The period of an armed timer, in ms.
    std::optional<uint32_t> Period(int id) const;

    struct Due {
        int id;
        int64_t at;  // counter value
    };
    // The armed timer that fires first; at equal times the lower id. None when nothing is armed.
    std::optional<Due> NextDue() const;
    // Runs the clock to the next due timer, schedules its following tick one period later and
    // returns its id; none when no timer is armed.
    std::optional<int> FireNext();

private:
    struct Armed {
        uint32_t periodMs;
        int64_t due;
    };
    VirtualClock& clock_;
    std::map<int, Armed> timers_;
};

enum class HoldResult {
    Reached,   // the deadline has passed
    TimedOut,  // the wait limit ended the hold first
    Failed,    // the timer could not be armed
};

// Holds the GUI thread while a flash is visible, until an absolute counter deadline of the
// clock it is paired with. The hold is bounded: a deadline more than `limitMs` away ends the
// wait at the limit, as a lost timer would.
class HoldTimer {
public:
    virtual ~HoldTimer() = default;
    // Creates the timer for a run; false when the platform cannot.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Blocks until the clock reaches `deadline` or `limitMs` have passed. A closed timer fails.
    virtual HoldResult HoldUntil(int64_t deadline, uint32_t limitMs) = 0;
};

// A hold on a VirtualClock: the clock jumps to the deadline (or to the limit). It can be told
// to fail, for the failure paths of the callers.
class VirtualHoldTimer final : public HoldTimer {
public:
    explicit VirtualHoldTimer(VirtualClock& clock) : clock_(clock) {}
    bool Open() override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    HoldResult HoldUntil(int64_t deadline, uint32_t limitMs) override;
    // The same with the limit as a counter value: a caller that let time pass inside the hold
    // (ring frames drawn meanwhile) keeps the limit counted from the hold's start.
    HoldResult HoldUntilWithin(int64_t deadline, int64_t limit);

    bool failOpen = false;  // Open() refuses
    bool failArm = false;   // HoldUntil() reports Failed without moving the clock
    int holds = 0;          // completed calls of HoldUntil

private:
    VirtualClock& clock_;
    bool open_ = false;
};

// A tone of `frequencyHz` for `durationMs`. Real implementations may stay silent when there is
// no audio device; a beep never blocks the run for its duration.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void Beep(uint32_t frequencyHz, uint32_t durationMs) = 0;
};

// Remembers every beep, for tests and for the simulated run.
class CountingBeeper final : public Beeper {
public:
    struct Tone {
        uint32_t frequencyHz;
        uint32_t durationMs;
        bool operator==(const Tone&) const = default;
    };
    void Beep(uint32_t frequencyHz, uint32_t durationMs) override {
        tones.push_back({frequencyHz, durationMs});
    }
    size_t count() const { return tones.size(); }
    std::vector<Tone> tones;
};

}  // namespace bv
