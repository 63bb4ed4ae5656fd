#pragma once
// Screen pixels to degrees of visual angle from the fixation point (the centre of the screen
// rectangle), from the screen calibration: `fscreen` is the screen diagonal and `fdisthead` the
// eye's distance from the screen, in the same unit. x grows to the right and y upward, whatever
// the screen's pixel rows do; each axis is the angle of its own offset (atan(d / distance)).

#include "analysis/RawData.h"

namespace bv {

struct Degrees {
    double x = 0;
    double y = 0;
};

class VisualAngle {
public:
    VisualAngle(const ScreenRect& screen, float fscreen, float fdisthead);

    // False when the calibration or the screen gives no scale (all results are then 0).
    bool Valid() const { return valid_; }
    Degrees FromPixels(double px, double py) const;
    // The inverse, for angles within ±90°; {cx, cy} when not valid.
    void ToPixels(Degrees a, double& px, double& py) const;
    // Pixels per degree of the offset `a` along one axis at the angle given (the local scale).
    double PixelsPerDegreeAt(double degrees) const;
    // Pixels per unit of fscreen.
    double PixelsPerUnit() const { return ppu_; }

private:
    double cx_ = 0, cy_ = 0;
    double ppu_ = 0;
    double distance_ = 0;
    bool valid_ = false;
};

}  // namespace bv
