#pragma once
// Every measurement checks its own geometry by the blind spot, which lies at nearly the same
// angle in every eye: about 15.5° temporal of the fixation point and 1.5° below the horizontal
// (Rohrschneider 2004, 104 normal eyes: 15.5° ± 1.1° horizontally, −1.5° ± 0.9° vertically).
// Found in the sensitivity map, it tells which eye was tested (temporal side: the right eye's
// blind spot lies right of the fixation point) and whether the head distance entered fits.

#include <array>
#include <string>
#include <vector>

#include "analysis/RawData.h"
#include "analysis/VisualAngle.h"

namespace bv {

class CDense;

inline constexpr double kBlindSpotEccentricity = 15.5;  // degrees, horizontal
inline constexpr double kBlindSpotElevation = -1.5;     // degrees, below the horizontal
// A centre further than this from the expected eccentricity says the calibration is off.
inline constexpr double kBlindSpotTolerance = 2.5;

// A map as the check needs it: sensitivities row by row and the corner grid in the run's screen
// pixels ((rows + 1) × (columns + 1) points).
struct MapGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<float> sensitivity;
    std::vector<std::array<double, 2>> corners;

    static MapGrid Of(const CDense& dense);
};

struct BlindSpotCheck {
    bool found = false;
    Degrees centre;              // in the calibration of the measurement
    bool rightEye = false;       // the blind spot lies right of fixation
    bool distanceFits = true;
    double suggestedDistance = 0;  // the head distance that puts it at the expected angle, in the unit of fdisthead
};

// Looks for the cluster of unseen cells nearest the expected place on either side. Not found
// (and nothing said) when the map is too coarse, has no unseen cluster there, or the cluster is
// part of a larger defect.
BlindSpotCheck FindBlindSpot(const MapGrid& map, const ScreenRect& screen, float fscreen, float fdisthead);

// The plain line the page shows when the distance does not fit; empty otherwise.
std::string BlindSpotNote(const BlindSpotCheck& check, float fdisthead);

}  // namespace bv
