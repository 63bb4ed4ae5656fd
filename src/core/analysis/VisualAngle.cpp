/*
 * Converts between screen pixels and degrees of visual angle about the screen centre with a
 * flat-screen projection. The constructor derives pixels per calibration unit from the pixel
 * diagonal over fscreen. Each method combines that scale with the head distance, and falls back to
 * zeros or the centre when the scale is not valid.
 */
#include "analysis/VisualAngle.h"

#include <cmath>
#include <numbers>

namespace bv {

VisualAngle::VisualAngle(const ScreenRect& s, float fscreen, float fdisthead) {
    const double w = static_cast<double>(s.right) - s.left;
    const double h = static_cast<double>(s.bottom) - s.top;
    cx_ = (static_cast<double>(s.left) + s.right) / 2.0;
    cy_ = (static_cast<double>(s.top) + s.bottom) / 2.0;
    const double diagonal = std::sqrt(w * w + h * h);
    // Any non-positive calibration value or a degenerate rectangle leaves valid_ false and the
    // scale 0. A 1920×1080 screen has a diagonal of about 2203 px; with fscreen 24 that gives
    // about 91.8 px per unit.
    if (fscreen > 0 && fdisthead > 0 && diagonal > 0 && std::isfinite(diagonal)) {
        ppu_ = diagonal / fscreen;
        distance_ = fdisthead;
        valid_ = std::isfinite(ppu_) && std::isfinite(distance_);
    }
}

Degrees VisualAngle::FromPixels(double px, double py) const {
    if (!valid_) return {};
    const double toDeg = 180.0 / std::numbers::pi;
    const double dx = (px - cx_) / ppu_;
    // The offset is converted to calibration units before atan, so that it matches the unit of
    // distance_.
    const double dy = (cy_ - py) / ppu_;  // pixel rows grow downward, y upward
    return {std::atan(dx / distance_) * toDeg, std::atan(dy / distance_) * toDeg};
}

void VisualAngle::ToPixels(Degrees a, double& px, double& py) const {
    px = cx_;
    py = cy_;
    if (!valid_) return;
    const double toRad = std::numbers::pi / 180.0;
    px = cx_ + std::tan(a.x * toRad) * distance_ * ppu_;
    py = cy_ - std::tan(a.y * toRad) * distance_ * ppu_;
}

double VisualAngle::PixelsPerDegreeAt(double degrees) const {
    if (!valid_) return 0;
    // At 0° with distance 60 and 91.8 px per unit, this gives 60·91.8·π/180 ≈ 96.1 px per degree,
    // and more further out.
    const double t = degrees * std::numbers::pi / 180.0;
    // d/dθ of D·tan θ, per degree.
    return distance_ * ppu_ / (std::cos(t) * std::cos(t)) * std::numbers::pi / 180.0;
}

}  // namespace bv
