// Whole test runs in virtual time: static, dynamic and automatic mode from the start key to the
// stored result, with an observer that answers by a script.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "RunControllerTestSupport.h"
#include "testrun/VirtualRun.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

using testing_support::RunWorld;
using testing_support::ScriptedObserver;

constexpr int32_t kPerScan = 15;  // 5 columns × 3 rows on 1920 × 1080

TEST(VirtualRunWhole, StaticRunRecordsEveryPositionOfEveryScanAndStoresTheResult) {
    RunWorld w;
    w.Set([](CParam& p) { p.nscan = 2; });
    ScriptedObserver observer;
    VirtualRun run(observer);
    const VirtualRunSummary s = run.Run(*w.doc);

    ASSERT_TRUE(s.started);
    EXPECT_TRUE(s.completed);
    EXPECT_EQ(s.flashes, 2 * kPerScan);
    EXPECT_EQ(s.hits, 2 * kPerScan);
    EXPECT_EQ(s.misses, 0);
    EXPECT_NEAR(s.averageResponseTime, 0.4, 1e-6);
    EXPECT_EQ(observer.flashes, 2 * kPerScan);
    // Every position of every scan was shown once.
    std::set<std::pair<int32_t, int32_t>> places;
    for (const ShownFlash& f : observer.shown) places.insert({f.x, f.y});
    EXPECT_EQ(places.size(), size_t{2 * kPerScan});

    const CBlinkvaleDoc& doc = *w.doc;
    EXPECT_EQ(doc.m_evaluated, 1);
    EXPECT_EQ(doc.m_noMeasurement, 0);
    EXPECT_EQ(w.app->emptyDocCount, 0);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_param.imeasurs, 1);
    EXPECT_EQ(doc.m_paramSaved.imeasurs, 1);
    EXPECT_EQ(doc.m_paramSaved.iseptime, 800);
    EXPECT_EQ(doc.m_paramSaved.nflashx, 5);
    EXPECT_EQ(doc.m_raw.tmeasured, 1'700'000'000 + static_cast<int64_t>(s.durationSec));
    EXPECT_GT(doc.m_dense.W(), 0) << "maps built";
    // Separations of 800 to 1600 ms per flash.
    EXPECT_GT(s.durationSec, 2 * kPerScan * 0.8);
    EXPECT_LT(s.durationSec, 2 * kPerScan * 1.7 + 1);
    EXPECT_FALSE(run.rig().window().shown);
    EXPECT_FALSE(run.rig().window().cursorHidden);
    EXPECT_FALSE(run.rig().timers().IsSet(kMainTimerId));
}

TEST(VirtualRunWhole, DynamicRunFillsEverySlot) {
    RunWorld w;
    w.Set([](CParam& p) {
        p.idynmode = 1;
        p.nscan = 2;
    });
    ScriptedObserver observer;
    observer.rampStep = 6;
    VirtualRun run(observer);
    const VirtualRunSummary s = run.Run(*w.doc);

    ASSERT_TRUE(s.completed);
    const int32_t prompts = 3;  // trunc(15 · 0.2 + 0.5)
    EXPECT_EQ(w.doc->m_raw.nslots, 2 * (kPerScan + prompts));
    EXPECT_EQ(s.flashes, w.doc->m_raw.nslots);
    EXPECT_EQ(observer.ramps, 2 * kPerScan);
    EXPECT_EQ(observer.flashes, 2 * prompts);  // prompt flashes
    for (const ShownFlash& f : observer.shown) EXPECT_TRUE(f.prompt);
    EXPECT_EQ(s.misses, 0);
    EXPECT_EQ(w.doc->m_paramSaved.njump, prompts);
}

// A ramp answered at its fifth step records the size and brightness it had reached.
TEST(VirtualRunWhole, RampAnsweredAtItsFifthStepRecordsThatStep) {
    RunWorld w;
    w.Set([](CParam& p) {
        p.idynmode = 1;
        p.fdynjump = 0.0f;
    });
    ScriptedObserver observer;
    observer.rampStep = 4;      // ignition is step 0
    observer.reaction = 0.01;   // pressed before the next step
    VirtualRun run(observer);
    ASSERT_TRUE(run.Run(*w.doc).completed);

    const CRawdata& raw = w.doc->m_raw;
    const CParam& p = w.doc->m_param;
    const float growth = w.doc->m_flash.ramp().growth;
    const float step = w.doc->m_flash.ramp().brightStep;
    ASSERT_EQ(raw.nflashes, kPerScan);
    ASSERT_EQ(raw.nresps, kPerScan);
    float size = p.fdycrsmin;
    float bright = p.fdynbrmin;
    for (int i = 0; i < 4; ++i) {
        size *= growth;
        bright += step;
    }
    for (int32_t i = 0; i < raw.nflashes; ++i) {
        EXPECT_FLOAT_EQ(raw.flashes[i].fsize, size) << i;
        EXPECT_FLOAT_EQ(raw.flashes[i].fbright, bright) << i;
        EXPECT_EQ(raw.flashes[i].fdurms, static_cast<float>(p.lfldytime));
    }
    // Four ramp ticks of idynupd after ignition, then the reaction.
    EXPECT_NEAR(raw.responses[0].drtresp, 4 * p.idynupd / 1000.0 + 0.01, 1e-6);
}

