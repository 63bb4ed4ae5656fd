// The calibration assistant's arithmetic against hand-computed cases, in inch and in cm.

#include <gtest/gtest.h>

#include "settings/CalibrationGeometry.h"

namespace bv {
namespace {

TEST(CalibrationGeometry, CardWidthGivesTheDiagonal) {
    // 1920 × 1080: 2202.907 px diagonal. A card 323.5 px wide: 85.60 / 323.5 mm per pixel,
    // 2202.907 · 85.60 / 323.5 = 582.90 mm = 22.95" = 58.29 cm.
    const double mm = DiagonalFromCardMm(323.5, 1920, 1080);
    EXPECT_NEAR(mm, 582.90, 0.01);
    EXPECT_NEAR(MmToUnit(mm, LengthUnit::kInch), 22.949, 0.001);
    EXPECT_NEAR(MmToUnit(mm, LengthUnit::kCm), 58.290, 0.001);
    EXPECT_EQ(DiagonalFromCardMm(0, 1920, 1080), 0);
}

TEST(CalibrationGeometry, ReportedSizeOnlyWhenPlausible) {
    struct Case {
        double w, h;
        int pw, ph;
        double expected;  // 0: refused
    } cases[] = {
        {509, 286, 1920, 1080, 583.84},  // a 23" display
        {0, 0, 1920, 1080, 0},           // no EDID
        {160, 90, 1920, 1080, 0},        // the aspect box some displays report (7")
        {1600, 900, 3840, 2160, 1835.7}, // a television, 72"
        {3000, 1700, 1920, 1080, 0},     // beyond 100"
        {509, 400, 1920, 1080, 0},       // a shape that is not the pixels'
    };
    for (const Case& c : cases) {
        const auto d = PlausibleDiagonalMm(c.w, c.h, c.pw, c.ph);
        if (c.expected == 0) {
            EXPECT_FALSE(d) << c.w;
        } else {
            ASSERT_TRUE(d) << c.w;
            EXPECT_NEAR(*d, c.expected, 0.1);
        }
    }
}

TEST(CalibrationGeometry, UnitAndDisagreement) {
    EXPECT_EQ(GuessUnit(23, 583.8), LengthUnit::kInch);
    EXPECT_EQ(GuessUnit(58, 583.8), LengthUnit::kCm);
    EXPECT_EQ(GuessUnit(20, std::nullopt), LengthUnit::kInch);
    EXPECT_FALSE(DiffersByMoreThan5Percent(104.9, 100));
    EXPECT_TRUE(DiffersByMoreThan5Percent(105.1, 100));
    EXPECT_TRUE(DiffersByMoreThan5Percent(94.9, 100));
}

TEST(CalibrationGeometry, BlindSpotOffsetGivesTheDistance) {
    // 110.145 px per inch (1920 × 1080 on 20"); a blind spot 611 px out: 611 / 110.145 = 5.5472",
    // / tan 15.5° (0.277325) = 20.003". In cm (43.364 px per cm): 14.090 cm / 0.277325 = 50.81 cm.
    EXPECT_NEAR(DistanceFromBlindSpot(611, 110.145), 20.003, 0.002);
    EXPECT_NEAR(DistanceFromBlindSpot(-611, 110.145), 20.003, 0.002);
    EXPECT_NEAR(DistanceFromBlindSpot(611, 110.145 / 2.54), 50.81, 0.01);
    EXPECT_EQ(DistanceFromBlindSpot(611, 0), 0);
}

TEST(CalibrationGeometry, SweepsDropOutliersAndGiveAnUncertainty) {
    // Kept 600, 610, 620 (mean 610, SD 10, SE 5.774 px); 900 (a late press) is dropped.
    const SweepEstimate e = EstimateDistance({600, 900, 620, 610}, 110.145);
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.kept, 3);
    EXPECT_EQ(e.dropped, 1);
    EXPECT_NEAR(e.offsetPixels, 610, 1e-9);
    EXPECT_NEAR(e.distance, 610 / 110.145 / 0.277325, 0.001);
    EXPECT_NEAR(e.uncertainty, 5.7735 / 110.145 / 0.277325, 0.001);
    // Too few sweeps that agree: no estimate.
    EXPECT_FALSE(EstimateDistance({600, 900}, 110.145).ok);
    EXPECT_FALSE(EstimateDistance({400, 600, 800, 1000}, 110.145).ok);
}

}  // namespace
}  // namespace bv
