#include "analysis/DelayModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bv {

int32_t UsedFlashCount(const CRawdata& raw) {
    const auto n = static_cast<int64_t>(raw.flashes.size());
    return static_cast<int32_t>(std::clamp<int64_t>(raw.nflashes, 0, n));
}

int32_t UsedResponseCount(const CRawdata& raw) {
    const auto m = static_cast<int64_t>(raw.responses.size());
    return static_cast<int32_t>(std::clamp<int64_t>(raw.nresps, 0, m));
}

bool IsUsedSlot(const CRawdata& raw, int64_t slot) { return slot >= 0 && slot < UsedFlashCount(raw); }

float SafeDiv(float a, float b) {
    if (b == 0.0f) return 0.0f;
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

double SafeDiv(double a, double b) {
    if (b == 0.0) return 0.0;
    const double q = a / b;
    return std::isfinite(q) ? q : 0.0;
}

namespace {

// min and max that return b when a and b compare equal (and when a is NaN).
inline float MinB(float a, float b) { return a < b ? a : b; }
inline float MaxB(float a, float b) { return a > b ? a : b; }
inline float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Truncation toward zero, kept inside a range where pixel arithmetic cannot overflow.
int64_t TruncPixel(float v) {
    if (std::isnan(v)) return 0;
    constexpr float kLimit = 1e9f;
    return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

struct Screen {
    explicit Screen(const CRawdata& raw) {
        const ScreenRect& rc = raw.rcscreen;
        // 64-bit: the difference of two int32 edges of a damaged file can overflow 32 bits.
        halfW = (int64_t{rc.right} - rc.left) / 2;
        halfH = (int64_t{rc.bottom} - rc.top) / 2;
        xlo = static_cast<float>(rc.left - halfW);
        xhi = static_cast<float>(rc.right - halfW);
        ylo = static_cast<float>(rc.top - halfH);
        yhi = static_cast<float>(rc.bottom - halfH);
        dm = static_cast<float>(std::max(std::llabs(int64_t{rc.right} - rc.left),
                                         std::llabs(int64_t{rc.bottom} - rc.top)));
    }
    float X(const FlashRecord& f) const { return static_cast<float>(f.ix - halfW); }
    float Y(const FlashRecord& f) const { return static_cast<float>(f.iy - halfH); }

    int64_t halfW, halfH;
    float xlo, xhi, ylo, yhi;  // screen edges relative to the centre
    float dm;                  // the larger screen dimension
};

bool IsFitPoint(const FlashRecord& f) { return f.ihit > 0 && f.fdurms >= 0.0f; }

float PointTime(const FlashRecord& f, float toff) { return MaxB(static_cast<float>(f.drt) - toff, 0.0f); }

// Squared pixel distance. Integer coordinates, summed in double so that no coordinate of a
// damaged file can overflow; exact for every distance a screen can have.
float Dist2(const FlashRecord& f, int64_t px, int64_t py) {
    const double dx = static_cast<double>(f.ix - px);
    const double dy = static_cast<double>(f.iy - py);
    return static_cast<float>(dx * dx + dy * dy);
}

// The sums of one centre fit along one axis; u is the coordinate fitted, v the other one.
struct CentreSums {
    void Add(float u, float v, float t) {
        ++n;
        su += u;
        su2 += u * u;
        su3 += u * u * u;
        sv2 += v * v;
        suv2 += u * v * v;
        st += t;
        sut += u * t;
    }
    // The first root of the cubic d/dx0 Σ (T − c0 − s((u − x0)² + v²))² = 0. Needs n ≥ 2.
    float Root(float s, float c0) const {
        const auto fn = static_cast<float>(n);
        const float ns = fn * s;
        const float k2 = -3.0f * su / fn;
        const float k1 = SafeDiv(3.0f * s * su2 - st + s * sv2 + fn * c0, ns);
        const float k0 = SafeDiv(sut - s * su3 - s * suv2 - c0 * su, ns);
        return SolveCubic(1.0f, k2, k1, k0).re[0];
    }
    int n = 0;
    float su = 0, su2 = 0, su3 = 0, sv2 = 0, suv2 = 0, st = 0, sut = 0;
};

float Cbrt(float x) {
    const float r = std::pow(std::fabs(x), 1.0f / 3.0f);
    return x < 0.0f ? -r : r;
}

}  // namespace

CubicRoots SolveCubic(float a, float b, float cc, float d) {
    const float f = SafeDiv(b, a);
    const float g = SafeDiv(cc, a);
    const float e = SafeDiv(d, a);
    const float q = 2.0f * f * f * f / 27.0f - f * g / 3.0f + e;
    const float p = g - f * f / 3.0f;
    const float h = p / 3.0f;
    const float disc = (q / 2.0f) * (q / 2.0f) + h * h * h;

    CubicRoots r;
    if (disc > 0.0f) {
        const float w = std::sqrt(disc);
        const float u = Cbrt(-q / 2.0f + w);
        const float v = Cbrt(-q / 2.0f - w);
        r.nreal = 1;
        r.re = {u + v, -(u + v) / 2.0f, -(u + v) / 2.0f};
        const float im = std::sqrt(3.0f) * (u - v) / 2.0f;
        r.im = {0.0f, im, -im};
    } else if (disc < 0.0f) {
        // Rounding can push the cosine a hair past ±1, where acos has no value.
        const float c = std::clamp(-q / (2.0f * std::sqrt(-(h * h * h))), -1.0f, 1.0f);
        const float theta = std::acos(c);
        const float m = 2.0f * std::sqrt(-h);
        constexpr float kThird = 2.0f * 3.14159265f / 3.0f;
        r.nreal = 3;
        for (int k = 0; k < 3; ++k) r.re[k] = m * std::cos(theta / 3.0f + static_cast<float>(k) * kThird);
    } else {
        r.nreal = 3;
        if (p == 0.0f && q == 0.0f) {
            r.re = {0.0f, 0.0f, 0.0f};
        } else {
            r.re = {Cbrt(-4.0f * q), Cbrt(q / 2.0f), Cbrt(q / 2.0f)};
        }
    }
    for (float& x : r.re) x -= f / 3.0f;
    return r;
}

SlopeFit FitSlope(const CRawdata& raw, float x0, float y0, float toff) {
    const Screen sc(raw);
    const int64_t px = sc.halfW + TruncPixel(x0 + 0.5f);
    const int64_t py = sc.halfH + TruncPixel(y0 + 0.5f);
    int n = 0;
    float st = 0, sd2 = 0, sd22 = 0, std2 = 0;
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (!IsFitPoint(f)) continue;
        const float t = PointTime(f, toff);
        const float d2 = Dist2(f, px, py);
        ++n;
        st += t;
        sd2 += d2;
        sd22 += d2 * d2;
        std2 += t * d2;
    }
    SlopeFit fit;
    if (n < 2) return fit;
    const auto fn = static_cast<float>(n);
    const float den = fn * sd22 - sd2 * sd2;
    if (std::fabs(den) > 0.0f) {
        fit.s = SafeDiv(fn * std2 - sd2 * st, den);
        fit.c0 = SafeDiv(sd22 * st - sd2 * std2, den);
        fit.status = 0;
    } else {
        fit.s = Finite(std::sqrt(st / fn) / (std::sqrt(sd2 / fn) + 1e-10f));
        fit.c0 = 0.0f;
        fit.status = 1;
    }
    return fit;
}

float FitCentre(const CRawdata& raw, float s, float c0, int axis, float toff) {
    const Screen sc(raw);
    CentreSums sums;
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (!IsFitPoint(f)) continue;
        const float t = PointTime(f, toff);
        if (axis == 0) sums.Add(sc.X(f), sc.Y(f), t);
        else sums.Add(sc.Y(f), sc.X(f), t);
    }
    const float lo = axis == 0 ? sc.xlo : sc.ylo;
    const float hi = axis == 0 ? sc.xhi : sc.yhi;
    if (raw.nflashes <= 0 || sums.n <= 1) return hi;
    return MaxB(MinB(sums.Root(s, c0), hi), lo);
}

