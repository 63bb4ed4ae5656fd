#pragma once
// The display conditions at a run's start: the stimulus part from the run's own settings, and
// the warning a person gets before a test when the desktop may change the screen's brightness or
// colours under it.

#include <string>

#include "analysis/DisplayRecord.h"
#include "analysis/RawData.h"

namespace bv {

class CParam;

// The colour set, sizes and geometry the run draws with; `flashSize` is the static flash size
// in use (after an automatic calibration, the calibrated one).
StimulusConditions StimulusOf(const CParam& param, float flashSize, const ScreenRect& screen);

// The text of the question before a test when automatic brightness or night light is on: what
// is on, why it harms the measurement, how to switch it off. Empty when neither is on (unknown
// is not on: a system that does not say gets no warning).
std::string DisplayWarning(const DisplayConditions& d);

}  // namespace bv
