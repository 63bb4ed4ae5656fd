// The response-delay model (slope, centre and residual fits, the cubic) and the fixation
// quality derived from it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/DelayModel.h"
#include "analysis/RawData.h"

namespace bv {
namespace {

// A record on a 1000 × 800 screen (centre 500, 400) holding the given flashes.
struct Point {
    int x, y;      // relative to the screen centre
    bool hit;
    double rt;     // response time of a hit
    float durms;   // negative: prompt flash
};

CRawdata Record(const std::vector<Point>& points, int nrows = 6) {
    CRawdata raw;
    raw.rcscreen = {0, 0, 1000, 800};
    raw.nrows = nrows;
    raw.ncols = 8;
    for (const Point& p : points) {
        FlashRecord f;
        f.ix = 500 + p.x;
        f.iy = 400 + p.y;
        f.ihit = p.hit ? 1 : 0;
        f.drt = p.hit ? p.rt : 0.0;
        f.fdurms = p.durms;
        raw.flashes.push_back(f);
    }
    raw.nflashes = static_cast<int32_t>(raw.flashes.size());
    raw.nslots = raw.nflashes;
    return raw;
}

// Hits whose response time is c0 + s · squared distance from (cx, cy), on a grid over the
// screen, presented in a scrambled order.
std::vector<Point> Paraboloid(float c0, float s, int cx, int cy, int cols = 8, int rows = 6) {
    std::vector<Point> pts;
    const int n = cols * rows;
    for (int m = 0; m < n; ++m) {
        const int idx = (m * 17 + 5) % n;  // 17 is coprime to 48: every position once
        const int x = -437 + (idx % cols) * 125;
        const int y = -333 + (idx / cols) * 133;
        const double d2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
        pts.push_back({x, y, true, c0 + s * d2, 50.0f});
    }
    return pts;
}

TEST(DelayModelCubic, RootsOfTheDescribedCases) {
    struct Case {
        float a, b, c, d;
        int nreal;
        std::vector<float> re;  // expected real parts, in order
    };
    const Case cases[] = {
        {1, -6, 11, -6, 3, {3, 1, 2}},         // three distinct real roots, largest first
        {1, 0, 0, -8, 1, {2, -1, -1}},         // one real root
        {1, 0, -3, 3, 1, {-2.1038f}},          // both cube roots negative
        {1, -3, 3, -1, 3, {1, 1, 1}},          // (x − 1)³: p = q = 0
        {1, 0, -3, 2, 3, {-2, 1, 1}},          // (x − 1)²(x + 2): a double root
        {2, -12, 22, -12, 3, {3, 1, 2}},       // leading coefficient other than 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b << ", " << c.c << ", " << c.d);
        const CubicRoots r = SolveCubic(c.a, c.b, c.c, c.d);
        EXPECT_EQ(r.nreal, c.nreal);
        for (size_t k = 0; k < c.re.size(); ++k) EXPECT_NEAR(r.re[k], c.re[k], 1e-3f) << "root " << k;
    }
    // The complex pair of x³ − 8: −1 ± i·√3.
    const CubicRoots r = SolveCubic(1, 0, 0, -8);
    EXPECT_NEAR(r.im[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r.im[1], std::sqrt(3.0f), 1e-4f);
    EXPECT_NEAR(r.im[2], -std::sqrt(3.0f), 1e-4f);
}

TEST(DelayModelCubic, DegenerateLeadingCoefficientStaysFinite) {
    const CubicRoots r = SolveCubic(0, 1, 2, 3);
    for (float v : r.re) EXPECT_TRUE(std::isfinite(v));
}

TEST(DelayModelFit, SlopeAndDelayOfExactData) {
    const CRawdata raw = Record(Paraboloid(0.3f, 1e-6f, 0, 0));
    const SlopeFit fit = FitSlope(raw, 0, 0, 0);
    EXPECT_EQ(fit.status, 0);
    EXPECT_NEAR(fit.s, 1e-6f, 1e-8f);
    EXPECT_NEAR(fit.c0, 0.3f, 1e-3f);
    EXPECT_NEAR(FitResidual(raw, fit.s, fit.c0, 0, 0), 0.0f, 1e-6f);
}

TEST(DelayModelFit, OffsetReducesAndFloorsTheTimes) {
    const CRawdata raw = Record(Paraboloid(0.5f, 1e-6f, 0, 0));
    const SlopeFit reduced = FitSlope(raw, 0, 0, 0.2f);
    EXPECT_EQ(reduced.status, 0);
    EXPECT_NEAR(reduced.c0, 0.3f, 1e-3f);
    EXPECT_NEAR(reduced.s, 1e-6f, 1e-8f);
    // Every time below the offset: all T are 0, so slope and delay are 0.
    const SlopeFit floored = FitSlope(raw, 0, 0, 5.0f);
    EXPECT_EQ(floored.status, 0);
    EXPECT_EQ(floored.s, 0.0f);
    EXPECT_EQ(floored.c0, 0.0f);
}

TEST(DelayModelFit, FallbacksOfTheSlopeFit) {
    // Fewer than two fit points: misses, prompt hits and records past nflashes do not count.
    CRawdata few = Record({{10, 0, true, 0.4, 50},
                           {-100, 50, false, 0, 50},
                           {200, 20, true, 0.5, -50},
                           {300, 30, true, 0.6, 50}});
    few.nflashes = 3;
    const SlopeFit none = FitSlope(few, 0, 0, 0);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.s, 1.0f);
    EXPECT_EQ(none.c0, 0.0f);
    EXPECT_EQ(FitCentre(few, 1e-6f, 0.3f, 0, 0), 500.0f);  // right − halfW
    EXPECT_EQ(FitCentre(few, 1e-6f, 0.3f, 1, 0), 400.0f);  // bottom − halfH

    // All points at one distance (10 px): den = 0, s = sqrt(ΣT/n) / (sqrt(d²) + 1e-10).
    const CRawdata ring = Record(
        {{10, 0, true, 0.2, 50}, {-10, 0, true, 0.4, 50}, {0, 10, true, 0.6, 50}, {0, -10, true, 0.4, 50}});
    const SlopeFit fb = FitSlope(ring, 0, 0, 0);
    EXPECT_EQ(fb.status, 1);
    EXPECT_EQ(fb.c0, 0.0f);
    EXPECT_NEAR(fb.s, std::sqrt(0.4f) / 10.0f, 1e-6f);
}

TEST(DelayModelFit, CentreFoundAndClampedToTheScreen) {
    struct Case {
        int cx;
        float expected;
    };
    // Centres inside the screen are found; one beyond the right edge is held at the edge.
    for (const Case c : {Case{120, 120.0f}, Case{-200, -200.0f}, Case{0, 0.0f}, Case{3000, 500.0f}}) {
        SCOPED_TRACE(c.cx);
        const CRawdata raw = Record(Paraboloid(0.3f, 1e-6f, c.cx, 0));
        EXPECT_NEAR(FitCentre(raw, 1e-6f, 0.3f, 0, 0), c.expected, 1.0f);
    }
    const CRawdata below = Record(Paraboloid(0.3f, 1e-6f, 0, 150));
    EXPECT_NEAR(FitCentre(below, 1e-6f, 0.3f, 1, 0), 150.0f, 1.0f);
}

TEST(DelayModelFit, ZeroSlopeAndEmptyRecordsGiveFiniteResults) {
    const CRawdata raw = Record(Paraboloid(0.3f, 1e-6f, 0, 0));
    const float x = FitCentre(raw, 0.0f, 0.0f, 0, 0);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_GE(x, -500.0f);
    EXPECT_LE(x, 500.0f);
    const CRawdata empty = Record({});
    EXPECT_EQ(FitResidual(empty, 1.0f, 0.0f, 0, 0), 0.0f);
}

TEST(DelayModelFit, ResidualIsTheMeanSquaredDeviation) {
    // Two points at the centre's distance 0 and 10: model 0.3 and 0.3 + 100·1e-3 = 0.4.
    const CRawdata raw = Record({{0, 0, true, 0.5, 50}, {10, 0, true, 0.4, 50}});
    EXPECT_NEAR(FitResidual(raw, 1e-3f, 0.3f, 0, 0), (0.2f * 0.2f + 0.0f) / 2.0f, 1e-6f);
}

TEST(FixationQuality, SteadyFixationRatesNearFullTimesTheRowWeight) {
    struct Case {
        int nrows;
        float weight;
    };
    for (const Case c : {Case{2, 1.0f / 3.0f}, Case{3, 2.0f / 3.0f}, Case{4, 1.0f}, Case{12, 1.0f}}) {
        SCOPED_TRACE(c.nrows);
        CRawdata raw = Record(Paraboloid(0.3f, 1e-6f, 0, 0), c.nrows);
        FixationQuality(raw);
        EXPECT_GT(raw.ffixhor, 90.0f * c.weight);
        EXPECT_LE(raw.ffixhor, 100.0f * c.weight + 1e-3f);
        EXPECT_GT(raw.ffixver, 90.0f * c.weight);
        EXPECT_LE(raw.ffixver, 100.0f * c.weight + 1e-3f);
    }
}

TEST(FixationQuality, EyeFollowingTheFlashesRatesLower) {
    // The eye rests on the previous flash: times grow with the distance from it.
    std::vector<Point> pts = Paraboloid(0.3f, 1e-6f, 0, 0);
    for (size_t k = 1; k < pts.size(); ++k) {
        const double dx = pts[k].x - pts[k - 1].x;
        const double dy = pts[k].y - pts[k - 1].y;
        pts[k].rt = 0.3 + 1e-6 * (dx * dx + dy * dy);
    }
    CRawdata following = Record(pts);
    CRawdata steady = Record(Paraboloid(0.3f, 1e-6f, 0, 0));
    FixationQuality(following);
    FixationQuality(steady);
    EXPECT_LT(following.ffixhor, steady.ffixhor - 20.0f);
    EXPECT_LT(following.ffixver, steady.ffixver - 20.0f);
}

TEST(FixationQuality, SplitSetsWithTooFewPointsTakeTheScreenEdges) {
    // Slot 0 right of centre, slot 1 left: slot 1 goes to set A, slot 2 to set B, one point
    // each. Both take their edges, 1000 px apart on a 1000 px wide screen: no horizontal quality.
    CRawdata raw = Record({{100, -50, true, 0.40, 50}, {-200, 80, true, 0.45, 50}, {300, 120, true, 0.55, 50}});
    FixationQuality(raw);
    EXPECT_EQ(raw.ffixhor, 0.0f);
    EXPECT_TRUE(std::isfinite(raw.ffixver));
}

TEST(FixationQuality, NoFitPointsOrNoRowsRateZero) {
    CRawdata misses = Record({{100, 0, false, 0, 50}, {-100, 0, false, 0, 50}, {0, 100, false, 0, 50}});
    FixationQuality(misses);
    EXPECT_EQ(misses.ffixhor, 0.0f);
    EXPECT_EQ(misses.ffixver, 0.0f);

    CRawdata empty = Record({});
    FixationQuality(empty);
    EXPECT_EQ(empty.ffixhor, 0.0f);
    EXPECT_EQ(empty.ffixver, 0.0f);

    // Records of the oldest layout carry no row count: never a negative percentage.
    CRawdata oldLayout = Record(Paraboloid(0.3f, 1e-6f, 0, 0), 0);
    FixationQuality(oldLayout);
    EXPECT_EQ(oldLayout.ffixhor, 0.0f);
    EXPECT_EQ(oldLayout.ffixver, 0.0f);
}

TEST(FixationQuality, DamagedRecordsStayInsideTheirArraysAndFinite) {
    struct Case {
        const char* what;
        void (*damage)(CRawdata&);
    };
    const Case cases[] = {
        {"nflashes beyond the array", [](CRawdata& r) { r.nflashes = 100000; }},
        {"negative nflashes", [](CRawdata& r) { r.nflashes = -3; }},
        {"extreme screen", [](CRawdata& r) { r.rcscreen = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}; }},
        {"empty screen", [](CRawdata& r) { r.rcscreen = {0, 0, 0, 0}; }},
        {"extreme positions", [](CRawdata& r) { r.flashes[3].ix = INT32_MAX; r.flashes[4].iy = INT32_MIN; }},
        {"not-a-number time", [](CRawdata& r) { r.flashes[2].drt = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite time", [](CRawdata& r) { r.flashes[2].drt = std::numeric_limits<double>::infinity(); }},
        {"not-a-number duration", [](CRawdata& r) { r.flashes[1].fdurms = std::nanf(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRawdata raw = Record(Paraboloid(0.3f, 1e-6f, 0, 0));
        c.damage(raw);
        FixationQuality(raw);
        EXPECT_TRUE(std::isfinite(raw.ffixhor));
        EXPECT_TRUE(std::isfinite(raw.ffixver));
        EXPECT_LE(raw.ffixhor, 100.0f);
        EXPECT_LE(raw.ffixver, 100.0f);
    }
}

}  // namespace
}  // namespace bv