float FitResidual(const CRawdata& raw, float s, float c0, float x0, float y0) {
    const Screen sc(raw);
    const int64_t px = sc.halfW + TruncPixel(x0 + 0.5f);
    const int64_t py = sc.halfH + TruncPixel(y0 + 0.5f);
    int n = 0;
    float sw2 = 0;
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (!IsFitPoint(f)) continue;
        const float w = static_cast<float>(f.drt) - (c0 + s * Dist2(f, px, py));
        ++n;
        sw2 += w * w;
    }
    return SafeDiv(sw2, static_cast<float>(n));
}

void FixationQuality(CRawdata& raw) {
    const Screen sc(raw);

    // The centre by alternating slope and centre fits.
    SlopeFit fit = FitSlope(raw, 0.0f, 0.0f, 0.0f);
    float x0 = FitCentre(raw, fit.s, fit.c0, 0, 0.0f);
    float y0 = FitCentre(raw, fit.s, fit.c0, 1, 0.0f);
    fit = FitSlope(raw, x0, y0, 0.0f);
    x0 = FitCentre(raw, fit.s, fit.c0, 0, 0.0f);
    y0 = FitCentre(raw, fit.s, fit.c0, 1, 0.0f);
    fit = FitSlope(raw, x0, y0, 0.0f);
    const float s = fit.s;
    const float c0 = fit.c0;

    // How much worse the model fits half a screen half-width away: a sharp minimum means the
    // responses really do depend on the distance from the fitted centre.
    const float hw = 0.5f * static_cast<float>(sc.halfW);
    const float hh = 0.5f * static_cast<float>(sc.halfH);
    const float r0 = FitResidual(raw, s, c0, x0, y0);
    const float rxm = FitResidual(raw, s, c0, x0 - hw, y0);
    const float rxp = FitResidual(raw, s, c0, x0 + hw, y0);
    const float rym = FitResidual(raw, s, c0, x0, y0 - hh);
    const float ryp = FitResidual(raw, s, c0, x0, y0 + hh);

    // Few rows give a poor vertical sampling; old records without a row count (0) rate 0
    // instead of a negative percentage.
    const float w = std::max(static_cast<float>(std::min(raw.nrows - 1, 3)) / 3.0f, 0.0f);
    // Without a residual to compare with (no fit points, or a model that fits everywhere) the
    // data say nothing about where the eye was: the sharpness, and so the quality, is 0.
    auto sharpness = [&](float rm, float rp) {
        const float rmin = MinB(rm, rp);
        if (!(rmin > 0.0f)) return 0.0f;
        const float ratio = r0 / rmin;
        return std::isfinite(ratio) ? std::sqrt(MaxB(1.0f - ratio * ratio, 1e-10f)) * w : 0.0f;
    };
    const float qx = sharpness(rxm, rxp);
    const float qy = sharpness(rym, ryp);

    // Split fits: every hit is classed by the side on which the previous hit lay.
    const int32_t used = UsedFlashCount(raw);
    CentreSums hA, hB, vA, vB;
    float prevX = used > 0 ? sc.X(raw.flashes[0]) : 0.0f;
    float prevY = used > 0 ? sc.Y(raw.flashes[0]) : 0.0f;
    for (int32_t k = 1; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (!IsFitPoint(f)) continue;
        const float t = PointTime(f, 0.0f);
        const float x = sc.X(f);
        const float y = sc.Y(f);
        (prevX >= 0.0f ? hA : hB).Add(x, y, t);
        (prevY >= 0.0f ? vA : vB).Add(y, x, t);
        prevX = x;
        prevY = y;
    }
    auto centre = [&](const CentreSums& sums, float fallback, float lo, float hi) {
        const float r = sums.n < 2 ? fallback : sums.Root(s, c0);
        return SafeDiv(MaxB(MinB(r, hi), lo), sc.dm);
    };
    const float xA = centre(hA, sc.xhi, sc.xlo, sc.xhi);
    const float xB = centre(hB, sc.xlo, sc.xlo, sc.xhi);
    const float yA = centre(vA, sc.yhi, sc.ylo, sc.yhi);
    const float yB = centre(vB, sc.ylo, sc.ylo, sc.yhi);

    const float spreadX = MaxB(MaxB(std::fabs(xA - xB), std::fabs(xA)), std::fabs(xB));
    const float spreadY = MaxB(MaxB(std::fabs(yA - yB), std::fabs(yA)), std::fabs(yB));
    raw.ffixhor = Finite((1.0f - spreadX) * 100.0f * qx);
    raw.ffixver = Finite((1.0f - spreadY) * 100.0f * qy);
}

}  // namespace bv
