// Whole tests in virtual time against the simulated observer: the maps must show the field
// defects where the observer has them, and a run must be reproducible from its seed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "analysis/VisualAngle.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "QuietPrompt.h"
#include "platform/SystemInfo.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

// One dense-map cell as Cells reports it: its centre converted to degrees of visual angle, and the
// sensitivity the map holds for it.
struct CellValue {
    Degrees centre;
    float sensitivity = 0;
};

class SimulatedRun : public ::testing::Test {
protected:
    // AppState takes references to prompt and system, which are declared before app and so are
    // built first; the ini path in the temp directory gives AppState a file name of its own.
    SimulatedRun()
        : app(prompt, system, (std::filesystem::temp_directory_path() / "bv-simrun-unused.ini").string()) {}

    // One complete test; `configure` adjusts the document's working set before the run.
    VirtualRunSummary Run(CBlinkvaleDoc& doc, const ObserverSettings& settings, int64_t start,
                          const std::function<void(CParam&)>& configure = {}) {
        // OnNewDocument must succeed before the working set is touched. The overrides after it
        // turn the automatic grid off and fix 8 rows, 2 scans and integr and interopt at 0, so
        // every run starts from the same set unless configure changes it.
        EXPECT_TRUE(doc.OnNewDocument(1e9));
        doc.m_param.iautogrid = 0;
        doc.m_param.nflashy = 8;
        doc.m_param.nscan = 2;
        doc.m_param.integr = 0;
        doc.m_param.interopt = 0;
        if (configure) configure(doc.m_param);
        // Called after configure, so the copies are refreshed from the working set as configure
        // left it.
        doc.RefreshRunCopies(true);
        VirtualRunOptions options;
        options.wallStart = start;
        // The observer's seed is start times 7919, and the run's wall start is start too, so equal
        // starts give equal runs and different starts give different ones.
        SimulatedObserver observer(settings, options.screen, doc.m_param.fscreen, doc.m_param.fdisthead,
                                   static_cast<uint64_t>(start) * 7919u);
        VirtualRun run(observer, options);
        return run.Run(doc);
    }

