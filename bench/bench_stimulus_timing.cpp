// How late the flash hold ends: the real SleepHoldTimer on the steady clock, holding to
// deadlines of a typical flash time (50 ms) and of short and odd lengths, as a run does.
// Prints median, p99 and max of the overshoot past the deadline; asserts nothing.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "testrun/Timing.h"

namespace {

struct Figures {
    double median, p99, max;
};

Figures Summarise(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    return {at(0.5), at(0.99), us.back()};
}

void Run(bv::SleepHoldTimer& timer, const bv::SteadyClock& clock, const char* label, double holdMs, int holds) {
    std::vector<double> overshootUs;
    overshootUs.reserve(static_cast<size_t>(holds));
    int late = 0;
    for (int i = 0; i < holds; ++i) {
        const int64_t deadline = clock.Now() + bv::CountsForMs(clock.Frequency(), holdMs);
        if (timer.HoldUntil(deadline, bv::kTimerWaitLimitMs) != bv::HoldResult::Reached) ++late;
        overshootUs.push_back(static_cast<double>(clock.Now() - deadline) / 1000.0);
    }
    const Figures f = Summarise(std::move(overshootUs));
    std::printf("%-22s %5d holds  overshoot µs: median %8.1f  p99 %8.1f  max %8.1f  (not reached: %d)\n", label, holds,
                f.median, f.p99, f.max, late);
}

}  // namespace

int main(int argc, char** argv) {
    const int holds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    bv::SteadyClock clock;
    bv::SleepHoldTimer spinning(clock);         // as the program uses it: 200 µs of spin
    bv::SleepHoldTimer sleepOnly(clock, 0);     // the bare absolute-deadline sleep, for comparison
    if (!spinning.Open() || !sleepOnly.Open()) {
        std::fprintf(stderr, "the hold timer cannot be opened\n");
        return 1;
    }
    // The tails depend on what else the machine is doing: show it.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f) != nullptr) std::printf("load average: %s", line);
        std::fclose(f);
    }
    Run(spinning, clock, "sleep+spin, 50 ms", 50.0, holds);
    Run(spinning, clock, "sleep+spin, 7.3 ms", 7.3, holds);
    Run(sleepOnly, clock, "sleep only, 50 ms", 50.0, holds / 3);
    Run(sleepOnly, clock, "sleep only, 7.3 ms", 7.3, holds);
    return 0;
}
