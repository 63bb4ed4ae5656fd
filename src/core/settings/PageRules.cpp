/*
 * Plain functions for the enable, choice and resolution rules of the settings pages, each computed
 * only from its arguments.
 */
#include "settings/PageRules.h"

#include <algorithm>
#include <cmath>

namespace bv {

ModeChecks ResolveModeChecks(ModeChecks before, ModeChecks clicked) {
    // Example: before {automatic off, dynamic on} and clicked {on, on} gives {true, false}; a
    // click that only clears a box returns clicked as it is.
    if (clicked.automatic && !before.automatic) return {true, false};
    if (clicked.dynamic && !before.dynamic) return {false, true};
    return clicked;
}

MeasurementEnables MeasurementPageEnables(ModeChecks modes) {
    return {modes.automatic, !modes.automatic, modes.dynamic};
}

GridEnables GridPageEnables(bool autogrid) { return {!autogrid, autogrid}; }

bool EnhancementFactorEnabled(int32_t enhancementChoice) { return enhancementChoice > 0; }

int IntegrationListSize(int32_t nflashy) { return std::clamp(nflashy, 0, 6); }

bool InterpolationWarningVisible(bool interpolation, int32_t integr) { return interpolation && integr == 0; }

float ResolutionFor(const ScreenRect& screen, float screenSize) {
    const double w = static_cast<double>(screen.right) - screen.left;
    const double h = static_cast<double>(screen.bottom) - screen.top;
    // Example: a 1920×1080 screen is about 2203 pixels on the diagonal; with a size of 24 that
    // gives about 91.8.
    const float size = screenSize > 1.0f ? screenSize : 1.0f;
    return static_cast<float>(std::sqrt(w * w + h * h) / size);
}

int ResponseMapChoice(int32_t irespjmode, int32_t idynmode) {
    // Any non-zero idynmode is the dynamic mode (a hand-edited 2 included).
    return idynmode != 0 && irespjmode <= 0 ? 0 : 1;
}

}  // namespace bv
