// Tests of the simulated observer: where flashes land in degrees, what is and is not seen (blind
// spot, scotomas, strength, unsteady fixation, a gaze that follows the flashes, eccentric
// fixation), reaction times, false presses, lapses, pauses, determinism per seed and the
// command-line options. Statistical checks use fixed seeds and
// tolerances of several standard errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

#include "testrun/SimulatedObserver.h"

namespace bv {
namespace {

// A 24-inch 1920 × 1080 monitor seen from 20 inches: about ±27.6° wide, ±16.4° high.
constexpr ScreenRect kScreen{0, 0, 1920, 1080};
constexpr double kDiagonal = 24;
constexpr double kDistance = 20;
constexpr float kDefaultSize = 0.01f;  // the factory flash size

SimulatedObserver Make(ObserverSettings s, uint64_t seed = 1) {
    return SimulatedObserver(std::move(s), kScreen, kDiagonal, kDistance, seed);
}

ObserverSettings Quiet() {
    ObserverSettings s;
    s.lapseRate = 0;
    s.fixationSd = 0;
    s.falsePositivesPerMinute = 0;
    return s;
}

ShownFlash FlashAt(const SimulatedObserver& o, Degrees where, float size = kDefaultSize,
                   float brightness = 1, double onset = 0) {
    const PixelPoint p = o.ToPixels(where);
    ShownFlash f;
    f.onset = onset;
    f.x = static_cast<int32_t>(std::lround(p.x));
    f.y = static_cast<int32_t>(std::lround(p.y));
    f.size = size;
    f.brightness = brightness;
    return f;
}

// Share of `n` static flashes of 50 ms at `where` that get an answer.
double SeenShare(SimulatedObserver& o, Degrees where, int n, float size = kDefaultSize,
                 float brightness = 1) {
    int seen = 0;
    for (int i = 0; i < n; ++i) {
        if (o.OnFlash(FlashAt(o, where, size, brightness, i * 2.0), 0.05)) ++seen;
    }
    return static_cast<double>(seen) / n;
}

// A ramp as the dynamic mode shows it by default: 24 steps from size 0.002 to 0.2 and
// brightness 0.2 to 1. The step at which it was answered and the press, or nothing.
struct RampAnswer {
    int step = -1;
    double press = 0;
    double stepOnset = 0;
};
std::optional<RampAnswer> RunRamp(SimulatedObserver& o, Degrees where, double start,
                                  double tick = 0.05) {
    constexpr int kSteps = 24;
    const double growth = std::exp(std::log(0.2 / 0.002) / kSteps);
    double size = 0.002;
    for (int k = 0; k < kSteps; ++k) {
        const float brightness = static_cast<float>(0.2 + k * 0.8 / (kSteps - 1));
        const ShownFlash f = FlashAt(o, where, static_cast<float>(size), brightness, start + k * tick);
        if (const auto press = o.OnRampStep(f, k)) return RampAnswer{k, *press, f.onset};
        size *= growth;
    }
    return std::nullopt;
}

struct Stats {
    double mean = 0, sd = 0;
};
Stats Describe(const std::vector<double>& v) {
    Stats s;
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(v.size());
    for (double x : v) s.sd += (x - s.mean) * (x - s.mean);
    s.sd = std::sqrt(s.sd / static_cast<double>(v.size() - 1));
    return s;
}

TEST(SimulatedObserverGeometry, PixelsToDegreesWithYUpward) {
    const SimulatedObserver o = Make(Quiet());
    const double ppu = std::hypot(1920.0, 1080.0) / kDiagonal;
    const double deg = std::numbers::pi / 180;
    auto off = [&](double a) { return kDistance * std::tan(a * deg) * ppu; };
    struct Case {
        PixelPoint px;
        Degrees expected;
    };
    const double diag = std::atan(std::hypot(3.0, 4.0) / kDistance) / deg;  // 3 in right, 4 in down
    const Case cases[] = {
        {{960, 540}, {0, 0}},
        {{960, 540 - off(10)}, {0, 10}},   // above the centre on the screen
        {{960, 540 + off(12)}, {0, -12}},  // below
        {{960 + off(20), 540}, {20, 0}},
        {{960 - off(25), 540}, {-25, 0}},
        {{960 + 3 * ppu, 540 + 4 * ppu}, {diag * 0.6, -diag * 0.8}},
    };
    for (const Case& c : cases) {
        const Degrees a = o.ToDegrees(c.px);
        EXPECT_NEAR(a.x, c.expected.x, 1e-9) << c.px.x << "," << c.px.y;
        EXPECT_NEAR(a.y, c.expected.y, 1e-9) << c.px.x << "," << c.px.y;
        const PixelPoint back = o.ToPixels(a);
        EXPECT_NEAR(back.x, c.px.x, 1e-6);
        EXPECT_NEAR(back.y, c.px.y, 1e-6);
    }

    // The same holds for what is seen: a blind area above fixation hides flashes drawn above the
    // centre of the screen, not those below.
    ObserverSettings s = Quiet();
    s.scotomas.push_back({0, 8, 3, 1});
    SimulatedObserver blind = Make(s);
    ShownFlash above;
    above.x = 960;
    above.y = static_cast<int32_t>(std::lround(540 - off(8)));
    above.size = kDefaultSize;
    above.brightness = 1;
    ShownFlash below = above;
    below.y = static_cast<int32_t>(std::lround(540 + off(8)));
    int seenAbove = 0, seenBelow = 0;
    for (int i = 0; i < 200; ++i) {
        seenAbove += blind.OnFlash(above, 0.05).has_value();
        seenBelow += blind.OnFlash(below, 0.05).has_value();
    }
    EXPECT_EQ(seenAbove, 0);
    EXPECT_GT(seenBelow, 190);
}

TEST(SimulatedObserver, ReactionTimesGrowWithEccentricity) {
    struct Case {
        const char* rtOption;
        double centre;
    };
    for (const Case& c : {Case{nullptr, 0.37}, Case{"450", 0.45}}) {
        ObserverSettings s = Quiet();
        s.pieronGain = 0;  // the growth with eccentricity alone; Piéron's law has its own test
        if (c.rtOption) {
            ASSERT_TRUE(ApplyObserverOption(s, "--rt", c.rtOption));
        }
        SimulatedObserver o = Make(s, 7);
        auto times = [&](Degrees where) {
            std::vector<double> rt;
            for (int i = 0; i < 4000; ++i) {
                const double onset = 10.0 * i;
                const auto press = o.OnFlash(FlashAt(o, where, 0.02f, 1, onset), 0.05);
                if (press) rt.push_back(*press - onset);
            }
            return rt;
        };
        const std::vector<double> centre = times({0, 0});
        const std::vector<double> at20 = times({-20, 0});
        ASSERT_GT(centre.size(), 3900u);
        ASSERT_GT(at20.size(), 3900u);
        const Stats sc = Describe(centre), s20 = Describe(at20);
        EXPECT_NEAR(sc.mean, c.centre, 0.004);
        EXPECT_NEAR(s20.mean - sc.mean, 20 * 0.0018, 0.005);
        EXPECT_NEAR(sc.sd, 0.04, 0.006);
        EXPECT_GT(*std::min_element(centre.begin(), centre.end()), 0.2);
    }
}

TEST(SimulatedObserver, BlindSpotOnTheTemporalSideOfTheTestedEye) {
    struct Case {
        Eye eye;
        Degrees where;
        float size;
        bool seen;
    };
    const Case cases[] = {
        {Eye::kRight, {15, -1.5}, kDefaultSize, false},
        {Eye::kLeft, {15, -1.5}, kDefaultSize, true},
        {Eye::kLeft, {-15, -1.5}, kDefaultSize, false},
        {Eye::kRight, {-15, -1.5}, kDefaultSize, true},
        // A cross wider than the blind spot is seen by the ends of its arms.
        {Eye::kRight, {15, -1.5}, 0.25f, true},
    };
    for (const Case& c : cases) {
        ObserverSettings s;  // unsteady fixation, lapses and all
        s.eye = c.eye;
        SimulatedObserver o = Make(s, 3);
        const double share = SeenShare(o, c.where, 500, c.size);
        if (c.seen) {
            EXPECT_GT(share, 0.93) << c.where.x << "," << c.where.y << " size " << c.size;
        } else {
            EXPECT_EQ(share, 0) << c.where.x << "," << c.where.y << " size " << c.size;
        }
    }
}

// Size of the smallest factory-grid flash that is seen with at least `p` at `where`.
float SizeSeenWith(const SimulatedObserver& o, Degrees where, double p) {
    for (float size = 0.0005f; size < 0.2f; size *= 1.05f) {
        if (o.SeenProbability(FlashAt(o, where, size), 0.05) >= p) return size;
    }
    ADD_FAILURE() << "nothing seen with " << p;
    return 0.2f;
}

TEST(SimulatedObserver, ReactionTimesShortenAsTheFlashRisesAboveThreshold) {
    // Piéron's law: slow near threshold, approaching the eccentricity model far above it.
    // Brightness scales the strength smoothly (sizes step by whole pixels).
    SimulatedObserver o = Make(Quiet(), 23);
    constexpr float kSize = 0.05f;
    float lo = 0, hi = 1;  // the brightness seen half the time
    for (int i = 0; i < 40; ++i) {
        const float mid = (lo + hi) / 2;
        (o.SeenProbability(FlashAt(o, {0, 0}, kSize, mid), 0.05) < 0.5 ? lo : hi) = mid;
    }
    ASSERT_LT(hi * 32, 1.0f);
    double previous = 10;
    for (float times : {1.0f, 2.0f, 4.0f, 8.0f, 32.0f}) {
        std::vector<double> rt;
        for (int i = 0; i < 4000; ++i) {
            const double onset = 10.0 * i;
            if (const auto press = o.OnFlash(FlashAt(o, {0, 0}, kSize, hi * times, onset), 0.05)) {
                rt.push_back(*press - onset);
            }
        }
        ASSERT_GT(rt.size(), 1500u);
        const double mean = Describe(rt).mean;
        EXPECT_LT(mean, previous - 0.005) << times << " times the threshold brightness";
        previous = mean;
        if (times == 1.0f) {
            EXPECT_GT(mean, 0.37 + 0.08);
        }
    }
    // Far above threshold the figure stays close to the mean without the law.
    EXPECT_NEAR(previous, 0.37, 0.025);
}

TEST(SimulatedObserver, GazeFollowsAnAnsweredFlashAndReturnsWithinASecond) {
    // A flash at 20° right draws the gaze; a probe at the fixation point shortly after lands
    // left of it on the retina, in a scotoma there; two seconds later the gaze is back.
    struct Case {
        double follow;
        double probeDelay;
        double low, high;  // share of probes seen
    };
    const Case cases[] = {
        {0, 0.1, 0.99, 1.0},
        {0.5, 0.1, 0.0, 0.01},
        {0.5, 2.0, 0.99, 1.0},
    };
    for (const Case& c : cases) {
        ObserverSettings s = Quiet();
        s.gazeFollow = c.follow;
        s.scotomas.push_back({-9, 0, 3, 1});
        SimulatedObserver o = Make(s, 29);
        int seen = 0, probes = 0;
        for (int i = 0; i < 300; ++i) {
            const double t = 10.0 * i;
            const auto press = o.OnFlash(FlashAt(o, {20, 0}, 0.02f, 1, t), 0.05);
            if (!press) continue;
            ++probes;
            seen += o.OnFlash(FlashAt(o, {0, 0}, 0.02f, 1, *press + c.probeDelay), 0.05).has_value();
        }
        ASSERT_GT(probes, 290) << "follow " << c.follow;
        const double share = static_cast<double>(seen) / probes;
        EXPECT_GE(share, c.low) << "follow " << c.follow << " after " << c.probeDelay << " s";
        EXPECT_LE(share, c.high) << "follow " << c.follow << " after " << c.probeDelay << " s";
    }
}

TEST(SimulatedObserver, EccentricFixationShiftsTheField) {
    // A scotoma at 8° left on the retina; the eye points 5° right of the fixation ring, so the
    // scotoma covers what is drawn 3° left of the ring, and what is drawn at 8° left falls beyond it.
    struct Case {
        Degrees offset;
        Degrees drawn;
        bool seen;
    };
    const Case cases[] = {
        {{0, 0}, {-8, 0}, false},
        {{0, 0}, {-3, 0}, true},
        {{5, 0}, {-3, 0}, false},
        {{5, 0}, {-8, 0}, true},
        {{0, -4}, {-8, -4}, false},
    };
    for (const Case& c : cases) {
        ObserverSettings s = Quiet();
        s.gazeOffsetX = c.offset.x;
        s.gazeOffsetY = c.offset.y;
        s.scotomas.push_back({-8, 0, 2.5, 1});
        SimulatedObserver o = Make(s, 31);
        const double share = SeenShare(o, c.drawn, 200, 0.02f);
        if (c.seen) {
            EXPECT_GT(share, 0.97) << c.offset.x << "," << c.offset.y << " drawn at " << c.drawn.x << "," << c.drawn.y;
        } else {
            EXPECT_LT(share, 0.03) << c.offset.x << "," << c.offset.y << " drawn at " << c.drawn.x << "," << c.drawn.y;
        }
    }
}

TEST(SimulatedObserver, ScotomaDepthLowersDetection) {
    const Degrees centre{12, 6};
    // A flash well seen in a healthy field: absolute loss hides it entirely, partial loss
    // in proportion to its depth; the same flash mirrored outside is unaffected.
    const double depths[] = {0, 0.3, 0.6, 1};
    const float size = SizeSeenWith(Make(Quiet()), centre, 0.9);
    double previous = 2;
    for (double depth : depths) {
        ObserverSettings s;
        s.scotomas.push_back({centre.x, centre.y, 6, depth});
        SimulatedObserver o = Make(s, 11);
        const double inside = SeenShare(o, centre, 1000, size);
        const double outside = SeenShare(o, {-12, 6}, 1000, size);
        EXPECT_LT(inside, previous - 0.05) << "depth " << depth;
        EXPECT_GT(outside, 0.8) << "depth " << depth;
        if (depth == 1) {
            EXPECT_EQ(inside, 0);
        }
        previous = inside;
    }
}

TEST(SimulatedObserver, DetectionRisesWithStrengthAndALittleWithExposure) {
    const SimulatedObserver o = Make(Quiet());
    const Degrees where{-10, 5};
    // Sizes step by whole pixels of the drawn cross, so equal neighbours are allowed.
    double last = 0;
    for (float size = 0.001f; size < 0.05f; size *= 1.1f) {
        const double p = o.SeenProbability(FlashAt(o, where, size, 0.3f), 0.05);
        EXPECT_GE(p, last) << "size " << size;
        last = p;
    }
    EXPECT_GT(last, 0.99);
    EXPECT_LT(o.SeenProbability(FlashAt(o, where, 0.001f, 0.3f), 0.05), 0.05);
    last = 0;
    for (float b = 0.05f; b <= 1.0f; b += 0.05f) {
        const double p = o.SeenProbability(FlashAt(o, where, 0.003f, b), 0.05);
        EXPECT_GT(p, last) << "brightness " << b;
        last = p;
    }
    // Farther out the same flash is weaker (hill of vision).
    const float size = SizeSeenWith(o, {0, 0}, 0.5);
    EXPECT_LT(o.SeenProbability(FlashAt(o, {-20, 0}, size), 0.05), 0.2);
    // Four times the exposure helps, but less than half as much strength again.
    const ShownFlash dim = FlashAt(o, where, 0.01f, 0.3f);
    const ShownFlash brighter = FlashAt(o, where, 0.01f, 0.45f);
    EXPECT_GT(o.SeenProbability(dim, 0.2), o.SeenProbability(dim, 0.05) + 0.05);
    EXPECT_LT(o.SeenProbability(dim, 0.2), o.SeenProbability(brighter, 0.05));

    // Answers follow that probability.
    SimulatedObserver answering = Make(Quiet(), 5);
    const float mid = SizeSeenWith(o, where, 0.5);
    const double p = o.SeenProbability(FlashAt(o, where, mid), 0.05);
    EXPECT_NEAR(SeenShare(answering, where, 4000, mid), p, 0.035);
}

TEST(SimulatedObserver, RampsAreSeenLaterInThePeripheryAndSoonerWhenSlower) {
    SimulatedObserver o = Make(Quiet(), 13);
    auto meanStep = [&](Degrees where, double tick) {
        double sum = 0;
        int answered = 0;
        for (int i = 0; i < 1000; ++i) {
            const auto a = RunRamp(o, where, 5.0 * i, tick);
            if (!a) continue;
            ++answered;
            sum += a->step;
            EXPECT_GT(a->press - a->stepOnset, 0.2);
        }
        EXPECT_EQ(answered, 1000);
        return sum / answered;
    };
    const double centre = meanStep({0, 0}, 0.05);
    const double periphery = meanStep({-25, 0}, 0.05);
    EXPECT_GT(periphery, centre + 2);
    // Longer steps give each step more time to be seen: a little earlier, not much.
    const double quick = meanStep({-20, 0}, 0.05);
    const double slow = meanStep({-20, 0}, 0.2);
    EXPECT_LT(slow, quick - 0.2);
    EXPECT_GT(slow, quick - 1.5);
}

TEST(SimulatedObserver, UnsteadyFixationMovesFlashesAcrossAScotomaEdge) {
    // An absolute scotoma whose edge is 1° from the flash.
    struct Case {
        double sd;
        double low, high;
    };
    for (const Case& c : {Case{0, 0.99, 1.0}, Case{2, 0.5, 0.92}}) {
        ObserverSettings s = Quiet();
        s.fixationSd = c.sd;
        s.scotomas.push_back({-10, 0, 3, 1});
        SimulatedObserver o = Make(s, 17);
        const double share = SeenShare(o, {-10, 4}, 1000);
        EXPECT_GE(share, c.low) << "sd " << c.sd;
        EXPECT_LE(share, c.high) << "sd " << c.sd;
    }
}

TEST(SimulatedObserver, FalsePressesArriveAtTheConfiguredRate) {
    for (double perMinute : {0.5, 6.0}) {
        ObserverSettings s;
        s.falsePositivesPerMinute = perMinute;
        SimulatedObserver o = Make(s, 19);
        size_t count = 0;
        for (int i = 0; i < 500; ++i) {  // 1000 minutes in intervals of two
            const double from = 120.0 * i, to = from + 120;
            const std::vector<double> p = o.SpontaneousPresses(from, to);
            for (size_t k = 0; k < p.size(); ++k) {
                EXPECT_GE(p[k], from);
                EXPECT_LT(p[k], to);
                if (k > 0) {
                    EXPECT_GT(p[k], p[k - 1]);
                }
            }
            count += p.size();
        }
        const double expected = perMinute * 1000;
        EXPECT_NEAR(static_cast<double>(count), expected, 5 * std::sqrt(expected)) << perMinute;
    }
    ObserverSettings none;
    none.falsePositivesPerMinute = 0;
    EXPECT_TRUE(Make(none).SpontaneousPresses(0, 1e6).empty());
    EXPECT_TRUE(Make(ObserverSettings{}).SpontaneousPresses(50, 50).empty());
}

TEST(SimulatedObserver, LapsesMissSeenFlashesAtTheConfiguredRate) {
    for (double rate : {0.0, 0.02, 0.1}) {
        ObserverSettings s = Quiet();
        s.lapseRate = rate;
        SimulatedObserver o = Make(s, 23);
        const double missedStatic = 1 - SeenShare(o, {0, 0}, 4000, 0.03f);
        int missedRamps = 0;
        for (int i = 0; i < 4000; ++i) missedRamps += !RunRamp(o, {5, 5}, 3.0 * i).has_value();
        EXPECT_NEAR(missedStatic, rate, 0.02) << rate;
        EXPECT_NEAR(missedRamps / 4000.0, rate, 0.02) << rate;
    }
}

TEST(SimulatedObserver, PausesAtTheConfiguredRateAndNeverOverlapping) {
    ObserverSettings s;
    s.pausesPerMinute = 1;
    s.pauseDuration = 10;
    SimulatedObserver o = Make(s, 29);
    int pauses = 0;
    double pausedUntil = -1;
    for (int t = 0; t < 600 * 60; ++t) {
        const auto length = o.PauseAt(t);
        if (!length) continue;
        EXPECT_GE(t, pausedUntil);
        EXPECT_GE(*length, 5);
        EXPECT_LE(*length, 15);
        pausedUntil = t + *length;
        ++pauses;
    }
    // A pause per minute of running, the running time shortened by the pauses themselves.
    EXPECT_NEAR(pauses, 600 * 60 / 70.0, 80);
    ObserverSettings never;
    SimulatedObserver calm = Make(never);
    for (int t = 0; t < 3600; ++t) EXPECT_FALSE(calm.PauseAt(t));
}

TEST(SimulatedObserver, SameSeedSameAnswers) {
    auto script = [](uint64_t seed) {
        ObserverSettings s;
        s.pausesPerMinute = 2;
        s.falsePositivesPerMinute = 3;
        s.gazeFollow = 0.3;
        s.gazeOffsetX = 1.5;
        SimulatedObserver o = Make(s, seed);
        std::vector<double> out;
        for (int i = 0; i < 200; ++i) {
            const double t = 4.0 * i;
            const Degrees where{(i % 11) * 4.0 - 20, (i % 7) * 4.0 - 12};
            const auto a = i % 2 ? o.OnFlash(FlashAt(o, where, 0.004f, 1, t), 0.05)
                                 : std::optional<double>(RunRamp(o, where, t).value_or(RampAnswer{}).press);
            out.push_back(a.value_or(-1));
            for (double p : o.SpontaneousPresses(t, t + 4)) out.push_back(p);
            out.push_back(o.PauseAt(t).value_or(-2));
        }
        return out;
    };
    EXPECT_EQ(script(42), script(42));
    EXPECT_NE(script(42), script(43));
}

TEST(SimulatedObserverOptions, AcceptsTheCommandLineForms) {
    ObserverSettings s;
    ASSERT_TRUE(ApplyObserverOption(s, "--eye", "left"));
    EXPECT_EQ(s.eye, Eye::kLeft);
    ASSERT_TRUE(ApplyObserverOption(s, "--eye", "right"));
    EXPECT_EQ(s.eye, Eye::kRight);
    ASSERT_TRUE(ApplyObserverOption(s, "--scotoma", "12,6,6"));
    ASSERT_TRUE(ApplyObserverOption(s, "--scotoma", "-5,+3.5,2.5,0.4"));
    ASSERT_EQ(s.scotomas.size(), 2u);
    EXPECT_EQ(s.scotomas[0].x, 12);
    EXPECT_EQ(s.scotomas[0].y, 6);
    EXPECT_EQ(s.scotomas[0].radius, 6);
    EXPECT_EQ(s.scotomas[0].depth, 1);
    EXPECT_EQ(s.scotomas[1].x, -5);
    EXPECT_EQ(s.scotomas[1].y, 3.5);
    EXPECT_EQ(s.scotomas[1].radius, 2.5);
    EXPECT_EQ(s.scotomas[1].depth, 0.4);
    ASSERT_TRUE(ApplyObserverOption(s, "--rt", "420"));
    EXPECT_DOUBLE_EQ(s.reactionCentre, 0.42);
    ASSERT_TRUE(ApplyObserverOption(s, "--false-positives", "2"));
    ASSERT_TRUE(ApplyObserverOption(s, "--lapses", "0.05"));
    ASSERT_TRUE(ApplyObserverOption(s, "--fixation-sd", "1.5"));
    ASSERT_TRUE(ApplyObserverOption(s, "--pauses", "0.5,30"));
    ASSERT_TRUE(ApplyObserverOption(s, "--gaze-follow", "0.3"));
    ASSERT_TRUE(ApplyObserverOption(s, "--gaze-offset", "3,-1.5"));
    EXPECT_EQ(s.gazeFollow, 0.3);
    EXPECT_EQ(s.gazeOffsetX, 3);
    EXPECT_EQ(s.gazeOffsetY, -1.5);
    EXPECT_EQ(s.falsePositivesPerMinute, 2);
    EXPECT_EQ(s.lapseRate, 0.05);
    EXPECT_EQ(s.fixationSd, 1.5);
    EXPECT_EQ(s.pausesPerMinute, 0.5);
    EXPECT_EQ(s.pauseDuration, 30);
    ASSERT_TRUE(ApplyObserverOption(s, "--pauses", "1"));
    EXPECT_EQ(s.pausesPerMinute, 1);
    EXPECT_EQ(s.pauseDuration, 30);
    EXPECT_TRUE(IsObserverOption("--scotoma"));
    EXPECT_FALSE(IsObserverOption("--seed"));
    // A general loss of 3 dB doubles the threshold everywhere.
    const double centre = s.thresholdCentre;
    ASSERT_TRUE(ApplyObserverOption(s, "--dim", "3"));
    EXPECT_NEAR(s.thresholdCentre / centre, std::pow(10.0, 0.3), 1e-12);
    EXPECT_TRUE(IsObserverOption("--dim"));
}

TEST(SimulatedObserverOptions, RefusesBadInputAndKeepsTheSettings) {
    struct Case {
        const char* option;
        const char* value;
    };
    const Case cases[] = {
        {"--eye", "both"},           {"--eye", ""},
        {"--scotoma", "1,2"},        {"--scotoma", "1,2,3,0.5,9"},
        {"--scotoma", "1,2,0"},      {"--scotoma", "1,2,-3"},
        {"--scotoma", "1,2,3,1.5"},  {"--scotoma", "1;2;3"},
        {"--scotoma", "1,2,x"},      {"--scotoma", "1,,3"},
        {"--scotoma", "120,0,3"},    {"--scotoma", "1,2,nan"},
        {"--rt", "0"},               {"--rt", "370ms"},
        {"--rt", "0,37"},            {"--lapses", "1.5"},
        {"--lapses", "-0.1"},        {"--false-positives", "inf"},
        {"--fixation-sd", ""},       {"--pauses", "1,2,3"},
        {"--pauses", "1,0"},         {"--seed", "1"},
        {"--gaze-follow", "1.5"},    {"--gaze-follow", "-0.1"},
        {"--gaze-offset", "3"},      {"--gaze-offset", "30,0"},
        {"--gaze-offset", "1,2,3"},  {"--dim", "-1"},
        {"--dim", "40"},
    };
    for (const Case& c : cases) {
        ObserverSettings s;
        s.scotomas.push_back({1, 1, 1, 1});
        const Status st = ApplyObserverOption(s, c.option, c.value);
        EXPECT_FALSE(st) << c.option << " " << c.value;
        EXPECT_FALSE(st.message.empty());
        EXPECT_EQ(s.scotomas.size(), 1u);
        const ObserverSettings fresh;
        EXPECT_EQ(s.eye, fresh.eye);
        EXPECT_EQ(s.reactionCentre, fresh.reactionCentre);
        EXPECT_EQ(s.lapseRate, fresh.lapseRate);
        EXPECT_EQ(s.pausesPerMinute, fresh.pausesPerMinute);
        EXPECT_EQ(s.pauseDuration, fresh.pauseDuration);
        EXPECT_EQ(s.gazeFollow, fresh.gazeFollow);
        EXPECT_EQ(s.gazeOffsetX, fresh.gazeOffsetX);
    }
}

TEST(SimulatedObserverOptions, ModelRefusesImpossibleSetUps) {
    ObserverSettings badLapse;
    badLapse.lapseRate = 1.5;
    ObserverSettings badScotoma;
    badScotoma.scotomas.push_back({0, 0, 0, 1});
    EXPECT_FALSE(CheckObserverSettings(badLapse));
    EXPECT_FALSE(CheckObserverSettings(badScotoma));
    EXPECT_TRUE(CheckObserverSettings(ObserverSettings{}));
    EXPECT_THROW(SimulatedObserver(badLapse, kScreen, kDiagonal, kDistance, 1), std::invalid_argument);
    EXPECT_THROW(SimulatedObserver({}, ScreenRect{0, 0, 1920, 0}, kDiagonal, kDistance, 1),
                 std::invalid_argument);
    EXPECT_THROW(SimulatedObserver({}, kScreen, 0, kDistance, 1), std::invalid_argument);
    EXPECT_THROW(SimulatedObserver({}, kScreen, kDiagonal, std::nan(""), 1), std::invalid_argument);
}

}  // namespace
}  // namespace bv
