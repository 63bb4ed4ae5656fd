#pragma once
// The arithmetic of the calibration assistant: the screen diagonal from the display's reported
// size or from a bank card matched on the screen, and the head distance from blind-spot sweeps.
// Lengths on the screen are in millimetres; results in the unit of the calibration page.

#include <optional>
#include <vector>

namespace bv {

// ISO/IEC 7810 ID-1: every bank, loyalty and identity card.
inline constexpr double kCardWidthMm = 85.60;
inline constexpr double kCardHeightMm = 53.98;
inline constexpr double kMmPerInch = 25.4;

enum class LengthUnit { kInch, kCm };

double MmToUnit(double mm, LengthUnit unit);

// The unit the page's numbers are in: the screen size read as inch or as cm, whichever lies
// nearer (by ratio) to the diagonal of `screenMm`; inch without anything to compare.
LengthUnit GuessUnit(double fscreen, std::optional<double> screenDiagonalMm);

// The diagonal, in mm, of a display reporting `widthMm` × `heightMm` for `pixelsWide` ×
// `pixelsHigh`, when plausible: a diagonal of 250 to 2500 mm (about 10" to 100") and a shape
// within 10 % of the pixels' (square pixels). EDID often gives 0, the aspect box or nonsense.
std::optional<double> PlausibleDiagonalMm(double widthMm, double heightMm, int pixelsWide, int pixelsHigh);

// The diagonal in mm when the card's width covers `cardPixels` pixels.
double DiagonalFromCardMm(double cardPixels, int pixelsWide, int pixelsHigh);

// Whether two diagonals differ by more than 5 % of the second.
bool DiffersByMoreThan5Percent(double a, double b);

// The head distance, in the unit of `pixelsPerUnit`, at which a blind spot centred
// `offsetPixels` from the fixation mark lies at the population's 15.5°.
double DistanceFromBlindSpot(double offsetPixels, double pixelsPerUnit);

// The sweeps of one calibration: each the midpoint, in pixels from the fixation mark, of where the
// dot vanished and reappeared.
struct SweepEstimate {
    bool ok = false;
    double offsetPixels = 0;  // mean of the sweeps kept
    double distance = 0;      // in the unit of pixelsPerUnit
    double uncertainty = 0;   // standard error of the distance
    int kept = 0, dropped = 0;
};

// Drops sweeps more than 15 % from the median (a late press, a glance at the dot) and needs at
// least three kept.
SweepEstimate EstimateDistance(const std::vector<double>& midpointsPixels, double pixelsPerUnit);

}  // namespace bv