    // Each cell's centre is the mean of its four corners: k / 2 picks row i or i + 1 and k % 2
    // picks column j or j + 1. The mean is converted from pixels to degrees with the document's
    // screen size and head distance. Cells come row by row.
    static std::vector<CellValue> Cells(const CBlinkvaleDoc& doc) {
        const VisualAngle angle(doc.m_raw.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
        std::vector<CellValue> cells;
        const CDense& d = doc.m_dense;
        for (int32_t i = 0; i < d.H(); ++i) {
            for (int32_t j = 0; j < d.W(); ++j) {
                double x = 0, y = 0;
                for (int k = 0; k < 4; ++k) {
                    x += d.Corner(i + k / 2, j + k % 2).x / 4.0;
                    y += d.Corner(i + k / 2, j + k % 2).y / 4.0;
                }
                cells.push_back({angle.FromPixels(x, y), d.Sensitivity(i, j)});
            }
        }
        return cells;
    }

    static double Distance(Degrees a, double x, double y) { return std::hypot(a.x - x, a.y - y); }

    QuietPrompt prompt;
    FixedSystemInfo system{std::string("sim"), std::string("127.0.0.1")};
    AppState app;
};

TEST_F(SimulatedRun, HealthyObserverSeesNearlyEveryFlash) {
    // idynmode 0 and 1 are each run once; adding dynamic to the start gives each run its own seed.
    for (const int dynamic : {0, 1}) {
        CBlinkvaleDoc doc(app);
        ObserverSettings healthy;
        healthy.falsePositivesPerMinute = 0;
        const VirtualRunSummary s = Run(doc, healthy, 1767225600 + dynamic,
                                        [&](CParam& p) { p.idynmode = dynamic; });
        ASSERT_TRUE(s.completed) << "dynamic " << dynamic;
        EXPECT_GT(s.flashes, 100);
        // The blind spot and the far periphery cost a few; nearly everything else is seen.
        EXPECT_GT(s.hits, 0.85 * (s.flashes - s.repeats)) << "dynamic " << dynamic;
        EXPECT_EQ(doc.m_evaluated, 1);
        EXPECT_EQ(doc.m_noMeasurement, 0);
        EXPECT_GT(doc.m_dense.W(), 0);
        EXPECT_GT(s.averageResponseTime, 0.3);
    }
}

TEST_F(SimulatedRun, DeepScotomaShowsWhereItIs) {
    CBlinkvaleDoc doc(app);
    ObserverSettings settings;
    settings.falsePositivesPerMinute = 0;
    // The checks below treat (12, 6) as the centre of this scotoma.
    settings.scotomas.push_back(Scotoma{12, 6, 6, 1.0});
    const VirtualRunSummary s = Run(doc, settings, 1767225700, [](CParam& p) { p.idynmode = 0; });
    ASSERT_TRUE(s.completed);
    double inside = 0, outside = 0;
    int nInside = 0, nOutside = 0;
    for (const CellValue& c : Cells(doc)) {
        // Cells within 6° of (15, −1.5), where the next test looks for the blind spot, are kept
        // out of the outside mean so the blind spot cannot lower it.
        const bool nearBlindSpot = Distance(c.centre, 15, -1.5) < 6;
        // Inside means closer than 4.5° to the scotoma's centre; outside means farther than 10°
        // from it, away from the blind spot and within 20° of fixation, which leaves a ring
        // between that counts for neither.
        if (Distance(c.centre, 12, 6) < 4.5) {
            inside += c.sensitivity;
            ++nInside;
        } else if (Distance(c.centre, 12, 6) > 10 && !nearBlindSpot && std::hypot(c.centre.x, c.centre.y) < 20) {
            outside += c.sensitivity;
            ++nOutside;
        }
    }
    ASSERT_GT(nInside, 0);
    ASSERT_GT(nOutside, 3);
    EXPECT_LT(inside / nInside, 0.5 * (outside / nOutside))
        << "inside " << inside / nInside << " outside " << outside / nOutside;
}

TEST_F(SimulatedRun, BlindSpotOfTheRightEyeAppearsTemporallyBelowTheMeridian) {
    CBlinkvaleDoc doc(app);
    ObserverSettings settings;
    settings.falsePositivesPerMinute = 0;
    settings.lapseRate = 0;
    // With no false presses, no lapses and a steady gaze, missed flashes near the blind spot come
    // from the observer's field rather than from noise.
    settings.fixationSd = 0.2;
    const VirtualRunSummary s = Run(doc, settings, 1767225800, [](CParam& p) {
        p.idynmode = 0;
        // 12 rows instead of 8 give a finer grid, so that some cell's centre falls within 3° of
        // the blind spot, as the check below requires.
        p.nflashy = 12;
    });
    ASSERT_TRUE(s.completed);
    // The cell nearest the blind spot's centre is among the least sensitive of its ring.
    const std::vector<CellValue> cells = Cells(doc);
    const CellValue* nearest = nullptr;
    for (const CellValue& c : cells) {
        if (nearest == nullptr || Distance(c.centre, 15, -1.5) < Distance(nearest->centre, 15, -1.5)) nearest = &c;
    }
    ASSERT_NE(nearest, nullptr);
    ASSERT_LT(Distance(nearest->centre, 15, -1.5), 3.0) << "the grid does not reach the blind spot";
    double mirrored = 0;
    int n = 0;
    for (const CellValue& c : cells) {
        // (−15, −1.5) is the blind spot's position mirrored across the vertical meridian, and the
        // cells around it set the level that the nearest cell must fall below.
        if (Distance(c.centre, -15, -1.5) < 3.0) {
            mirrored += c.sensitivity;
            ++n;
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_LT(nearest->sensitivity, 0.5 * mirrored / n);
}

// Presses without a flash land on the latest flash shown with a long response time: the timing
// window throws them out. (Only a press within dreactime of the run's very first flash counts as
// too early; the recording tests cover that case with a scripted press.)
TEST_F(SimulatedRun, NoisyObserverLeavesAnswersOutsideTheWindow) {
    CBlinkvaleDoc doc(app);
    ObserverSettings noisy;
    // 30 unprompted presses per minute and a lapse rate of 0.1 give the timing window presses to
    // reject.
    noisy.falsePositivesPerMinute = 30;
    noisy.lapseRate = 0.1;
    const VirtualRunSummary s = Run(doc, noisy, 1767225900, [](CParam& p) { p.idynmode = 0; });
    ASSERT_TRUE(s.completed);
    EXPECT_GT(doc.m_raw.noutside, 0);
    // Some responses are not counted as hits: nresps above nhits.
    EXPECT_GT(doc.m_raw.nresps, doc.m_raw.nhits);

    CBlinkvaleDoc calm(app);
    ObserverSettings quiet;
    quiet.falsePositivesPerMinute = 0;
    quiet.lapseRate = 0;
    // The same start with a quiet observer serves as the baseline for noutside.
    ASSERT_TRUE(Run(calm, quiet, 1767225900, [](CParam& p) { p.idynmode = 0; }).completed);
    EXPECT_LT(calm.m_raw.noutside, doc.m_raw.noutside);
}

TEST_F(SimulatedRun, SameSeedGivesTheSameRecord) {
    CBlinkvaleDoc first(app);
    ObserverSettings settings;
    ASSERT_TRUE(Run(first, settings, 1767226000).completed);
    CBlinkvaleDoc second(app);
    ASSERT_TRUE(Run(second, settings, 1767226000).completed);
    // Two runs from the same start store identical records.
    EXPECT_TRUE(first.m_raw.SameStoredFields(second.m_raw));
    CBlinkvaleDoc other(app);
    ASSERT_TRUE(Run(other, settings, 1767226001).completed);
    // A start only one higher changes the seed and the wall start, and the stored record differs.
    EXPECT_FALSE(first.m_raw.SameStoredFields(other.m_raw));
}

}  // namespace
}  // namespace bv
