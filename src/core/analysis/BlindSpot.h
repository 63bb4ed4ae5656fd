#pragma once
// Every measurement checks its own geometry by the blind spot, which lies at nearly the same
// angle in every eye: 15.5° ± 1.1° temporal of the fixation point and 1.5° ± 0.9° below the
// horizontal (mean ± SD in healthy eyes; Rohrschneider 2004, see docs/validity.md). Found in
// the flashes of a run, it tells which eye was tested (temporal side: the right eye's blind spot
// lies right of the fixation point) and whether the head distance entered fits.
//
// The maps smooth a blind spot of one or two grid positions away, so the check reads the flash
// of every grid position: its place and, when seen, the strength (brightness × size) it had
// when the answer came. A position is part of the blind spot when its flash was missed or needed
// at least twice the strength that the run's trend of strength with eccentricity predicts there
// (a dip relative to the rest of the field, not a fixed level).

#include <string>
#include <vector>

#include "analysis/RawData.h"
#include "analysis/VisualAngle.h"
#include "params/Param.h"

namespace bv {

inline constexpr double kBlindSpotEccentricity = 15.5;  // degrees, horizontal
inline constexpr double kBlindSpotElevation = -1.5;     // degrees, below the horizontal
// A centre further than this from the expected eccentricity says the calibration is off (the
// check over the grid's flashes, whose centre is only as good as the grid's spacing).
inline constexpr double kBlindSpotTolerance = 2.5;
// Spread of the blind spot's horizontal place between healthy eyes (SD, degrees).
inline constexpr double kBlindSpotSpreadX = 1.1;
// The located blind spot fits the set distance when it lies within this many standard
// uncertainties (population spread and the run's own) of the expected place: 95 %.
inline constexpr double kBlindSpotFitFactor = 1.96;

// The flash of one grid position.
struct BlindSpotSample {
    Degrees at;
    bool seen = false;
    double strength = 0;  // brightness × size at the answer; read only when seen
};

struct BlindSpotCheck {
    enum class Source { Grid, Mapped };
    bool found = false;
    // Mapped: located by the run's own flashes before the grid (catch trials); Grid: found in
    // the grid's flashes.
    Source source = Source::Grid;
    Degrees centre;                // in the calibration of the measurement
    bool rightEye = false;         // the blind spot lies right of fixation
    bool distanceFits = true;
    double suggestedDistance = 0;  // puts it at the expected angle, in the unit of fdisthead
    double tolerance = kBlindSpotTolerance;  // degrees the centre may lie from the expected place
    Degrees uncertainty;           // standard uncertainty of the centre (mapped only), degrees
};

// The last flash of every grid position of `raw`, in degrees of the calibration given.
std::vector<BlindSpotSample> BlindSpotSamples(const CRawdata& raw, float fscreen, float fdisthead);

// Looks for the deepest dip near the expected place on either side. Not found (and nothing
// said) with too few samples, when no dip lies there, or when the calibration gives no scale.
BlindSpotCheck FindBlindSpot(const std::vector<BlindSpotSample>& samples, float fdisthead);

// The blind spot the run located, in the calibration given; not found when it located none.
BlindSpotCheck MappedBlindSpot(const CRawdata& raw, float fscreen, float fdisthead);

// The check of a measurement, in the calibration it is shown with (`saved`: m_paramSaved): the
// located blind spot when the run has one, else the dip in the grid's flashes.
BlindSpotCheck CheckBlindSpot(const CRawdata& raw, const CParam& saved);

// The head distance at which a centre seen at `eccentricity` degrees (with `fdisthead` set) lies
// at the expected angle: the offset on the screen stays.
double DistanceForEccentricity(double eccentricity, double fdisthead);

// The plain line the page and the protocol show when the distance does not fit; empty otherwise.
std::string BlindSpotNote(const BlindSpotCheck& check, float fdisthead);

}  // namespace bv
