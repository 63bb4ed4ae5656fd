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
    bool LimitRealtimeRunTime(int64_t usec, std::string& error) override;
};

// True when the effective capability set in /proc/self/status (line "CapEff:") holds
// CAP_SYS_NICE. Taken apart for the tests.
bool CapEffHasSysNice(const std::string& procStatus);

}  // namespace bv
