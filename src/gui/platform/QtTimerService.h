#pragma once
// The stimulus window's timers 2 (main) and 3 (ramp) as precise QTimers on the GUI thread.
// A tick that falls due while the GUI thread is held by a flash is delivered once, when the
// thread is free again, as a window timer's tick is never queued twice.

#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include "platform/Clock.h"

class QTimer;

namespace bv::gui {

class QtTimerService final : public TimerService {
public:
    // `owner` parents the timers (they die with it); `onTick` receives the id of each tick.
    QtTimerService(QObject* owner, std::function<void(int)> onTick);
    ~QtTimerService() override;

    bool SetTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override;
    bool IsSet(int id) const;

private:
    QObject* owner_;
    std::function<void(int)> onTick_;
    std::map<int, QTimer*> timers_;
};

}  // namespace bv::gui
