#pragma once
// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus, Debian's rtkit) as the core's
// RealtimeBroker: it raises a thread of ours to real-time scheduling when the process may not
// do it itself. Blocking calls with a short timeout, safe from any thread.

#include "platform/RealtimePriority.h"

namespace bv::gui {

class QtRealtimeKit final : public RealtimeBroker {
public:
    bool QueryLimits(Limits& limits, std::string& error) override;
    bool MakeThreadRealtime(uint64_t kernelThreadId, int priority, std::string& error) override;
};

}  // namespace bv::gui
