// The absolute sensitivity S of every grid position, on hand-made records whose strengths are
// known: dynamic (the ramp at the moment seen), static and automatic flashes, censored
// positions and several scans.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/AbsoluteSensitivity.h"
#include "analysis/Evaluation.h"

namespace bv {
namespace {

// A grid of `cols` × `rows` positions over a 1000 × 800 screen, each shown once per scan. The
// flash of position (r, c) in scan s goes into slot s·cols·rows + r·cols + c; `prompts` more
// slots after them hold prompt flashes, which must not count.
struct RecordBuilder {
    CRawdata raw;
    int cols, rows, scans;

    RecordBuilder(int c, int r, int s, int prompts = 0) : cols(c), rows(r), scans(s) {
        const int n = c * r * s + prompts;
        raw.SizeForRun(c, r, s, n);
        raw.nflashes = n;
        raw.rcscreen = {0, 0, 1000, 800};
        for (int sc = 0; sc < s; ++sc) {
            for (int rr = 0; rr < r; ++rr) {
                for (int cc = 0; cc < c; ++cc) {
                    const int slot = Slot(sc, rr, cc);
                    FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
                    f.icx = 1000 * (2 * cc + 1) / (2 * c);
                    f.icy = 800 * (2 * rr + 1) / (2 * r);
                    f.ix = f.icx + 3 * sc;  // jittered inside the cell, differently each scan
                    f.iy = f.icy - 2 * sc;
                    f.fdurms = 1000;
                    raw.gridslot[static_cast<size_t>(slot)] = slot;
                }
            }
        }
        for (int k = 0; k < prompts; ++k) {
            FlashRecord& f = raw.flashes[static_cast<size_t>(c * r * s + k)];
            f.fdurms = -200;
            f.ihit = 1;
            f.drt = 0.3;
            f.fbright = 1;
            f.fsize = 0.2f;
            raw.promptslot[static_cast<size_t>(k)] = static_cast<int16_t>(c * r * s + k);
        }
    }
    int Slot(int s, int r, int c) const { return s * cols * rows + r * cols + c; }
    FlashRecord& At(int s, int r, int c) { return raw.flashes[static_cast<size_t>(Slot(s, r, c))]; }
    void Seen(int s, int r, int c, double drt) {
        At(s, r, c).ihit = 1;
        At(s, r, c).drt = drt;
    }
};

const PositionSensitivity& Position(const AbsoluteField& f, int r, int c) {
    for (const PositionSensitivity& p : f.positions) {
        if (p.row == r && p.column == c) return p;
    }
    ADD_FAILURE() << "no position " << r << ", " << c;
    return f.positions.front();
}

CParam DynamicParam() {
    CParam p;
    p.idynmode = 1;
    p.iautomode = 0;
    p.fdycrsmin = 0.002f;
    p.fdynbrmin = 0.2f;
    p.fscreen = 20.0f;
    p.fdisthead = 20.0f;
    return p;
}

// A ramp of 1 s in steps of 0.1 s, growing ×1.2 in size and +0.08 in brightness per step; the
// prompt reaction time 0.3 s.
RecordBuilder DynamicRecord(int cols, int rows, int scans, int prompts = 0) {
    RecordBuilder b(cols, rows, scans, prompts);
    b.raw.irampms = 1000;
    b.raw.irampstep = 100;
    b.raw.frampgrow = 1.2f;
    b.raw.frampbright = 0.08f;
    b.raw.dpromptrt = 0.3;
    return b;
}

// S of a ramp flash seen `steps` steps into the ramp of DynamicRecord, from the ramp's formula
// written out: strength = smin · 1.2^steps · (0.08 · steps + 0.2), the strongest at 10 steps.
double RampDb(double steps) {
    auto strength = [](double k) { return 0.002 * std::pow(1.2, k) * (0.08 * k + 0.2); };
    return -10 * std::log10(strength(steps) / strength(10));
}

TEST(AbsoluteSensitivityTest, DynamicModeReadsTheRampAtTheMomentSeenLessThePromptDelay) {
    RecordBuilder b = DynamicRecord(3, 2, 1, 2);
    b.Seen(0, 0, 0, 0.8);   // 0.5 s into the ramp after the prompt delay: 5 steps
    b.Seen(0, 0, 1, 0.55);  // 2.5 steps
    b.Seen(0, 0, 2, 0.2);   // before the prompt delay: seen at the ramp's start
    b.Seen(0, 1, 0, 1.9);   // after the ramp's end: only the strongest stimulus
    // (1, 1) and (1, 2) never seen.
    const AbsoluteField f = AbsoluteSensitivity(b.raw, DynamicParam());
    ASSERT_EQ(f.positions.size(), 6u);  // the prompt flashes are no positions
    EXPECT_EQ(f.scale, AbsoluteScale::kGraded);
    EXPECT_TRUE(f.Graded());
    EXPECT_STREQ(AbsoluteScaleName(f.scale), "graded");
    EXPECT_NEAR(Position(f, 0, 0).db, RampDb(5), 1e-3);
    EXPECT_NEAR(Position(f, 0, 1).db, RampDb(2.5), 1e-3);
    EXPECT_NEAR(Position(f, 0, 2).db, RampDb(0), 1e-3);
    EXPECT_NEAR(Position(f, 1, 0).db, 0.0, 1e-4);
    EXPECT_TRUE(Position(f, 1, 1).Censored());
    EXPECT_TRUE(Position(f, 1, 2).Censored());
    EXPECT_EQ(f.seenPositions, 4u);
    EXPECT_EQ(f.censored, 2u);
    const double v[4] = {RampDb(5), RampDb(2.5), RampDb(0), 0.0};
    const double mean = (v[0] + v[1] + v[2] + v[3]) / 4;
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    EXPECT_NEAR(f.meanDb, mean, 1e-3);
    EXPECT_NEAR(f.sdDb, std::sqrt(ss / 3), 1e-3);

    // The same moment as the relative sensitivity uses: with the normalisation fixed at the
    // ramp's weakest strength, fsensit = weakest / strength seen.
    CRawdata raw = b.raw;
    DynamicSensitivity(raw, raw.dpromptrt, 0.5, 0.002f * 0.2f, 0.002f, 0.2f, 0);
    for (const int c : {0, 1}) {
        EXPECT_NEAR(RampDb(0) + 10 * std::log10(raw.fsensit[static_cast<size_t>(b.Slot(0, 0, c))]),
                    Position(f, 0, c).db, 1e-3);
    }
}

TEST(AbsoluteSensitivityTest, SeveralScansAverageTheScansThatSawAPosition) {
    RecordBuilder b = DynamicRecord(2, 2, 2);
    b.Seen(0, 0, 0, 0.8);  // 5 steps
    b.Seen(1, 0, 0, 0.6);  // 3 steps
    b.Seen(1, 0, 1, 0.7);  // seen in the second scan only: 4 steps
    b.Seen(0, 1, 0, 0.3);  // 0 steps, missed in the second
    const AbsoluteField f = AbsoluteSensitivity(b.raw, DynamicParam());
    ASSERT_EQ(f.positions.size(), 4u);
    EXPECT_NEAR(Position(f, 0, 0).db, (RampDb(5) + RampDb(3)) / 2, 1e-3);
    EXPECT_EQ(Position(f, 0, 0).seen, 2);
    EXPECT_NEAR(Position(f, 0, 1).db, RampDb(4), 1e-3);
    EXPECT_NEAR(Position(f, 1, 0).db, RampDb(0), 1e-3);
    EXPECT_EQ(Position(f, 1, 0).shown, 2);
    EXPECT_EQ(Position(f, 1, 0).seen, 1);
    EXPECT_TRUE(Position(f, 1, 1).Censored());
    EXPECT_EQ(f.censored, 1u);
}

TEST(AbsoluteSensitivityTest, StaticAndAutomaticModesReadTheStrengthShown) {
    // Static: the settings fix every strength; the periphery has enlarged the outer column.
    RecordBuilder b(3, 1, 1);
    for (int c = 0; c < 3; ++c) {
        b.At(0, 0, c).fbright = 0.5f;
        b.At(0, 0, c).fsize = c == 2 ? 0.02f : 0.01f;
    }
    b.Seen(0, 0, 0, 0.4);
    b.Seen(0, 0, 2, 0.4);
    CParam p = DynamicParam();
    p.idynmode = 0;
    const AbsoluteField st = AbsoluteSensitivity(b.raw, p);
    EXPECT_EQ(st.scale, AbsoluteScale::kSeenNotSeen);
    EXPECT_FALSE(st.Graded());
    EXPECT_STREQ(AbsoluteScaleName(st.scale), "seen_not_seen");
    EXPECT_NEAR(st.strongest, 0.01, 1e-9);
    EXPECT_NEAR(Position(st, 0, 0).db, 10 * std::log10(2.0), 1e-4);  // half the strongest
    EXPECT_TRUE(Position(st, 0, 1).Censored());
    EXPECT_NEAR(Position(st, 0, 2).db, 0.0, 1e-6);

    // Automatic: relative to the largest flash the calibration could choose, at full brightness.
    p.iautomode = 1;
    p.crsmax = 0.1f;
    p.icrsperi = 0;
    const AbsoluteField au = AbsoluteSensitivity(b.raw, p);
    EXPECT_EQ(au.scale, AbsoluteScale::kCalibrated);
    EXPECT_FALSE(au.Graded());
    EXPECT_NEAR(Position(au, 0, 0).db, 10 * std::log10(0.1 / 0.005), 1e-4);  // 13.0 dB
    EXPECT_NEAR(Position(au, 0, 2).db, 10.0, 1e-4);
    // A periphery that enlarges the flashes (icrsperi 1) by up to fcrpera raises the strongest.
    p.icrsperi = 1;
    p.fcrpera = 3.0f;
    EXPECT_NEAR(Position(AbsoluteSensitivity(b.raw, p), 0, 2).db, 10 * std::log10(30.0), 1e-4);
    // A periphery that only lengthens the flashes (icrsperi 3) does not.
    p.icrsperi = 3;
    EXPECT_NEAR(Position(AbsoluteSensitivity(b.raw, p), 0, 2).db, 10.0, 1e-4);
}

TEST(AbsoluteSensitivityTest, PositionsCarryTheirPlaceAndCellInDegrees) {
    RecordBuilder b = DynamicRecord(4, 3, 1);
    const AbsoluteField f = AbsoluteSensitivity(b.raw, DynamicParam());
    ASSERT_TRUE(f.placed);
    ASSERT_EQ(f.positions.size(), 12u);
    const PositionSensitivity& mid = Position(f, 1, 1);
    const VisualAngle angle(b.raw.rcscreen, 20.0f, 20.0f);
    EXPECT_NEAR(mid.at.x, angle.FromPixels(375, 400).x, 1e-9);
    EXPECT_NEAR(mid.at.y, 0.0, 1e-9);  // the middle row lies on the horizontal
    // Neighbouring cells meet half-way; the top row lies above (y up).
    EXPECT_NEAR(Position(f, 1, 1).right, Position(f, 1, 2).left, 1e-9);
    EXPECT_NEAR(Position(f, 0, 1).bottom, Position(f, 1, 1).top, 1e-9);
    EXPECT_GT(Position(f, 0, 1).at.y, 0);
    for (const PositionSensitivity& p : f.positions) {
        EXPECT_LT(p.left, p.at.x);
        EXPECT_GT(p.right, p.at.x);
        EXPECT_LT(p.bottom, p.at.y);
        EXPECT_GT(p.top, p.at.y);
    }
    // No screen calibration: S still, but no place.
    CParam p = DynamicParam();
    p.fdisthead = 0;
    const AbsoluteField unplaced = AbsoluteSensitivity(b.raw, p);
    EXPECT_FALSE(unplaced.placed);
    EXPECT_EQ(unplaced.positions.size(), 12u);
}

TEST(AbsoluteSensitivityTest, RecordsWithoutAGridOrAScaleGiveNothing) {
    // An interrupted run: the grid slots of the second row were never shown.
    RecordBuilder b = DynamicRecord(2, 2, 1);
    b.raw.gridslot[2] = b.raw.gridslot[3] = -1;
    b.Seen(0, 0, 0, 0.8);
    EXPECT_EQ(AbsoluteSensitivity(b.raw, DynamicParam()).positions.size(), 2u);
    // A ramp without steps has no strength at all.
    RecordBuilder z = DynamicRecord(2, 2, 1);
    z.raw.frampgrow = 0;
    EXPECT_TRUE(AbsoluteSensitivity(z.raw, DynamicParam()).Empty());
    // A grid larger than the slots of the record.
    RecordBuilder g = DynamicRecord(2, 2, 1);
    g.raw.nrows = 5;
    EXPECT_TRUE(AbsoluteSensitivity(g.raw, DynamicParam()).Empty());
}

}  // namespace
}  // namespace bv
