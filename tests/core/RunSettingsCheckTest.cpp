// Settings a scripted test must refuse instead of running on quietly corrected values.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testrun/RunSettingsCheck.h"

namespace bv {
namespace {

// Each case changes one setting from the defaults and states whether a run is allowed; boundary
// pairs sit side by side (a 99 vs 100 ms ramp at 50 ms updates, a 1000 vs 1001 ms hold), so an
// off-by-one in the check fails one of them.
TEST(RunSettingsCheck, RefusesWhatCannotRunAndAcceptsTheDefaults) {
    // The defaults must pass, or every refusal below would prove nothing.
    EXPECT_TRUE(CheckRunSettings(CParam{}).ok);
    const struct {
        const char* what;
        std::function<void(CParam&)> change;
        bool runs;
    } cases[] = {
        {"one ring colour", [](CParam& p) { p.ncrcol = 1; }, false},
        {"two ring colours", [](CParam& p) { p.ncrcol = 2; }, true},
        {"colour set 5", [](CParam& p) { p.icolset = 4; }, false},
        {"negative colour set", [](CParam& p) { p.icolset = -1; }, false},
        {"ramp shorter than two updates", [](CParam& p) { p.lfldytime = 99; p.idynupd = 50; }, false},
        {"ramp of exactly two updates", [](CParam& p) { p.lfldytime = 100; p.idynupd = 50; }, true},
        {"short ramp in static mode", [](CParam& p) { p.idynmode = 0; p.lfldytime = 10; }, true},
        {"prompt share above 1", [](CParam& p) { p.fdynjump = 1.01f; }, false},
        // Holds beyond the timer's 1000 ms wait limit fail at every flash.
        {"flash held 1000 ms", [](CParam& p) { p.lfltime = 1000; p.icrsperi = 0; }, true},
        {"flash held 1001 ms", [](CParam& p) { p.lfltime = 1001; p.icrsperi = 0; }, false},
        {"largest lfltime", [](CParam& p) { p.lfltime = 2147483647; }, false},
        {"lengthened to 10 x 100 ms", [](CParam& p) { p.lfltime = 100; p.icrsperi = 3; p.fcrpera = 10; }, true},
        {"lengthened to 10 x 500 ms", [](CParam& p) { p.lfltime = 500; p.icrsperi = 6; p.fcrpera = 10; }, false},
        {"enlarged only, 10 x 500 ms", [](CParam& p) { p.lfltime = 500; p.icrsperi = 1; p.fcrpera = 10; }, true},
        {"lengthening by NaN", [](CParam& p) { p.lfltime = 500; p.icrsperi = 4; p.fcrpera = NAN; }, true},
    };
    // Each case starts from a fresh default CParam, so changes never add up across cases.
    for (const auto& c : cases) {
        CParam p;
        c.change(p);
        const Status s = CheckRunSettings(p);
        EXPECT_EQ(s.ok, c.runs) << c.what;
        // A refusal must carry a message to report in place of the run.
        if (!c.runs) {
            EXPECT_FALSE(s.message.empty()) << c.what;
        }
    }
}

TEST(RunSettingsCheck, FlashShorterThanOneFrameIsRefusedNamingTheSetting) {
    // Frame periods in nanoseconds: 60 Hz is about 16.7 ms and 30 Hz about 33.3 ms, so a 20 ms
    // flash fits one frame at 60 Hz but not at 30 Hz.
    const int64_t at60 = 16'666'667, at30 = 33'333'333;
    CParam p;
    p.lfltime = 20;
    EXPECT_TRUE(CheckRunSettings(p, at60).ok);
    const Status refused = CheckRunSettings(p, at30);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("lfltime 20 ms"), std::string::npos) << refused.message;
    EXPECT_NE(refused.message.find("one frame of the display (33.3 ms)"), std::string::npos) << refused.message;
    // The other checks still apply.
    p.ncrcol = 1;
    // The frame check passes at 60 Hz, so this refusal comes from the single ring colour alone.
    EXPECT_FALSE(CheckRunSettings(p, at60).ok);
}

}  // namespace
}  // namespace bv
