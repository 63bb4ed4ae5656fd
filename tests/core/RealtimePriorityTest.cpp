// How a holding thread gets real-time priority: by itself, through the broker, or not at all,
// with the system and the broker faked (no test here needs privileges), and the log line.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/PosixScheduling.h"
#include "platform/RealtimePriority.h"
#include "testrun/Timing.h"

namespace bv {
namespace {

constexpr int kOther = 0;
constexpr int kFifo = 1;

struct FakeSystem final : SchedulingSystem {
    int ownLimit = 0;
    std::string ownWhy = "no CAP_SYS_NICE and RLIMIT_RTPRIO is 0";
    bool fifoWorks = true;
    bool rttimeWorks = true;
    ThreadScheduling current{kOther, 0};
    std::vector<int> fifoAsked;
    std::optional<int64_t> rttimeSet;

    int OwnFifoLimit(std::string& why) override {
        if (ownLimit == 0) why = ownWhy;
        return ownLimit;
    }
    ThreadScheduling CurrentOfThisThread() override { return current; }
    bool SetThisThreadFifo(int priority, std::string& error) override {
        fifoAsked.push_back(priority);
        if (!fifoWorks) {
            error = "Operation not permitted";
            return false;
        }
        current = {kFifo, priority};
        return true;
    }
    void SetThisThread(const ThreadScheduling& s) override { current = s; }
    uint64_t ThisThreadKernelId() override { return 4242; }
    bool LimitRealtimeRunTime(int64_t usec, std::string& error) override {
        if (!rttimeWorks) {
            error = "Invalid argument";
            return false;
        }
        rttimeSet = usec;
        return true;
    }
};

struct FakeBroker final : RealtimeBroker {
    bool present = true;
    bool grants = true;
    Limits limits{20, 200000};
    FakeSystem* system = nullptr;
    std::vector<std::pair<uint64_t, int>> asked;

    bool QueryLimits(Limits& out, std::string& error) override {
        if (!present) {
            error = "The name org.freedesktop.RealtimeKit1 was not provided by any .service files";
            return false;
        }
        out = limits;
        return true;
    }
    bool MakeThreadRealtime(uint64_t tid, int priority, std::string& error) override {
        asked.emplace_back(tid, priority);
        // The broker sees our limit: without RLIMIT_RTTIME it refuses, as rtkit does.
        if (!grants || !system->rttimeSet) {
            error = "Operation not permitted";
            return false;
        }
        system->current = {kFifo, priority};
        return true;
    }
};

struct Case {
    const char* name;
    int ownLimit;
    bool fifoWorks;
    bool brokerPresent;  // false: no broker object at all when also !brokerGiven
    bool brokerGiven;
    bool brokerGrants;
    int brokerMax;
    bool rttimeWorks;
    RealtimeWay way;
    int priority;
    const char* logLine;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RealtimeDecision : public ::testing::TestWithParam<Case> {};

TEST_P(RealtimeDecision, TakesTheFirstWayThatWorksAndSaysWhich) {
    const Case& c = GetParam();
    FakeSystem system;
    system.ownLimit = c.ownLimit;
    system.fifoWorks = c.fifoWorks;
    system.rttimeWorks = c.rttimeWorks;
    FakeBroker broker;
    broker.system = &system;
    broker.present = c.brokerPresent;
    broker.grants = c.brokerGrants;
    broker.limits.maxPriority = c.brokerMax;
    std::vector<std::string> log;
    RealtimePriority realtime(system, c.brokerGiven ? &broker : nullptr,
                              [&](const std::string& line) { log.push_back(line); });

    const RealtimeOutcome out = realtime.RaiseThisThread();
    EXPECT_EQ(out.way, c.way);
    EXPECT_EQ(out.priority, c.priority);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], c.logLine);
    // The thread has what the outcome says.
    if (c.way == RealtimeWay::None) {
        EXPECT_EQ(system.current.policy, kOther);
    } else {
        EXPECT_EQ(system.current.policy, kFifo);
        EXPECT_EQ(system.current.priority, c.priority);
    }
    // A process that may raise itself never bothers the broker.
    if (c.way == RealtimeWay::Fifo) {
        EXPECT_TRUE(broker.asked.empty());
    }
    if (c.way == RealtimeWay::Broker) {
        ASSERT_EQ(broker.asked.size(), 1u);
        EXPECT_EQ(broker.asked[0].first, 4242u);
        EXPECT_EQ(system.rttimeSet, std::optional<int64_t>(200000));
    }
    // Without its limit the broker is not asked at all.
    if (!c.rttimeWorks) {
        EXPECT_TRUE(broker.asked.empty());
    }

