// The blind-spot check: the distance that puts a blind spot in place (both units), the flash
// places it reads (spherical correction included), and the search on hand-made fields.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/BlindSpot.h"
#include "compare/EyeRule.h"
#include "testrun/FlashGrid.h"

namespace bv {
namespace {

double Deg(double rad) { return rad * 180.0 / std::numbers::pi; }

TEST(BlindSpotGeometry, DistanceThatPutsTheBlindSpotInPlace) {
    // fdisthead · tan(found) / tan(15.5°), by hand: tan 15.5° = 0.277325, tan 12.5° = 0.221695,
    // tan 18.5° = 0.334595.
    struct Case {
        double found, set, expected;
    } cases[] = {
        {15.5, 20.0, 20.0},    // inch: in place
        {12.5, 20.0, 15.988},  // inch: the head was closer
        {18.5, 20.0, 24.130},  // inch: farther
        {12.5, 50.8, 40.609},  // the same in cm
        {18.5, 50.8, 61.290},
    };
    for (const Case& c : cases) EXPECT_NEAR(DistanceForEccentricity(c.found, c.set), c.expected, 0.005) << c.found;
}

// A record of one scan whose flashes are all seen except `missed`.
CRawdata Record(const std::vector<std::array<int32_t, 2>>& pixels, size_t missed) {
    CRawdata r;
    r.rcscreen = {0, 0, 1920, 1080};
    r.nflashes = static_cast<int32_t>(pixels.size());
    for (size_t k = 0; k < pixels.size(); ++k) {
        FlashRecord f;
        f.ix = pixels[k][0];
        f.iy = pixels[k][1];
        f.fbright = 0.5f;
        f.fsize = 0.02f;
        f.fdurms = 1200;
        f.ihit = k == missed ? 0 : 1;
        r.flashes.push_back(f);
        r.gridslot.push_back(static_cast<int32_t>(k));
    }
    return r;
}

TEST(BlindSpotGeometry, SamplesAreTheRecordedPlacesInDegrees) {
    // 1920 × 1080 on a 20" screen: 2202.9 px / 20 = 110.145 px per inch; at 20" a flash 610.9 px
    // right of the centre lies at atan(610.9 / 110.145 / 20) = 15.50°.
    const CRawdata r = Record({{960 + 611, 540 + 81}, {960, 540}}, 0);
    const auto s = BlindSpotSamples(r, 20.0f, 20.0f);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].at.x, 15.50, 0.01);
    EXPECT_NEAR(s[0].at.y, Deg(std::atan(-81 / 110.145 / 20)), 0.01);
    EXPECT_FALSE(s[0].seen);
    EXPECT_TRUE(s[1].seen);
    EXPECT_NEAR(s[1].strength, 0.01, 1e-6);
    // The same screen in cm (50.8 cm, head at 50.8 cm): the same angles.
    EXPECT_NEAR(BlindSpotSamples(r, 50.8f, 50.8f)[0].at.x, 15.50, 0.01);
    // No calibration, no samples.
    EXPECT_TRUE(BlindSpotSamples(r, 0.0f, 20.0f).empty());
}

TEST(BlindSpotGeometry, SphericalCorrectionReadsTheArrangedPlace) {
    // Under spherical correction a flash is drawn at tan(t)/t · shrink times its cell offset; the
    // check reads where it was drawn, so its angle is atan(drawn offset / (ppu · distance)).
    const auto layout = ComputeLayout(1920, 1080, 12, 7, 0.02f, 1.0f);
    ASSERT_TRUE(layout);
    std::vector<FlashPosition> pos = BuildCells(*layout, 1);
    for (FlashPosition& p : pos) {
        p.x = p.randX = p.cellX;
        p.y = p.randY = p.cellY;
    }
    const auto arranged = ArrangePositions(pos, layout->perScan(), *layout, kSphericalCorrection, 20.0f, 20.0f);
    ASSERT_TRUE(arranged);
    std::vector<std::array<int32_t, 2>> pixels;
    for (const FlashPosition& p : pos) pixels.push_back({p.x, p.y});
    const CRawdata r = Record(pixels, 0);
    const auto s = BlindSpotSamples(r, 20.0f, 20.0f);
    ASSERT_EQ(s.size(), pos.size());
    const double ppd = std::hypot(1920.0, 1080.0) / 20.0 * 20.0;  // pixels per unit of distance × distance
    for (size_t k = 0; k < pos.size(); ++k) {
        EXPECT_NEAR(s[k].at.x, Deg(std::atan((pos[k].x - 960.0) / ppd)), 1e-6);
        // Cells off the axis move outward: the drawn place, not the cell's.
        if (std::abs(pos[k].cellX - 960) > 300) {
            EXPECT_NE(pos[k].x, pos[k].cellX);
        }
    }
}

