#pragma once
// The focus ring the person keeps their eye on: a ring in the screen centre that shrinks and
// grows over a cycle of m frames, turns about its vertical axis (polar rotation) and runs
// through the focus pens from the focus colour to the depth colour, with four ticks from its
// edge inward that turn by π·d2pifac per half cycle.
//
// FocusRing holds the state of the animation and computes each frame's shapes; the engine
// draws them under the drawing lock, erasing the previous frame first.

#include <array>
#include <cstdint>

#include "platform/Canvas.h"
#include "testrun/Stimulus.h"

namespace bv {

// One frame of the ring: either an ellipse or, edge-on, a vertical line; and four ticks.
struct RingShape {
    bool edgeOn = false;  // the vertical line instead of the ellipse
    Rect ellipse{};       // bounding box, normalised (left ≤ right)
    Point lineFrom{}, lineTo{};
    std::array<Point, 4> tickFrom{}, tickTo{};
    bool operator==(const RingShape&) const = default;
};

// Rotation step in degrees for a cycle of m frames: n = max(1, trunc(4·m/180 + 0.5)),
// step = trunc(180·n/m + 0.5). m below 1 counts as 1.
int32_t RingRotationStep(int32_t m);
// With depth colouring the cycle is fitted to the rotation: k2 = trunc(m·step/180 + 0.5),
// m = trunc(180·k2/step + 0.5) (at least 1).
int32_t FittedRingCycle(int32_t m, int32_t step);

class FocusRing {
public:
    // Geometry set-up for a run on the drawing area centred on (cx, cy) of height h: shrink
    // counter 0 going up, angle 0, the cycle m (refitted with depth colouring). The shape of
    // the k = 0, angle 0 frame is kept as the one the first frame erases.
    // Returns the cycle m in use, which replaces mfsize.
    int32_t SetUp(const StimulusParams& params, int32_t cx, int32_t cy, int32_t h);

    // Advances to the next frame and returns its shape; `penIndex` receives the focus pen of
    // the frame (0 … ncrcol − 1).
    RingShape Advance(int32_t& penIndex);

    // The shape of the frame drawn last (or the initial one), which the next frame erases.
    const RingShape& previous() const { return previous_; }
    void SetPrevious(const RingShape& shape) { previous_ = shape; }

    int32_t cycle() const { return m_; }
    int32_t step() const { return step_; }
    int32_t angle() const { return angle_; }
    int32_t shrink() const { return k_; }
    int32_t direction() const { return dir_; }

    // The shape for the current state at `angle` with tick sine and cosine S and Cs.
    RingShape Shape(int32_t angle, double tickSin, double tickCos) const;

private:
    StimulusParams p_;
    int32_t cx_ = 0, cy_ = 0, h_ = 0;
    int32_t m_ = 1;
    int32_t step_ = 4;
    int32_t k_ = 0;
    int32_t dir_ = 1;
    int32_t angle_ = 0;
    float negPiD2pi_ = 0;  // −π·d2pifac
    RingShape previous_{};
};

// Draws a ring shape with `pen`, the ellipse with the hollow brush.
void DrawRingShape(Canvas& canvas, const RingShape& shape, const Pen& pen);

}  // namespace bv