    realtime.RestoreThisThread(out);
    EXPECT_EQ(system.current.policy, kOther);
    EXPECT_EQ(system.current.priority, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RealtimeDecision,
    ::testing::Values(
        Case{"Capability", 99, true, true, true, true, 20, true, RealtimeWay::Fifo, 10,
             "Real-time priority: SCHED_FIFO 10"},
        Case{"LowRtprio", 5, true, true, true, true, 20, true, RealtimeWay::Fifo, 5, "Real-time priority: SCHED_FIFO 5"},
        Case{"OwnFifoRefusedFallsBackToBroker", 99, false, true, true, true, 20, true, RealtimeWay::Broker, 10,
             "Real-time priority: SCHED_RR 10 via RealtimeKit"},
        Case{"BrokerWithLowMaximum", 0, true, true, true, true, 3, true, RealtimeWay::Broker, 3,
             "Real-time priority: SCHED_RR 3 via RealtimeKit"},
        Case{"NoBroker", 0, true, false, false, true, 20, true, RealtimeWay::None, 0,
             "Real-time priority: not available (no CAP_SYS_NICE and RLIMIT_RTPRIO is 0; no RealtimeKit)"},
        Case{"BrokerAbsent", 0, true, false, true, true, 20, true, RealtimeWay::None, 0,
             "Real-time priority: not available (no CAP_SYS_NICE and RLIMIT_RTPRIO is 0; RealtimeKit: The name "
             "org.freedesktop.RealtimeKit1 was not provided by any .service files)"},
        Case{"BrokerRefuses", 0, true, true, true, false, 20, true, RealtimeWay::None, 0,
             "Real-time priority: not available (no CAP_SYS_NICE and RLIMIT_RTPRIO is 0; RealtimeKit: Operation "
             "not permitted)"},
        Case{"BrokerAllowsNothing", 0, true, true, true, true, 0, true, RealtimeWay::None, 0,
             "Real-time priority: not available (no CAP_SYS_NICE and RLIMIT_RTPRIO is 0; RealtimeKit allows no "
             "real-time priority)"},
        Case{"RttimeCannotBeSet", 0, true, true, true, true, 20, false, RealtimeWay::None, 0,
             "Real-time priority: not available (no CAP_SYS_NICE and RLIMIT_RTPRIO is 0; RLIMIT_RTTIME for "
             "RealtimeKit: Invalid argument)"},
        Case{"EverythingFails", 99, false, true, true, false, 20, true, RealtimeWay::None, 0,
             "Real-time priority: not available (SCHED_FIFO 10 refused: Operation not permitted; RealtimeKit: "
             "Operation not permitted)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimePriority, LogsOncePerRunUnlessAThreadGetsSomethingElse) {
    FakeSystem system;
    system.ownLimit = 99;
    std::vector<std::string> log;
    RealtimePriority realtime(system, nullptr, [&](const std::string& line) { log.push_back(line); });

    realtime.NewRun();
    realtime.RestoreThisThread(realtime.RaiseThisThread());  // the GUI thread
    realtime.RestoreThisThread(realtime.RaiseThisThread());  // the focus thread, same outcome
    EXPECT_EQ(log, (std::vector<std::string>{"Real-time priority: SCHED_FIFO 10"}));

    // The same run, a thread that was refused: that is news.
    system.fifoWorks = false;
    realtime.RaiseThisThread();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("not available (SCHED_FIFO 10 refused"), std::string::npos);

    // The next run says it again.
    system.fifoWorks = true;
    realtime.NewRun();
    realtime.RaiseThisThread();
    realtime.RaiseThisThread();
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "Real-time priority: SCHED_FIFO 10");
}

TEST(RealtimePriority, RestoreGivesBackWhatTheThreadHad) {
    FakeSystem system;
    system.ownLimit = 99;
    system.current = {kOther, 0};
    RealtimePriority realtime(system, nullptr, {});
    // A thread already at a real-time policy of its own gets that back, not SCHED_OTHER.
    system.current = {2, 30};
    const RealtimeOutcome out = realtime.RaiseThisThread();
    EXPECT_EQ(system.current.priority, 10);
    realtime.RestoreThisThread(out);
    EXPECT_EQ(system.current.policy, 2);
    EXPECT_EQ(system.current.priority, 30);
    // Not raised: nothing to restore, the thread keeps what it has.
    RealtimeOutcome none;
    system.current = {kFifo, 50};
    realtime.RestoreThisThread(none);
    EXPECT_EQ(system.current.priority, 50);
}

TEST(RealtimePriority, TheHoldTimerRaisesItsOpenerUntilItCloses) {
    FakeSystem system;
    system.ownLimit = 99;
    RealtimePriority realtime(system, nullptr, {});
    SteadyClock clock;
    SleepHoldTimer timer(clock, 200, &realtime);
    ASSERT_TRUE(timer.Open());
    EXPECT_EQ(system.current.policy, kFifo);
    // Opening again (the controller opens an open timer only through IsOpen) raises nothing more.
    ASSERT_TRUE(timer.Open());
    EXPECT_EQ(system.fifoAsked.size(), 1u);
    timer.Close();
    EXPECT_EQ(system.current.policy, kOther);
    EXPECT_FALSE(timer.IsOpen());

    // Closed from another thread, the timer must not put that thread's scheduling on the opener's.
    ASSERT_TRUE(timer.Open());
    system.current = {kFifo, 10};
    std::thread([&] { timer.Close(); }).join();
    EXPECT_EQ(system.current.policy, kFifo);
    EXPECT_FALSE(timer.IsOpen());
}

TEST(PosixScheduling, ReadsCapSysNiceFromTheEffectiveSet) {
    EXPECT_TRUE(CapEffHasSysNice("Name:\tx\nCapPrm:\t0000000000000000\nCapEff:\t0000000000800000\n"));
    EXPECT_TRUE(CapEffHasSysNice("CapEff:\t000001fffeffffff\nCapBnd:\t0\n"));
    // Permitted but not effective does not count; neither does a missing or broken line.
    EXPECT_FALSE(CapEffHasSysNice("CapPrm:\t0000000000800000\nCapEff:\t0000000000000000\n"));
    EXPECT_FALSE(CapEffHasSysNice("CapEff:\t00000000007fffff\n"));
    EXPECT_FALSE(CapEffHasSysNice("Name:\tx\n"));
    EXPECT_FALSE(CapEffHasSysNice("CapEff:\tzz\n"));
}

}  // namespace

// A real-time thread that runs long without blocking under the broker's RLIMIT_RTTIME is put back
// to normal scheduling at the soft limit, and the process lives on (the hard limit would have
// ended it, and the test with it). Needs a process that may set SCHED_FIFO; skipped otherwise.
TEST(PosixScheduling, ALongRealtimeRunIsPutBackInsteadOfKilled) {
    PosixSchedulingSystem probe;
    std::string why;
    if (probe.OwnFifoLimit(why) < 1) GTEST_SKIP() << "no SCHED_FIFO here: " << why;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PosixSchedulingSystem system;
        std::string error;
        if (!system.LimitRealtimeRunTime(200000, error) || !system.SetThisThreadFifo(1, error)) ::_exit(3);
        system.WatchThisThread(true);
        if (!IsWatchedRealtimeThread(system.ThisThreadKernelId())) ::_exit(4);
        // Spin (never block) for up to two seconds of wall time or until put back.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (::sched_getscheduler(0) == SCHED_FIFO && std::chrono::steady_clock::now() < end) {
        }
        ::_exit(::sched_getscheduler(0) == SCHED_OTHER ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace bv
