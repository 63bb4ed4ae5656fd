#pragma once
// The answering side of a test run: the person in front of the screen, or a model of one that
// the virtual-time driver asks. Times are seconds on the run's clock (the same clock the raw
// record counts from); positions are screen pixels of the run, rows growing downward, the
// fixation point at the centre of the screen rectangle.

#include <cstdint>
#include <optional>
#include <vector>

namespace bv {

struct ShownFlash {
    double onset = 0;       // when this flash (or this ramp step) appeared
    int32_t x = 0, y = 0;   // centre of the cross, screen pixels
    float size = 0;         // relative size, as the engine draws it
    float brightness = 0;   // relative brightness 0..1
    bool prompt = false;    // an instant prompt flash of the dynamic mode
};

class Observer {
public:
    virtual ~Observer() = default;

    // A static, prompt or calibration flash held for durationSec: the time of the key press it
    // causes, or nothing.
    virtual std::optional<double> OnFlash(const ShownFlash& flash, double durationSec) = 0;

    // Step `step` (0 = ignition) of a growing ramp flash; asked at every step until the observer
    // answers. The time of the press once the ramp has been seen, else nothing.
    virtual std::optional<double> OnRampStep(const ShownFlash& flashAtThisStep, int step) = 0;

    // Presses that no flash caused, in [from, to), in increasing order.
    virtual std::vector<double> SpontaneousPresses(double from, double to) = 0;

    // Whether the observer pauses the run (ENTER) at `now`, and for how many seconds.
    virtual std::optional<double> PauseAt(double now) = 0;
};

}  // namespace bv
