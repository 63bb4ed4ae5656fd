#include "platform/PosixScheduling.h"

#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bv {

namespace {

constexpr int kCapSysNice = 23;  // linux/capability.h

std::string ReadProcSelfStatus() {
    std::ifstream in("/proc/self/status");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Kernel ids of the threads running real-time under RLIMIT_RTTIME; 0 is a free slot. Lock-free,
// because the signal handler reads them.
constexpr int kWatchSlots = 8;
std::atomic<pid_t> g_watched[kWatchSlots];

// SIGXCPU: a watched thread has run real-time for the soft limit without blocking. Every watched
// thread goes back to normal scheduling (the signal is sent to the process, not to the thread);
// the test goes on with ordinary timing instead of the kernel killing the process at the hard
// limit. Only async-signal-safe calls.
void PutBackWatchedThreads(int) {
    const int saved = errno;
    sched_param normal{};
    for (auto& slot : g_watched) {
        const pid_t tid = slot.exchange(0);
        if (tid > 0) ::sched_setscheduler(tid, SCHED_OTHER, &normal);
    }
    static const char kNote[] = "Real-time priority given up: a thread ran too long without pausing.\n";
    [[maybe_unused]] const ssize_t n = ::write(2, kNote, sizeof kNote - 1);
    errno = saved;
}

void InstallCpuLimitHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = PutBackWatchedThreads;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGXCPU, &action, nullptr);
    });
}

}  // namespace

bool IsWatchedRealtimeThread(uint64_t kernelThreadId) {
    for (const auto& slot : g_watched) {
        if (kernelThreadId != 0 && static_cast<uint64_t>(slot.load()) == kernelThreadId) return true;
    }
    return false;
}

void PosixSchedulingSystem::WatchThisThread(bool on) {
    const auto tid = static_cast<pid_t>(ThisThreadKernelId());
    for (auto& slot : g_watched) {
        pid_t expected = on ? 0 : tid;
        if (slot.compare_exchange_strong(expected, on ? tid : 0)) return;
    }
}

bool CapEffHasSysNice(const std::string& procStatus) {
    const std::string text = "\n" + procStatus;
    const std::string key = "\nCapEff:";
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    try {
        const unsigned long long caps = std::stoull(text.substr(at + key.size()), nullptr, 16);
        return ((caps >> kCapSysNice) & 1u) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

int PosixSchedulingSystem::OwnFifoLimit(std::string& why) {
    const int highest = sched_get_priority_max(SCHED_FIFO);
    if (highest < 1) {
        why = "the system has no SCHED_FIFO";
        return 0;
    }
    if (CapEffHasSysNice(ReadProcSelfStatus())) return highest;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) {
        why = std::string("RLIMIT_RTPRIO unreadable: ") + std::strerror(errno);
        return 0;
    }
    if (limit.rlim_cur == 0) {
        why = "no CAP_SYS_NICE and RLIMIT_RTPRIO is 0";
        return 0;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return highest;
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(highest)));
}

ThreadScheduling PosixSchedulingSystem::CurrentOfThisThread() {
    ThreadScheduling s;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &s.policy, &param) == 0) s.priority = param.sched_priority;
    return s;
}

bool PosixSchedulingSystem::SetThisThreadFifo(int priority, std::string& error) {
    sched_param param{};
    param.sched_priority = priority;
    const int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc != 0) error = std::strerror(rc);
    return rc == 0;
}

void PosixSchedulingSystem::SetThisThread(const ThreadScheduling& scheduling) {
    sched_param param{};
    param.sched_priority = scheduling.priority;
    pthread_setschedparam(pthread_self(), scheduling.policy, &param);
}

uint64_t PosixSchedulingSystem::ThisThreadKernelId() {
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

bool PosixSchedulingSystem::LimitRealtimeRunTime(int64_t usec, std::string& error) {
    if (usec <= 0) {
        error = "no limit offered";
        return false;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const auto wanted = static_cast<rlim_t>(usec);
    // A real-time thread of ours that runs this long without blocking is a fault; at half of it
    // SIGXCPU puts it back to normal scheduling, so the hard limit (the kernel's SIGKILL, which
    // would lose the test) is never reached and the desktop never freezes.
    InstallCpuLimitHandler();
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted) limit.rlim_max = wanted;
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max / 2, limit.rlim_cur);
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace bv