TEST(VirtualRunWhole, AutomaticModeCalibratesThenRunsTheStaticTest) {
    RunWorld w;
    w.Set([](CParam& p) { p.iautomode = 1; });
    ScriptedObserver observer;
    observer.reaction = 0.35;
    VirtualRun run(observer);
    const VirtualRunSummary s = run.Run(*w.doc);

    ASSERT_TRUE(s.completed);
    const CParam& p = w.doc->m_param;
    EXPECT_GE(s.calibrationSteps, static_cast<float>(p.icrsmin));
    EXPECT_LE(s.calibrationSteps, static_cast<float>(p.icrsmax + 1));
    EXPECT_GE(s.flashSize, p.crsmin);
    EXPECT_LE(s.flashSize, p.crsmax);
    // Every calibration flash was answered after 0.35 s. The running mean of the latencies
    // starts from dlymax as its first value; the separation is fsecure times the mean.
    double delay = p.dlymax;
    for (int t = 1; t < static_cast<int>(s.calibrationSteps); ++t) delay = (t * delay + 0.35) / (t + 1);
    EXPECT_NEAR(s.separationMs, p.fsecure * 1000.0 * delay, 1.0);
    EXPECT_LT(s.separationMs, static_cast<int32_t>(p.fsecure * 1000.0f * p.dlymax));
    EXPECT_EQ(w.doc->m_paramSaved.iseptime, s.separationMs);
    EXPECT_FLOAT_EQ(w.doc->m_paramSaved.crsused, s.flashSize);
    EXPECT_EQ(s.flashes, kPerScan);
    // The calibration flashes came before the test's, and none of them is in the record.
    EXPECT_EQ(observer.flashes, static_cast<int>(s.calibrationSteps) - 1 + kPerScan);
}

