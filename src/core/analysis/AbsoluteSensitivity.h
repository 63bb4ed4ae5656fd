#pragma once
// An absolute reading of a measurement's flashes, beside the relative maps: for every grid
// position the sensitivity S = −10·log10(strength seen / strongest strength the run could show),
// in dB. 0 dB means that only the strongest stimulus was seen; more is more sensitive. The maps
// of CDense are relative to a normalisation that follows a general loss of the whole field; S is
// not, so two measurements on the same screen can be compared on it.
//
// How each mode defines the strength (brightness × size) seen:
// - Dynamic flash mode: the ramp's strength (RampStrength) at the moment the flash became
//   visible, the answer time less the prompt reaction time (RampTimeSeen), as the evaluation
//   computes it; the strongest is the ramp's strength at its end. Graded: S varies per position.
// - Static flash mode: the strength the flash was shown with (its record's fbright · fsize); the
//   strongest is the largest strength among the run's grid flashes. Every position is shown at a
//   strength the settings fix, so S says only "seen / not seen" (and where the periphery setting
//   enlarges the flashes, by how much less than the strongest a seen position was shown).
// - Automatic mode (static flashes after the calibration): the strength shown, relative to the
//   largest flash the calibration could choose (crsmax at full brightness, times the periphery's
//   enlargement). The calibration's size carries one level for the whole field; each position
//   again says only "seen / not seen".
//
// A position never seen is censored: its S lies below S_min (0 dB) and has no number. With
// several scans a position's S is the mean of the values of the scans in which it was seen; it is
// censored only when no scan saw it.
//
// The evaluation must have run (the hits and, in dynamic mode, dpromptrt come from it).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/RawData.h"
#include "analysis/VisualAngle.h"
#include "params/Param.h"

namespace bv {

// The floor of the scale: the strongest stimulus. A censored position lies below it.
inline constexpr double kSensitivityFloorDb = 0.0;

enum class AbsoluteScale {
    kGraded,       // dynamic flash mode: S per position from the ramp
    kSeenNotSeen,  // static flash mode: per position only seen or not seen
    kCalibrated,   // automatic mode: one calibrated level, per position seen or not seen
};

// "graded", "seen_not_seen", "calibrated": the names the command-line tool prints.
const char* AbsoluteScaleName(AbsoluteScale scale);

struct PositionSensitivity {
    int32_t row = 0, column = 0;
    double px = 0, py = 0;  // the grid cell's centre, pixels of the run
    Degrees at;             // the same in degrees of visual angle
    // The cell around the position in degrees, half-way to its neighbours (x right, y up).
    double left = 0, right = 0, bottom = 0, top = 0;
    int32_t shown = 0;  // scans in which the position was shown
    int32_t seen = 0;   // of those, scans in which it was seen
    double db = 0;      // S, the mean over the scans that saw it; meaningless when censored
    bool Censored() const { return seen == 0; }
};

struct AbsoluteField {
    AbsoluteScale scale = AbsoluteScale::kGraded;
    // Whether S varies per position (dynamic mode) or says only "seen / not seen".
    bool Graded() const { return scale == AbsoluteScale::kGraded; }
    double strongest = 0;  // the strength of S = 0 dB (brightness × size)
    bool placed = false;   // the calibration gave degrees (at and the cell are set)
    std::vector<PositionSensitivity> positions;  // row by row, shown positions only
    // Over the positions seen: mean and sample SD of S (SD 0 with fewer than two).
    size_t seenPositions = 0;
    size_t censored = 0;
    double meanDb = 0;
    double sdDb = 0;
    bool Empty() const { return positions.empty(); }
};

// S of every grid position of `raw`, the evaluated record of a measurement, with `param` the
// parameter set stored with it (m_paramSaved: the mode, the ramp's start, the calibration's
// range and the screen calibration for degrees). Empty when the record has no grid or no scale
// (a strongest strength that is not positive).
AbsoluteField AbsoluteSensitivity(const CRawdata& raw, const CParam& param);

}  // namespace bv
