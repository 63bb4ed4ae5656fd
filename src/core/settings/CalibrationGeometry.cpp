/*
 * Geometry for the screen calibration: unit conversion, a guess of the unit a screen size was
 * entered in, a plausibility check of a reported panel size, a diagonal from a card's pixel width,
 * and the viewing distance from blind-spot positions. EstimateDistance ties the last together,
 * reducing repeated sweep midpoints to a trimmed mean and turning it and its standard error into
 * distances.
 */
#include "settings/CalibrationGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/BlindSpot.h"

namespace bv {

double MmToUnit(double mm, LengthUnit unit) { return unit == LengthUnit::kInch ? mm / kMmPerInch : mm / 10.0; }

LengthUnit GuessUnit(double fscreen, std::optional<double> screenDiagonalMm) {
    if (!screenDiagonalMm || !(*screenDiagonalMm > 0) || !(fscreen > 0)) return LengthUnit::kInch;
    // Compares ratios on a log scale, so twice too large weighs as much as half too small; a tie
    // goes to inch.
    const double asInch = std::fabs(std::log(fscreen * kMmPerInch / *screenDiagonalMm));
    const double asCm = std::fabs(std::log(fscreen * 10.0 / *screenDiagonalMm));
    return asCm < asInch ? LengthUnit::kCm : LengthUnit::kInch;
}

std::optional<double> PlausibleDiagonalMm(double widthMm, double heightMm, int pixelsWide, int pixelsHigh) {
    if (!(widthMm > 0) || !(heightMm > 0) || pixelsWide <= 0 || pixelsHigh <= 0) return std::nullopt;
    const double diagonal = std::hypot(widthMm, heightMm);
    // Rejects diagonals outside 250..2500 mm and panels whose mm aspect differs from the pixel
    // aspect by over 10 %: 520×290 mm at 1920×1080 gives shape ≈ 1.009 and passes.
    if (!(diagonal >= 250.0 && diagonal <= 2500.0)) return std::nullopt;
    const double shape = (widthMm / heightMm) / (static_cast<double>(pixelsWide) / pixelsHigh);
    if (std::fabs(shape - 1.0) > 0.10) return std::nullopt;
    return diagonal;
}

double DiagonalFromCardMm(double cardPixels, int pixelsWide, int pixelsHigh) {
    if (!(cardPixels > 0)) return 0;
    // The card's pixel span scales the screen's pixel diagonal into mm; 0 means no usable card
    // width.
    return std::hypot(static_cast<double>(pixelsWide), static_cast<double>(pixelsHigh)) * kCardWidthMm / cardPixels;
}

// Relative to b; written as a negated ≤ so that a NaN counts as differing.
bool DiffersByMoreThan5Percent(double a, double b) { return !(std::fabs(a - b) <= 0.05 * std::fabs(b)); }

double DistanceFromBlindSpot(double offsetPixels, double pixelsPerUnit) {
    if (!(pixelsPerUnit > 0)) return 0;
    // The distance is |offset| / tan(eccentricity), in the unit pixelsPerUnit counts; 0 for a
    // non-positive or NaN scale.
    return std::fabs(offsetPixels) / pixelsPerUnit / std::tan(kBlindSpotEccentricity * std::numbers::pi / 180.0);
}

SweepEstimate EstimateDistance(const std::vector<double>& midpoints, double pixelsPerUnit) {
    SweepEstimate e;
    if (midpoints.empty() || !(pixelsPerUnit > 0)) return e;
    std::vector<double> sorted;
    // Signs are dropped, so midpoints on either side pool together.
    for (double m : midpoints) sorted.push_back(std::fabs(m));
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::vector<double> kept;
    for (double m : sorted) {
        // Keeps midpoints within 15 % of the median: with 98, 100, 104, 130 the median is 102 and
        // only 130 is dropped.
        if (std::fabs(m - median) <= 0.15 * median) kept.push_back(m);
    }
    e.kept = static_cast<int>(kept.size());
    e.dropped = static_cast<int>(n - kept.size());
    // Fewer than three survivors leave ok false, with kept and dropped still filled.
    if (kept.size() < 3) return e;
    double sum = 0;
    for (double m : kept) sum += m;
    const double mean = sum / static_cast<double>(kept.size());
    double ss = 0;
    for (double m : kept) ss += (m - mean) * (m - mean);
    const double sd = std::sqrt(ss / static_cast<double>(kept.size() - 1));
    e.ok = true;
    e.offsetPixels = mean;
    e.distance = DistanceFromBlindSpot(mean, pixelsPerUnit);
    // The uncertainty is the standard error of the mean, sample sd / √n, mapped through the same
    // tangent.
    e.uncertainty = DistanceFromBlindSpot(sd / std::sqrt(static_cast<double>(kept.size())), pixelsPerUnit);
    return e;
}

}  // namespace bv
