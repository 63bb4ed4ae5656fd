#include "gui/platform/QtTimerService.h"

#include <QTimer>

#include <limits>

namespace bv::gui {

QtTimerService::QtTimerService(QObject* owner, std::function<void(int)> onTick)
    : owner_(owner), onTick_(std::move(onTick)) {}

QtTimerService::~QtTimerService() {
    for (auto& [id, timer] : timers_) timer->stop();
}

bool QtTimerService::SetTimer(int id, uint32_t periodMs) {
    // QTimer takes an int interval; a longer period cannot be served.
    if (periodMs > static_cast<uint32_t>(std::numeric_limits<int>::max())) return false;
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(owner_);
        // A coarse timer may fire up to 5 % late: far too sloppy for a flash schedule.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] {
            if (onTick_) onTick_(id);
        });
    }
    // start() on a running timer restarts it from now with the new period.
    timer->start(static_cast<int>(periodMs));
    return true;
}

void QtTimerService::KillTimer(int id) {
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

bool QtTimerService::IsSet(int id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

}  // namespace bv::gui
