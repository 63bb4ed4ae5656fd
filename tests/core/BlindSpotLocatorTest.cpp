// The blind-spot search before the grid, against an eye described by a function: an ellipse
// of the size of a real blind spot wherever the head puts it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testrun/BlindSpotLocator.h"

namespace bv {
namespace {

using Eye = std::function<bool(Degrees)>;  // seen?

Eye BlindAt(double cx, double cy) {
    return [=](Degrees d) {
        const double u = (d.x - cx) / 2.75, v = (d.y - cy) / 3.75;
        return u * u + v * v > 1.0;
    };
}

BlindSpotLocator Search(const Eye& eye, uint32_t seed = 7) {
    BlindSpotLocator locator(seed);
    locator.Start();
    int guard = 0;
    while (const std::optional<Degrees> at = locator.Next()) {
        locator.Outcome(eye(*at));
        if (++guard > 100) break;
    }
    EXPECT_LT(guard, 30) << "a search must stay short";
    return locator;
}

TEST(BlindSpotLocator, FindsTheCentreOnEitherSideAndAtOtherDistances) {
    struct Case {
        double x, y;
        int side;
    };
    // 12.5° and 18.4° are where a blind spot at 15.5° appears with the head 20 % nearer or farther.
    for (const Case c : {Case{15.5, -1.5, 1}, Case{-14.2, -0.8, -1}, Case{12.5, -1.2, 1}, Case{-18.4, -2.3, -1},
                         Case{16.6, -0.4, 1}}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            const BlindSpotLocator l = Search(BlindAt(c.x, c.y), seed);
            ASSERT_EQ(l.result(), BlindSpotLocator::Result::Found) << c.x << "," << c.y;
            EXPECT_EQ(l.side(), c.side);
            // Three bisection steps per edge: within half the last interval of each edge.
            EXPECT_NEAR(l.centre().x, c.x, 0.4) << c.x;
            EXPECT_NEAR(l.centre().y, c.y, 0.5) << c.y;
            EXPECT_GT(l.uncertainty().x, 0.0);
            EXPECT_LT(l.uncertainty().x, 0.3);
        }
    }
}

TEST(BlindSpotLocator, NotFoundWhenBothOrNeitherSideIsBlind) {
    // Both eyes open (or the head far off): everything is seen.
    EXPECT_EQ(Search([](Degrees) { return true; }).result(), BlindSpotLocator::Result::NotFound);
    // Nothing seen at all: no side can be told.
    EXPECT_EQ(Search([](Degrees) { return false; }).result(), BlindSpotLocator::Result::NotFound);
    // A probe missed once only (a lapse) is shown again and then counts as seen.
    int lapses = 1;
    const BlindSpotLocator l = Search([&](Degrees d) {
        if (d.x < 0 && lapses > 0) {
            --lapses;
            return false;
        }
        return BlindAt(15.5, -1.5)(d);
    });
    EXPECT_EQ(l.result(), BlindSpotLocator::Result::Found);
    EXPECT_EQ(l.side(), 1);
}

TEST(BlindSpotLocator, StartsAfreshWhenAskedAgain) {
    BlindSpotLocator l(3);
    l.Start();
    while (const auto at = l.Next()) l.Outcome(true);
    ASSERT_EQ(l.result(), BlindSpotLocator::Result::NotFound);
    l.Start();
    EXPECT_EQ(l.result(), BlindSpotLocator::Result::Pending);
    while (const auto at = l.Next()) l.Outcome(BlindAt(-15.5, -1.5)(*at));
    EXPECT_EQ(l.result(), BlindSpotLocator::Result::Found);
    EXPECT_EQ(l.side(), -1);
}

}  // namespace
}  // namespace bv