// Same start time and same answers: the same flashes at the same times, in the same order.
TEST(VirtualRunWhole, SameStartAndAnswersGiveTheSameRecord) {
    auto once = [](int64_t wallStart, int32_t idynmode) {
        RunWorld w;
        w.Set([&](CParam& p) {
            p.idynmode = idynmode;
            p.nscan = 2;
            p.irepeatm = 2;
        });
        ScriptedObserver observer;
        observer.answerFlash = [](int n) { return n % 3 != 1; };
        observer.rampStep = 5;
        observer.spontaneous = {3.3, 17.25};
        VirtualRunOptions options;
        options.wallStart = wallStart;
        VirtualRun run(observer, options);
        EXPECT_TRUE(run.Run(*w.doc).completed);
        return w.doc->m_raw;
    };
    for (int32_t mode : {0, 1}) {
        const CRawdata a = once(1'700'000'000, mode);
        const CRawdata b = once(1'700'000'000, mode);
        EXPECT_TRUE(a.SameStoredFields(b)) << mode;
        ASSERT_EQ(a.nflashes, b.nflashes);
        for (int32_t i = 0; i < a.nflashes; ++i) EXPECT_EQ(a.flashes[i], b.flashes[i]) << mode << " " << i;
        const CRawdata c = once(1'700'000'123, mode);
        bool differs = false;
        for (int32_t i = 0; i < std::min(a.nflashes, c.nflashes); ++i)
            differs = differs || a.flashes[i].ix != c.flashes[i].ix || a.flashes[i].dtflash != c.flashes[i].dtflash;
        EXPECT_TRUE(differs) << "another seed must give another run, mode " << mode;
    }
}

// Unanswered flashes come back up to irepeatm times; only their last showing stays recorded.
TEST(VirtualRunWhole, UnansweredFlashesAreRepeatedAndCounted) {
    struct Case {
        int32_t irepeatm;
        int answeredAt;  // the showing of each position that is answered (1 = first); 0: none
    };
    for (const Case& c : {Case{0, 2}, Case{2, 2}, Case{2, 3}, Case{2, 0}, Case{1, 0}}) {
        RunWorld w;
        w.Set([&](CParam& p) { p.irepeatm = c.irepeatm; });
        ScriptedObserver observer;
        std::map<std::pair<int32_t, int32_t>, int> showings;
        observer.answerFlash = [&](int n) {
            const ShownFlash& f = observer.shown[static_cast<size_t>(n)];
            return ++showings[{f.x, f.y}] == c.answeredAt;
        };
        VirtualRun run(observer);
        const VirtualRunSummary s = run.Run(*w.doc);
        ASSERT_TRUE(s.completed) << c.irepeatm << " " << c.answeredAt;
        const bool answered = c.answeredAt != 0 && c.answeredAt <= c.irepeatm + 1;
        const int shows = answered ? c.answeredAt : c.irepeatm + 1;
        EXPECT_EQ(s.flashes, kPerScan) << c.irepeatm << " " << c.answeredAt;
        EXPECT_EQ(observer.flashes, shows * kPerScan) << c.irepeatm << " " << c.answeredAt;
        EXPECT_EQ(s.misses, (answered ? shows - 1 : shows) * kPerScan) << c.irepeatm << " " << c.answeredAt;
        EXPECT_EQ(s.repeats, (shows - 1) * kPerScan) << c.irepeatm << " " << c.answeredAt;
        EXPECT_EQ(s.hits, answered ? kPerScan : 0) << c.irepeatm << " " << c.answeredAt;
        // Every finished run is a measurement to keep, also one without a single hit.
        EXPECT_TRUE(w.doc->IsModified()) << c.irepeatm << " " << c.answeredAt;
        EXPECT_EQ(w.doc->m_evaluated, 1);
    }
}

// A pause after an unanswered flash shows the same entry again at once, overwriting its record
// without counting it as missed.
TEST(VirtualRunWhole, PauseAfterAnUnansweredFlashShowsItAgain) {
    RunWorld w;
    w.Set([](CParam& p) { p.irepeatm = 0; });
    ScriptedObserver observer;
    observer.answerFlash = [](int n) { return n != 4; };
    // The observer pauses at the main tick after the fifth flash.
    VirtualRun run(observer);
    std::optional<ShownFlash> fifth;
    run.rig().onFlash = [&, inner = run.rig().onFlash](const FlashEvent& e) {
        inner(e);
        if (observer.flashes == 5 && !fifth) {
            fifth = observer.shown.back();
            observer.pauseAfter = observer.shown.back().onset;
        }
    };
    const VirtualRunSummary s = run.Run(*w.doc);
    ASSERT_TRUE(s.completed);
    EXPECT_EQ(s.pauses, 1);
    ASSERT_GE(observer.shown.size(), 6u);
    EXPECT_EQ(observer.shown[5].x, fifth->x);
    EXPECT_EQ(observer.shown[5].y, fifth->y);
    EXPECT_GT(observer.shown[5].onset, fifth->onset + observer.pauseLength);
    EXPECT_EQ(s.flashes, kPerScan);
    EXPECT_EQ(s.misses, 0);
    EXPECT_EQ(s.hits, kPerScan);
    EXPECT_EQ(s.repeats, 0);
}

// The focus ring keeps being drawn while flashes are held and while the run waits.
TEST(VirtualRunWhole, RingFramesFollowEachOtherEveryMtimcirc) {
    RunWorld w;
    RecordingCanvas canvas;
    VirtualRunOptions options;
    options.canvas = &canvas;
    ScriptedObserver observer;
    VirtualRun run(observer, options);
    const VirtualRunSummary s = run.Run(*w.doc);
    ASSERT_TRUE(s.completed);
    const double expected = s.durationSec * 1000.0 / w.doc->m_param.mtimcirc;
    EXPECT_NEAR(static_cast<double>(s.ringFrames), expected, 2.0);
    // Each frame draws its ring (an ellipse, or a vertical line edge-on) after erasing the last.
    const auto ellipses = canvas.OfKind(DrawCall::Kind::Ellipse);
    EXPECT_GE(static_cast<int64_t>(ellipses.size()), s.ringFrames);
    EXPECT_LE(static_cast<int64_t>(ellipses.size()), 2 * s.ringFrames);
}

TEST(VirtualRunWhole, RunThatIsNotAllowedToStartReportsSo) {
    RunWorld w;
    w.doc->m_acceptsMeasurement = 0;
    ScriptedObserver observer;
    VirtualRun run(observer);
    const VirtualRunSummary s = run.Run(*w.doc);
    EXPECT_FALSE(s.started);
    EXPECT_FALSE(s.completed);
    EXPECT_TRUE(w.prompt.Showed(kMsgActivate, "Activation Error"));
}

}  // namespace
}  // namespace bv
