/*
 * Decides how the calling thread gets real-time scheduling and logs the outcome. RaiseThisThread
 * records the prior policy, tries SCHED_FIFO within the process's own limit, and asks the broker
 * only when that gave nothing; the broker path must set the run-time limit before the thread is
 * raised, and each failed step appends to the reason. RestoreThisThread puts back the recorded
 * policy and ends the watch for a broker raise. Log lines are deduplicated under a mutex until
 * NewRun clears them.
 */
#include "platform/RealtimePriority.h"

#include <algorithm>

namespace bv {

std::string RealtimeLogLine(const RealtimeOutcome& outcome) {
    const std::string head = "Real-time priority: ";
    switch (outcome.way) {
        case RealtimeWay::Fifo: return head + "SCHED_FIFO " + std::to_string(outcome.priority);
        case RealtimeWay::Broker: return head + "SCHED_RR " + std::to_string(outcome.priority) + " via RealtimeKit";
        case RealtimeWay::None: break;
    }
    // None ends up here with every failed step joined by "; ", e.g. "no CAP_SYS_NICE and
    // RLIMIT_RTPRIO is 0; no RealtimeKit".
    return head + "not available (" + outcome.reason + ")";
}

RealtimeOutcome RealtimePriority::RaiseThisThread() {
    RealtimeOutcome out;
    out.previous = system_.CurrentOfThisThread();
    std::string why;
    const int own = system_.OwnFifoLimit(why);
    if (own > 0) {
        // Capped by the process's own limit: with RLIMIT_RTPRIO at 5 the thread gets FIFO 5, not
        // 10.
        const int priority = std::min(kPreferredPriority, own);
        std::string error;
        if (system_.SetThisThreadFifo(priority, error)) {
            out.way = RealtimeWay::Fifo;
            out.priority = priority;
        } else {
            out.reason = "SCHED_FIFO " + std::to_string(priority) + " refused: " + error;
        }
    } else {
        out.reason = why;
    }
    if (out.way == RealtimeWay::None) {
        if (broker_ == nullptr) {
            out.reason += "; no RealtimeKit";
        } else {
            ByBroker(out);
        }
    }
    Log(out);
    return out;
}

bool RealtimePriority::ByBroker(RealtimeOutcome& out) {
    RealtimeBroker::Limits limits;
    std::string error;
    if (!broker_->QueryLimits(limits, error)) {
        out.reason += "; RealtimeKit: " + error;
        return false;
    }
    const int priority = std::min(kPreferredPriority, limits.maxPriority);
    if (priority < 1) {
        out.reason += "; RealtimeKit allows no real-time priority";
        return false;
    }
    // The broker refuses a process whose threads could starve the machine without limit.
    if (!system_.LimitRealtimeRunTime(limits.rttimeUsecMax, error)) {
        out.reason += "; RLIMIT_RTTIME for RealtimeKit: " + error;
        return false;
    }
    if (!broker_->MakeThreadRealtime(system_.ThisThreadKernelId(), priority, error)) {
        out.reason += "; RealtimeKit: " + error;
        return false;
    }
    // Watched only once the broker has raised the thread; RestoreThisThread unwatches Broker
    // outcomes only.
    system_.WatchThisThread(true);
    out.way = RealtimeWay::Broker;
    out.priority = priority;
    // Drops the FIFO failure text gathered before the broker was asked.
    out.reason.clear();
    return true;
}

void RealtimePriority::RestoreThisThread(const RealtimeOutcome& outcome) {
    // Leaving a real-time policy for a normal one is always permitted.
    if (outcome.way != RealtimeWay::None) system_.SetThisThread(outcome.previous);
    if (outcome.way == RealtimeWay::Broker) system_.WatchThisThread(false);
}

void RealtimePriority::NewRun() {
    std::lock_guard lock(mutex_);
    loggedThisRun_.clear();
}

void RealtimePriority::Log(const RealtimeOutcome& outcome) {
    const std::string line = RealtimeLogLine(outcome);
    {
        std::lock_guard lock(mutex_);
        // A line already logged this run is dropped, so threads with the same outcome log once;
        // the callback runs outside the lock.
        if (std::find(loggedThisRun_.begin(), loggedThisRun_.end(), line) != loggedThisRun_.end()) return;
        loggedThisRun_.push_back(line);
    }
    if (log_) log_(line);
}

}  // namespace bv