// A field sampled every `step` degrees with a threshold rising with eccentricity and an absolute
// blind spot (5.5° × 7.5°) at `centre`, unless `withDip` is false.
std::vector<BlindSpotSample> Field(Degrees centre, double step = 1.0, bool withDip = true) {
    std::vector<BlindSpotSample> out;
    for (double y = -12; y <= 12; y += step) {
        for (double x = -24; x <= 24; x += step) {
            BlindSpotSample s;
            s.at = {x, y};
            const double u = (x - centre.x) / 2.75, v = (y - centre.y) / 3.75;
            s.seen = !withDip || u * u + v * v > 1;
            s.strength = 0.01 * std::pow(10.0, 0.025 * std::hypot(x, y));
            out.push_back(s);
        }
    }
    return out;
}

TEST(BlindSpotSearch, FindsTheSideThePlaceAndTheDistance) {
    struct Case {
        Degrees centre;
        bool right, fits;
    } cases[] = {
        {{15.5, -1.5}, true, true},
        {{-15.5, -1.5}, false, true},
        {{12.0, -1.0}, true, false},   // head closer than set
        {{-19.0, -2.0}, false, false}, // farther
        {{17.5, 0.0}, true, true},     // 2° off: still fits
    };
    for (const Case& c : cases) {
        const BlindSpotCheck b = FindBlindSpot(Field(c.centre), 20.0f);
        ASSERT_TRUE(b.found) << c.centre.x;
        EXPECT_EQ(b.rightEye, c.right) << c.centre.x;
        EXPECT_NEAR(b.centre.x, c.centre.x, 0.3);
        EXPECT_NEAR(b.centre.y, c.centre.y, 0.3);
        EXPECT_EQ(b.distanceFits, c.fits) << c.centre.x;
        EXPECT_NEAR(b.suggestedDistance, DistanceForEccentricity(std::fabs(b.centre.x), 20.0), 1e-9);
        EXPECT_EQ(BlindSpotNote(b, 20.0f).empty(), c.fits);
    }
    // A flash seen late (four times the strength of its neighbours) is a dip as much as a miss.
    std::vector<BlindSpotSample> late = Field({15.5, -1.5}, 1.0, false);
    for (BlindSpotSample& s : late) {
        if (std::hypot(s.at.x - 13.0, s.at.y + 1.0) < 1.5) s.strength *= 4;
    }
    const BlindSpotCheck b = FindBlindSpot(late, 20.0f);
    ASSERT_TRUE(b.found);
    EXPECT_NEAR(b.centre.x, 13.0, 0.3);
}

TEST(BlindSpotSearch, SaysNothingWithoutABlindSpotWhereItBelongs) {
    EXPECT_FALSE(FindBlindSpot(Field({15.5, -1.5}, 1.0, false), 20.0f).found);  // both eyes open
    EXPECT_FALSE(FindBlindSpot(Field({5.0, 0.0}), 20.0f).found);                 // a defect near fixation
    EXPECT_FALSE(FindBlindSpot(Field({15.5, -1.5}), 0.0f).found);                // no calibration
    // Too few seen flashes for a trend of threshold with eccentricity.
    std::vector<BlindSpotSample> few = Field({15.5, -1.5}, 12.0);
    few.resize(5);
    EXPECT_FALSE(FindBlindSpot(few, 20.0f).found);
}

TEST(BlindSpotSearch, TheNoteSaysWhereAndWhichDistanceFits) {
    BlindSpotCheck b;
    b.found = true;
    b.centre = {12.4, -1.0};
    b.distanceFits = false;
    b.suggestedDistance = 39.6;
    EXPECT_EQ(BlindSpotNote(b, 50.0f),
              "Blind spot found at 12.4\u00B0 (expected about 15.5\u00B0): the head was probably closer than the 50 "
              "set; about 39.6 would fit.");
}

TEST(EyeRuleTest, TheBlindSpotNamesTheEyeWhenNobodyElseDoes) {
    const std::vector<std::string> names{"a.vft", "b.vft"};
    const std::vector<std::optional<TestedEye>> found{TestedEye::kLeft, TestedEye::kRight};
    // The comment wins over the blind spot; a file without a word goes by its blind spot.
    EyeDecision d = DecideEye(std::nullopt, names, {"OS", ""}, found);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("b.vft (by its blind spot)"), std::string::npos);
    d = DecideEye(std::nullopt, names, {"", "left"}, found);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.eye, TestedEye::kLeft);
    EXPECT_TRUE(d.warnings.empty());
    // --eye decides for files whose comment says nothing, whatever the blind spot shows.
    d = DecideEye(TestedEye::kRight, names, {"", ""}, found);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.eye, TestedEye::kRight);
    // Nothing found and no word: a warning, as before.
    d = DecideEye(std::nullopt, names, {"", ""}, {std::nullopt, TestedEye::kRight});
    EXPECT_TRUE(d.ok);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].find("a.vft"), std::string::npos);
}

}  // namespace
}  // namespace bv
