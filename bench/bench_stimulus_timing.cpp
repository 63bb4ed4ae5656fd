// How late the flash hold ends: the real SleepHoldTimer on the steady clock, holding to
// deadlines of a typical flash time (50 ms) and of short and odd lengths, as a run does.
// The benchmark brings its own background load (two threads spinning for the whole measured
// time), so that figures compare from run to run, and measures with normal priority and with
// the real-time priority the program would get (RealtimePriority without a D-Bus broker: the
// process's own SCHED_FIFO). Prints median, p99 and max of the overshoot past the deadline;
// asserts nothing.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/PosixScheduling.h"
#include "platform/RealtimePriority.h"
#include "testrun/Timing.h"

namespace {

constexpr int kLoadThreads = 2;

struct Figures {
    double median, p99, max;
};

Figures Summarise(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    return {at(0.5), at(0.99), us.back()};
}

// Threads that keep every core busy with normal priority while they live.
class BackgroundLoad {
public:
    explicit BackgroundLoad(int threads) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] {
                volatile unsigned long sink = 0;
                while (!stop_.load(std::memory_order_relaxed)) sink = sink + 1;
            });
        }
    }
    ~BackgroundLoad() {
        stop_.store(true);
        for (auto& t : threads_) t.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

void Run(bv::SleepHoldTimer& timer, const bv::SteadyClock& clock, const std::string& label, double holdMs, int holds) {
    std::vector<double> overshootUs;
    overshootUs.reserve(static_cast<size_t>(holds));
    int late = 0;
    {
        const BackgroundLoad load(kLoadThreads);
        // The timer is opened on the measuring thread, as the program opens it on the holding
        // thread: with real-time priority that raises this thread until Close.
        timer.Open();
        for (int i = 0; i < holds; ++i) {
            const int64_t deadline = clock.Now() + bv::CountsForMs(clock.Frequency(), holdMs);
            if (timer.HoldUntil(deadline, bv::kTimerWaitLimitMs) != bv::HoldResult::Reached) ++late;
            overshootUs.push_back(static_cast<double>(clock.Now() - deadline) / 1000.0);
        }
        timer.Close();
    }
    const Figures f = Summarise(std::move(overshootUs));
    std::printf("%-34s %5d holds  overshoot µs: median %8.1f  p99 %8.1f  max %8.1f  (not reached: %d)\n",
                label.c_str(), holds, f.median, f.p99, f.max, late);
}

// How much the machine takes from a thread that spins with real-time priority against the same
// load: gaps in reading the clock. In a virtual machine these include the time the host gives
// the virtual processor to others, which no priority inside it can win back; they bound what
// the holds can reach here. Half a second, well within the kernel's real-time share per second.
void PrintStalls(const bv::SteadyClock& clock) {
    constexpr int64_t kSpinNs = 500'000'000;
    constexpr int64_t kGapNs = 50'000;
    const BackgroundLoad load(kLoadThreads);
    const int64_t start = clock.Now();
    int64_t previous = start;
    int64_t gaps = 0;
    int64_t lost = 0;
    int64_t longest = 0;
    while (previous - start < kSpinNs) {
        const int64_t now = clock.Now();
        if (now - previous > kGapNs) {
            ++gaps;
            lost += now - previous;
            longest = std::max(longest, now - previous);
        }
        previous = now;
    }
    std::printf("a real-time thread spinning %.0f ms under the same load lost %.1f ms in %lld gaps over %.0f µs "
                "(longest %.1f ms)\n",
                static_cast<double>(kSpinNs) / 1e6, static_cast<double>(lost) / 1e6, static_cast<long long>(gaps),
                static_cast<double>(kGapNs) / 1e3, static_cast<double>(longest) / 1e6);
}

void PrintLoadAverage() {
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f) != nullptr) std::printf("load average: %s", line);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int holds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    bv::SteadyClock clock;
    bv::PosixSchedulingSystem scheduling;
    std::string realtimeLine;
    bv::RealtimePriority realtime(scheduling, nullptr, [&](const std::string& line) { realtimeLine = line; });

    // The tails depend on what else the machine is doing: show it, beside our own load.
    PrintLoadAverage();
    std::printf("background load of our own: %d busy threads on %u cores during every measurement\n", kLoadThreads,
                std::thread::hardware_concurrency());

    const auto measure = [&](bv::RealtimePriority* rt, const char* priority) {
        bv::SleepHoldTimer spinning(clock, 200, rt);  // as the program uses it: 200 µs of spin
        bv::SleepHoldTimer sleepOnly(clock, 0, rt);   // the bare absolute-deadline sleep, for comparison
        const std::string p = std::string(", ") + priority;
        Run(spinning, clock, "sleep+spin, 50 ms" + p, 50.0, holds);
        Run(spinning, clock, "sleep+spin, 7.3 ms" + p, 7.3, holds);
        Run(sleepOnly, clock, "sleep only, 7.3 ms" + p, 7.3, holds);
    };
    measure(nullptr, "normal");

    // One raise to learn what the system gives; the measurements raise again on their own.
    const bv::RealtimeOutcome probe = realtime.RaiseThisThread();
    realtime.RestoreThisThread(probe);
    std::printf("%s\n", realtimeLine.c_str());
    if (probe.way == bv::RealtimeWay::None) {
        std::printf("no real-time figures: this process may not use real-time scheduling here\n");
        return 0;
    }
    measure(&realtime, "real-time");
    const bv::RealtimeOutcome spinning = realtime.RaiseThisThread();
    PrintStalls(clock);
    realtime.RestoreThisThread(spinning);
    return 0;
}
