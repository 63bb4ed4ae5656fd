// The colour-code palette, the drawing kit built from the working parameter set, and the choice
// of text colours by contrast.

#include <gtest/gtest.h>

#include <limits>

#include "params/Param.h"
#include "view/Contrast.h"
#include "view/Grafics.h"
#include "view/Palette.h"

namespace bv {
namespace {

// Sample entries of the colour scale (second argument true) are checked; the out-of-range cases
// show that an index below 0 gives entry 0 and an index above 236 gives entry 236, so callers need
// not clamp first.
TEST(PaletteColour, EntriesOfTheColourScale) {
    struct Case {
        int index;
        Colorref rgb;
    };
    const Case cases[] = {
        {0, Rgb(0, 0, 0)},         {12, Rgb(0, 0, 62)},       {13, Rgb(0, 0, 72)},
        {45, Rgb(4, 0, 249)},      {104, Rgb(255, 0, 0)},     {136, Rgb(255, 163, 77)},
        {179, Rgb(255, 255, 54)},  {236, Rgb(255, 255, 251)},
        // Out of range indices stay on the scale.
        {-5, Rgb(0, 0, 0)},        {300, Rgb(255, 255, 251)},
    };
    // Streaming the index into the failure message makes a mismatch name the sample that broke,
    // because the loop shares one EXPECT for every case.
    for (const Case& c : cases) EXPECT_EQ(PaletteColor(c.index, true), c.rgb) << c.index;
}

// With the second argument false the same 237 indices give a grey ramp; index 118, the middle of
// 0..236, gives 127 in each channel.
TEST(PaletteGrey, RampFromBlackToWhite) {
    EXPECT_EQ(PaletteColor(0, false), Rgb(0, 0, 0));
    EXPECT_EQ(PaletteColor(118, false), Rgb(127, 127, 127));
    EXPECT_EQ(PaletteColor(236, false), Rgb(255, 255, 255));
    // Only the red channel is compared, and each adjacent pair from 0/1 up to 235/236 must not
    // decrease.
    for (int i = 1; i <= 236; ++i)
        EXPECT_GE(RedOf(PaletteColor(i, false)), RedOf(PaletteColor(i - 1, false))) << i;
}

// PaletteIndex maps a value onto 0..236 without rounding up: 0.999 × 236 = 235.76 gives 235.
// Values below 0 give 0, values above 1 and +infinity give 236, and NaN gives 0, so any float
// yields a valid index.
TEST(PaletteIndex, MapValueToEntry) {
    struct Case {
        float v;
        int index;
    };
    const Case cases[] = {
        {0.0f, 0},   {0.5f, 118}, {1.0f, 236}, {0.999f, 235},
        {-0.5f, 0},  {7.0f, 236}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 236},
    };
    for (const Case& c : cases) EXPECT_EQ(PaletteIndex(c.v), c.index) << c.v;
}

// CGrafics copies what it needs from the CParam at construction; colflg 0 selects the grey ramp,
// and pen colour, font size and legend position come from the set.
TEST(PaletteKit, RebuildFollowsTheWorkingSet) {
    CParam p;
    p.colflg = 0;
    p.ucolcirc = Rgb(10, 20, 30);
    p.ifntsz = 33;
    p.ilegxpos = 70;
    p.ilegypos = 60;
    CGrafics kit(p);
    EXPECT_EQ(kit.PaletteEntry(236), Rgb(255, 255, 255));  // grey ramp
    EXPECT_EQ(kit.thinCirclePen, (Pen{Rgb(10, 20, 30), 1, PenStyle::Solid}));
    EXPECT_EQ(kit.thickCirclePen.width, 3);
    // Colour 0 here is black, drawn solid at width 3.
    EXPECT_EQ(kit.thickFramePen, (Pen{0, 3, PenStyle::Solid}));
    EXPECT_EQ(kit.protocolBorderPen, (Pen{Rgb(128, 128, 255), 13, PenStyle::Solid}));
    EXPECT_EQ(kit.fullScreenFont, (Font{33, true, true}));
    EXPECT_EQ(kit.ilegxpos, 70);
    EXPECT_EQ(kit.ilegypos, 60);

    // Changing the parameter set alone does not reach the kit; only Rebuild re-reads colflg, after
    // which entry 236 is the colour-scale value instead of grey white.
    p.colflg = 1;
    kit.Rebuild(p);
    EXPECT_EQ(kit.PaletteEntry(236), Rgb(255, 255, 251));
    // The brush at an index is a solid brush of that entry's colour, here entry 104 of the colour
    // scale.
    EXPECT_EQ(kit.PaletteBrush(104), Brush::Solid(Rgb(255, 0, 0)));
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

TEST(TextContrast, RatiosAndTheChoiceOfBlackOrWhite) {
    // Black against white is the largest ratio, 21, and any colour against itself gives 1.
    EXPECT_NEAR(ContrastRatio(Rgb(0, 0, 0), Rgb(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Rgb(90, 10, 200), Rgb(90, 10, 200)), 1.0, 1e-12);
    // Symmetric; mid grey against white is about 4.5 (#767676 is the usual limit).
    EXPECT_NEAR(ContrastRatio(Rgb(0x76, 0x76, 0x76), Rgb(255, 255, 255)), 4.54, 0.01);
    // Exact equality of both argument orders shows the ratio does not depend on which colour is
    // text and which is background.
    EXPECT_EQ(ContrastRatio(Rgb(255, 0, 0), Rgb(0, 0, 255)), ContrastRatio(Rgb(0, 0, 255), Rgb(255, 0, 0)));
    struct Case {
        Colorref background, text;
    };
    // Each case pairs a background with the one of black or white that LegibleTextOn must pick for
    // it.
    for (const Case c : {Case{Rgb(0, 0, 0), Rgb(255, 255, 255)}, Case{Rgb(255, 255, 255), Rgb(0, 0, 0)},
                         Case{Rgb(0, 0, 255), Rgb(255, 255, 255)}, Case{Rgb(255, 255, 0), Rgb(0, 0, 0)},
                         Case{Rgb(126, 0, 138), Rgb(255, 255, 255)}, Case{Rgb(255, 163, 0), Rgb(0, 0, 0)}})
        EXPECT_EQ(LegibleTextOn(c.background), c.text) << std::hex << c.background;
    // Whatever the background, the better of black and white is readable.
    for (int v = 0; v < 256; v += 5)
        for (const Colorref bg : {Rgb(v, v, v), Rgb(v, 0, 0), Rgb(0, v, 0), Rgb(0, 0, v), Rgb(255, v, 255 - v)})
            EXPECT_GE(ContrastRatio(LegibleTextOn(bg), bg), kMinTextContrast) << std::hex << bg;
}

}  // namespace
}  // namespace bv
