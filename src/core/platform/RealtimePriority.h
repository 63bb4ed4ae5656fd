#pragma once
// Real-time scheduling for the threads whose timing a test depends on: the focus thread (ring
// frames) and the GUI thread while it holds flashes. A thread gets SCHED_FIFO by itself when the
// process may set it (CAP_SYS_NICE or RLIMIT_RTPRIO above 0); otherwise it asks a broker that
// may raise it on the process's behalf (RealtimeKit over D-Bus, supplied by the desktop
// program); otherwise it keeps its normal priority. What a run got is logged once per run.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace bv {

// A thread's scheduling as the system reports it, to be put back after the run.
struct ThreadScheduling {
    int policy = 0;  // SCHED_OTHER
    int priority = 0;
};

// The operating system's side, for the calling thread. Tests give a fake.
class SchedulingSystem {
public:
    virtual ~SchedulingSystem() = default;
    // The highest SCHED_FIFO priority this process may give itself; 0 when it may not, with
    // the reason in `why`.
    virtual int OwnFifoLimit(std::string& why) = 0;
    virtual ThreadScheduling CurrentOfThisThread() = 0;
    // False with the system's reason in `error`.
    virtual bool SetThisThreadFifo(int priority, std::string& error) = 0;
    virtual void SetThisThread(const ThreadScheduling& scheduling) = 0;
    // The kernel's id of the calling thread (what a broker is told).
    virtual uint64_t ThisThreadKernelId() = 0;
    // Makes the hard RLIMIT_RTTIME at most `usec` (a broker refuses processes without it).
    virtual bool LimitRealtimeRunTime(int64_t usec, std::string& error) = 0;
    // The calling thread runs (true) or no longer runs (false) real-time under that limit: a
    // watched thread that nears it is put back to normal scheduling, so that the kernel never
    // ends the process (and the test in it) for a thread that ran long without pausing.
    virtual void WatchThisThread(bool /*on*/) {}
};

// A service that raises threads of this process to real-time scheduling.
class RealtimeBroker {
public:
    virtual ~RealtimeBroker() = default;
    struct Limits {
        int maxPriority = 0;
        int64_t rttimeUsecMax = 0;  // the RLIMIT_RTTIME the broker requires at most
    };
    // False with the reason when the broker is not there or does not answer.
    virtual bool QueryLimits(Limits& limits, std::string& error) = 0;
    virtual bool MakeThreadRealtime(uint64_t kernelThreadId, int priority, std::string& error) = 0;
};

enum class RealtimeWay { None, Fifo, Broker };

struct RealtimeOutcome {
    RealtimeWay way = RealtimeWay::None;
    int priority = 0;
    std::string reason;          // why there is none (RealtimeWay::None)
    ThreadScheduling previous;   // what the thread had before
};

// "Real-time priority: SCHED_FIFO 10", "… SCHED_RR 10 via RealtimeKit" (what RealtimeKit gives),
// "… not available (reason)".
std::string RealtimeLogLine(const RealtimeOutcome& outcome);

class RealtimePriority {
public:
    // A modest priority: above every normal thread, below the kernel's and audio servers' own.
    static constexpr int kPreferredPriority = 10;

    // `broker` may be null (no broker is asked). `log` receives one line per outcome; it is
    // called from the thread that is raised.
    RealtimePriority(SchedulingSystem& system, RealtimeBroker* broker, std::function<void(const std::string&)> log)
        : system_(system), broker_(broker), log_(std::move(log)) {}

    // Raises the calling thread as far as the system allows. Thread-safe.
    RealtimeOutcome RaiseThisThread();
    // Puts the calling thread back to what it had before `outcome` (nothing when not raised).
    void RestoreThisThread(const RealtimeOutcome& outcome);
    // A new run begins: its first outcome is logged again. Later threads of the same run log
    // only when they got something else than the first.
    void NewRun();

private:
    bool ByBroker(RealtimeOutcome& out);
    void Log(const RealtimeOutcome& outcome);

    SchedulingSystem& system_;
    RealtimeBroker* broker_;
    std::function<void(const std::string&)> log_;
    std::mutex mutex_;
    std::vector<std::string> loggedThisRun_;  // the lines logged since NewRun
};

}  // namespace bv
