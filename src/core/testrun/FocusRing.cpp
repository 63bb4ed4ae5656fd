/*
 * Animates the focus ring. SetUp fixes the centre, the height and the cycle m and must come first.
 * Each Advance moves the shrink counter k from 0 up to m and back, turns the angle by step, picks
 * the frame's pen from the angle and the tick angle from k, then builds the frame through Shape.
 * DrawRingShape draws the result, and previous_ holds the shape the next frame erases.
 */
#include "testrun/FocusRing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bv {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Negative degrees-to-radians factor; Shape multiplies irotflg·angle by it before taking the
// cosine.
const float kNegDegToRad = static_cast<float>(-kPi / 180.0);

// trunc(v + 0.5), kept inside a range where coordinates stay meaningful; a value that is no
// number (a focdiv of 0, say) gives 0 rather than an undefined conversion.
int32_t Round(double v) {
    const double r = std::trunc(v + 0.5);
    if (std::isnan(r)) return 0;
    return static_cast<int32_t>(std::clamp(r, -1.0e8, 1.0e8));
}

}  // namespace

int32_t RingRotationStep(int32_t m) {
    const double cycle = std::max(m, 1);
    // m = 100 gives n = trunc(2.22 + 0.5) = 2 and step = trunc(3.6 + 0.5) = 4; m = 30 gives n = 1
    // and step = 6.
    const int32_t n = std::max(1, static_cast<int32_t>(4.0 * cycle / 180.0 + 0.5));
    return static_cast<int32_t>(180.0 * n / cycle + 0.5);
}

int32_t FittedRingCycle(int32_t m, int32_t step) {
    if (step <= 0) return std::max(m, 1);
    // m = 100 and step = 4 give k2 = trunc(2.22 + 0.5) = 2 and a fitted m = trunc(90 + 0.5) = 90,
    // so 90 frames of 4° make exactly one turn.
    const int32_t k2 = static_cast<int32_t>(static_cast<double>(std::max(m, 1)) * step / 180.0 + 0.5);
    return std::max(1, static_cast<int32_t>(180.0 * k2 / step + 0.5));
}

int32_t FocusRing::SetUp(const StimulusParams& params, int32_t cx, int32_t cy, int32_t h) {
    p_ = params;
    cx_ = cx;
    cy_ = cy;
    h_ = h;
    k_ = 0;
    dir_ = 1;
    angle_ = 0;
    // m at least 1 keeps the divisions by m_ in Shape and Advance defined.
    m_ = std::max(params.mfsize, 1);
    step_ = RingRotationStep(m_);
    // With depth colouring the colour cycle (one turn) and the shrink cycle must stay in step.
    if (params.icynflg != 0) m_ = FittedRingCycle(m_, step_);
    negPiD2pi_ = static_cast<float>(-kPi * params.d2pifac);
    // The k = 0, angle 0 frame with ticks at sin 0, cos 1.
    previous_ = Shape(0, 0.0, 1.0);
    return m_;
}

RingShape FocusRing::Shape(int32_t angle, double tickSin, double tickCos) const {
    const int32_t s = p_.idirshrk != 0 ? 1 : 0;
    // Without idirshrk, s = 0 and the radius stays 0.5·focsz·h: focsz 0.1 on h = 600 gives r = 30.
    const float f = p_.focsz * (static_cast<float>(m_) - static_cast<float>(s * k_) / p_.focdiv);
    const float r = static_cast<float>(0.5 * f * h_ / m_);
    const int32_t ri = Round(r);
    const float q = static_cast<float>(std::cos(static_cast<double>(static_cast<float>(p_.irotflg * angle) * kNegDegToRad)));
    const float rx = q * r;
    const int32_t rxi = Round(rx);
    const float t = p_.fticksz * r;
    const float tx = q * t;

    RingShape shape;
    // Within 2° of 90° and 270° the ellipse would be only a few pixels wide, so a vertical line
    // stands in for it.
    shape.edgeOn = p_.irotflg != 0 && ((angle >= 88 && angle <= 92) || (angle >= 268 && angle <= 272));
    shape.lineFrom = Point{cx_, cy_ - ri};
    shape.lineTo = Point{cx_, cy_ + ri};
    // Past 90° the cosine is negative and the box comes out mirrored; it bounds the same ring.
    shape.ellipse = Rect{std::min(cx_ - rxi, cx_ + rxi), cy_ - ri, std::max(cx_ - rxi, cx_ + rxi), cy_ + ri};

    const Point a1{Round(rx * tickSin), Round(r * tickCos)};
    const Point a2{Round((rx - tx) * tickSin), Round((r - t) * tickCos)};
    const Point b1{Round(rx * tickCos), -Round(r * tickSin)};
    const Point b2{Round((rx - tx) * tickCos), -Round((r - t) * tickSin)};
    shape.tickFrom[0] = Point{cx_ - a1.x, cy_ - a1.y};
    shape.tickTo[0] = Point{cx_ - a2.x, cy_ - a2.y};
    shape.tickFrom[1] = Point{cx_ + a1.x, cy_ + a1.y};
    shape.tickTo[1] = Point{cx_ + a2.x, cy_ + a2.y};
    shape.tickFrom[2] = Point{cx_ - b1.x, cy_ - b1.y};
    shape.tickTo[2] = Point{cx_ - b2.x, cy_ - b2.y};
    shape.tickFrom[3] = Point{cx_ + b1.x, cy_ + b1.y};
    shape.tickTo[3] = Point{cx_ + b2.x, cy_ + b2.y};
    return shape;
}

RingShape FocusRing::Advance(int32_t& penIndex) {
    k_ += dir_;
    // k runs 1 … m and back to 0, turning at both ends; a half cycle is m frames.
    if (k_ >= m_) dir_ = -dir_;
    if (k_ <= 0) dir_ = -dir_;
    angle_ = (angle_ + step_) % 360;

    const int32_t n = std::max(p_.ncrcol, 1);
    const int32_t half = p_.icynflg * angle_ / 2;
    // Depth-colour flags other than 0 and 1 would index past the pen table.
    penIndex = std::clamp((90 - std::abs(half - 90)) * (n - 1) / 90, 0, n - 1);

    const double phi = (static_cast<double>(k_ * dir_) / m_) * static_cast<double>(negPiD2pi_);
    return Shape(angle_, std::sin(phi), std::cos(phi));
}

void DrawRingShape(Canvas& canvas, const RingShape& shape, const Pen& pen) {
    canvas.SelectPen(pen);
    if (shape.edgeOn) {
        canvas.MoveTo(shape.lineFrom);
        canvas.LineTo(shape.lineTo);
    } else {
        canvas.SelectBrush(Brush::Hollow());
        canvas.Ellipse(shape.ellipse);
    }
    for (size_t i = 0; i < shape.tickFrom.size(); ++i) {
        canvas.MoveTo(shape.tickFrom[i]);
        canvas.LineTo(shape.tickTo[i]);
    }
}

}  // namespace bv
