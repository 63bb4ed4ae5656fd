#pragma once
// The response-delay model: response time = c0 + s · d², d the pixel distance of a flash from a
// fitted centre, fitted by least squares over the hits on static and ramp flashes; and the eye
// fixation quality derived from centres fitted separately by the side of the previous hit.
//
// Everything is single precision, response times converted from the stored doubles first, so
// the fits give the same figures as the stored results of earlier versions. Positions are
// pixels relative to the screen centre of the run: X = ix − halfW, Y = iy − halfH with
// halfW = (right − left) / 2, halfH = (bottom − top) / 2 of the record's rcscreen.
//
// Records from interrupted runs and damaged files are read safely: only the first
// min(nflashes, flashes.size()) flash records and min(nresps, responses.size()) response records
// are looked at, and a slot outside those is no flash. A division by zero gives 0.

#include <array>
#include <cstdint>

#include "analysis/RawData.h"

namespace bv {

// Flash records of the record that hold flashes of this run.
int32_t UsedFlashCount(const CRawdata& raw);
// Response records of the record that hold responses of this run.
int32_t UsedResponseCount(const CRawdata& raw);
// A slot that names one of the used flash records (−1 and anything out of range do not).
bool IsUsedSlot(const CRawdata& raw, int64_t slot);

// a / b, or 0 where the quotient is not a finite number.
float SafeDiv(float a, float b);
double SafeDiv(double a, double b);

struct SlopeFit {
    float s = 1;    // slope, seconds per squared pixel
    float c0 = 0;   // delay at the centre, seconds
    int status = 1; // 0 fitted, 1 fallback
};

// Fits s and c0 for the centre (x0, y0), pixels relative to the screen centre. Response times
// are reduced by `toff` and floored at 0. Fewer than two fit points: s = 1, c0 = 0, status 1;
// all points at one distance: s = sqrt(ΣT/n) / (sqrt(Σd²/n) + 1e-10), c0 = 0, status 1.
SlopeFit FitSlope(const CRawdata& raw, float x0, float y0, float toff);

// The centre coordinate along `axis` (0 horizontal, 1 vertical) that minimises the model's
// squared error for the given s and c0, clamped to the screen. With fewer than two fit points
// it is the right (axis 0) or bottom (axis 1) edge offset.
float FitCentre(const CRawdata& raw, float s, float c0, int axis, float toff);

struct CubicRoots {
    int nreal = 0;                   // 1 or 3
    std::array<float, 3> re{};       // real parts; the first is the one callers use
    std::array<float, 3> im{};       // imaginary parts
};

// Roots of a·x³ + b·x² + cc·x + d by Cardano's formulas. With three real roots the first is
// the largest.
CubicRoots SolveCubic(float a, float b, float cc, float d);

// Mean squared residual of the model (s, c0) around (x0, y0) over the fit points; 0 without
// any point.
float FitResidual(const CRawdata& raw, float s, float c0, float x0, float y0);

// Sets ffixhor and ffixver, percent.
void FixationQuality(CRawdata& raw);

}  // namespace bv
