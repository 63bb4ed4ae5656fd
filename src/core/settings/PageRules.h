#pragma once
// The enabling rules of the settings pages, as plain functions so that they are tested without
// a window and every page applies them the same way.

#include <cstdint>

#include "analysis/RawData.h"

namespace bv {

// The two mode check boxes of the "Measurement" page: automatic mode and dynamic flash.
struct ModeChecks {
    bool automatic = false;
    bool dynamic = false;
    bool operator==(const ModeChecks&) const = default;
};

// After a click: the mode switched on last wins, so the two are never on together.
ModeChecks ResolveModeChecks(ModeChecks before, ModeChecks clicked);

struct MeasurementEnables {
    bool staticControls;   // separation times, flash-size search of the automatic mode
    bool averageInterval;  // average flash separation time interval
    bool dynamicControls;  // ramp sizes, times and brightness, prompt share
};
MeasurementEnables MeasurementPageEnables(ModeChecks modes);

// "Grid Structure": the grid's Y-dimension without Autogrid, the measuring time with it.
struct GridEnables {
    bool gridY;
    bool measuringTime;
};
GridEnables GridPageEnables(bool autogrid);

// "Flash Visibility": the enhancement factor unless "NO Enhancement" (0) is chosen.
bool EnhancementFactorEnabled(int32_t enhancementChoice);

// "Integration": the list holds "0" to n − 1 with n = min(grid Y-dimension, 6).
int IntegrationListSize(int32_t nflashy);
// The warning for interpolation without integration points.
bool InterpolationWarningVisible(bool interpolation, int32_t integr);

// "Screen Calibration": the screen diagonal in pixels per unit of the screen size; a size not
// above 1 counts as 1.
float ResolutionFor(const ScreenRect& screen, float screenSize);

// The response-map choice shown for a set: 0 ("Use RAMP Data Reaction Times") exactly when the
// dynamic mode is on and irespjmode is 0, else 1.
int ResponseMapChoice(int32_t irespjmode, int32_t idynmode);

}  // namespace bv
