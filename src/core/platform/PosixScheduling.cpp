#include "platform/PosixScheduling.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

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
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted) return true;
    // Soft and hard alike: a real-time thread of ours that spins this long without blocking is
    // a fault, and the kernel ends the process rather than the desktop freezing.
    limit.rlim_cur = wanted;
    limit.rlim_max = wanted;
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace bv
