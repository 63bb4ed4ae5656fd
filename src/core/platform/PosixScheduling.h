#pragma once
// The Linux side of RealtimePriority: capabilities and limits from the kernel, the calling
// thread's policy through pthread_setschedparam.

#include "platform/RealtimePriority.h"

namespace bv {

class PosixSchedulingSystem final : public SchedulingSystem {
public:
    int OwnFifoLimit(std::string& why) override;
    ThreadScheduling CurrentOfThisThread() override;
    bool SetThisThreadFifo(int priority, std::string& error) override;
    void SetThisThread(const ThreadScheduling& scheduling) override;
    uint64_t ThisThreadKernelId() override;
    // Soft limit at half the hard one: SIGXCPU at the soft limit puts every watched thread back
    // to normal scheduling long before the hard limit's SIGKILL.
    bool LimitRealtimeRunTime(int64_t usec, std::string& error) override;
    void WatchThisThread(bool on) override;
};

// The threads SIGXCPU puts back to normal scheduling (kernel thread ids); for the tests.
bool IsWatchedRealtimeThread(uint64_t kernelThreadId);

// True when the effective capability set in /proc/self/status (line "CapEff:") holds
// CAP_SYS_NICE. Taken apart for the tests.
bool CapEffHasSysNice(const std::string& procStatus);

}  // namespace bv
