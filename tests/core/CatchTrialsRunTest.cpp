// Catch trials in whole runs of virtual time: the blind spot located before the grid, checks,
// blanks and stronger flashes between grid flashes and never two in a row, the reminder pause,
// the search repeated, and the grid itself exactly what it is without them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>

#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
#include "analysis/VisualAngle.h"
#include "compare/EyeComment.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "QuietPrompt.h"
#include "platform/SystemInfo.h"
#include "testrun/CatchTrials.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv {
namespace {

// An eye that answers every flash it sees 0.4 s after it appears, ignores ramps until they are
// large, and has a blind spot as long as `blindUntil` (seconds of the run) has not passed.
class ScriptedEye final : public Observer {
public:
    ScriptedEye(const ScreenRect& screen, float fscreen, float fdisthead) : angle_(screen, fscreen, fdisthead) {}
    std::optional<double> OnFlash(const ShownFlash& f, double) override {
        ++flashes;
        if (Blind(f, f.onset)) return std::nullopt;
        return f.onset + 0.4;
    }
    std::optional<double> OnRampStep(const ShownFlash& f, int step) override {
        if (step < 5 || Blind(f, f.onset)) return std::nullopt;
        return f.onset + 0.4;
    }
    std::vector<double> SpontaneousPresses(double, double) override { return {}; }
    std::optional<double> PauseAt(double) override { return std::nullopt; }

    double blindUntil = 1e9;
    bool hasBlindSpot = true;
    int flashes = 0;

private:
    bool Blind(const ShownFlash& f, double t) const {
        if (!hasBlindSpot || t >= blindUntil) return false;
        const Degrees d = angle_.FromPixels(f.x, f.y);
        const double u = (d.x - 15.5) / 2.75, v = (d.y + 1.5) / 3.75;
        return u * u + v * v <= 1.0;
    }
    VisualAngle angle_;
};

class CatchTrialsRun : public ::testing::Test {
protected:
    CatchTrialsRun() : app(prompt, system, (std::filesystem::temp_directory_path() / "bv-catch-unused.ini").string()) {}

    void Prepare(CBlinkvaleDoc& doc, bool catches, int dynamic) {
        ASSERT_TRUE(doc.OnNewDocument(1e9));
        doc.m_param.iautogrid = 0;
        doc.m_param.nflashy = 8;
        doc.m_param.nscan = 2;
        doc.m_param.irepeatm = 0;  // no requeues: every grid entry keeps its record
        doc.m_param.idynmode = dynamic;
        doc.m_param.icatch = catches ? 1 : 0;
        doc.RefreshRunCopies(true);
    }

    VirtualRunSummary RunWith(CBlinkvaleDoc& doc, Observer& eye, int64_t start = 1767225600) {
        VirtualRunOptions options;
        options.wallStart = start;
        VirtualRun run(eye, options);
        return run.Run(doc);
    }

    // Onsets of every presentation, grid and catch, in time order: true for a catch one.
    static std::vector<std::pair<double, bool>> Timeline(const CRawdata& raw) {
        std::vector<std::pair<double, bool>> t;
        for (int32_t i = 0; i < raw.nflashes; ++i) t.emplace_back(raw.flashes[static_cast<size_t>(i)].dtflash, false);
        for (const CatchEvent& e : raw.catches.events) {
            if (e.kind != CatchKind::StrayPress && e.kind != CatchKind::Locate) t.emplace_back(e.onset, true);
        }
        std::sort(t.begin(), t.end());
        return t;
    }

    QuietPrompt prompt;
    FixedSystemInfo system{std::string("sim"), std::string("127.0.0.1")};
    AppState app;
};

TEST_F(CatchTrialsRun, SteadyEyeIsLocatedCheckedAndJudgedReliable) {
    for (const int dynamic : {0, 1}) {
        CBlinkvaleDoc doc(app);
        Prepare(doc, true, dynamic);
        ScriptedEye eye(ScreenRect{0, 0, 1920, 1080}, doc.m_param.fscreen, doc.m_param.fdisthead);
        const VirtualRunSummary s = RunWith(doc, eye);
        ASSERT_TRUE(s.completed) << dynamic;
        const CatchRecord& c = doc.m_raw.catches;
        ASSERT_TRUE(c.present);
        ASSERT_EQ(c.blindSpot.status, BlindSpotStatus::Found);
        const BlindSpotCheck b = CheckBlindSpot(doc.m_raw, doc.m_paramSaved);
        EXPECT_EQ(b.source, BlindSpotCheck::Source::Mapped);
        EXPECT_TRUE(b.rightEye);
        EXPECT_NEAR(b.centre.x, 15.5, 0.5);
        EXPECT_NEAR(b.centre.y, -1.5, 0.6);
        EXPECT_TRUE(b.distanceFits);
        const Reliability r = AssessReliability(doc.m_raw);
        EXPECT_GE(r.fixationChecks, 12) << "at least the minimum of checks";
        EXPECT_EQ(r.fixationLosses, 0);
        EXPECT_GE(r.blankTrials, 2);
        EXPECT_GE(r.falseNegativeTrials, 2);
        EXPECT_EQ(r.falseNegatives, 0);
        EXPECT_EQ(r.strayPresses, 0);
        EXPECT_EQ(r.verdict, Reliability::Verdict::Reliable);
        EXPECT_EQ(s.runPauses, 0);
        EXPECT_GT(c.extraSeconds, 5.0);
        // The comment named no eye: the located blind spot names it, in the file and on the page.
        EXPECT_TRUE(NameLocatedEye(doc));
        EXPECT_EQ(EyeFromComment(doc.m_paramSaved.comment), TestedEye::kRight) << doc.m_paramSaved.comment;
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(NameLocatedEye(doc)) << "named once";
        // Never two catch presentations in a row, and the locating before the first grid flash.
        const auto timeline = Timeline(doc.m_raw);
        for (size_t i = 1; i < timeline.size(); ++i) {
            EXPECT_FALSE(timeline[i].second && timeline[i - 1].second) << "two in a row at " << timeline[i].first;
        }
        for (const CatchEvent& e : c.events) {
            if (e.kind == CatchKind::Locate) {
                EXPECT_LT(e.onset, doc.m_raw.flashes[0].dtflash);
            }
        }
        // A stronger flash repeats a position that was seen, at four times its strength or the
        // largest size the test allows.
        for (const CatchEvent& e : c.events) {
            if (e.kind != CatchKind::FalseNegative) continue;
            const int32_t slot = doc.m_raw.gridslot[static_cast<size_t>(e.gridIndex)];
            const FlashRecord& f = doc.m_raw.flashes[static_cast<size_t>(slot)];
            EXPECT_EQ(e.x, f.ix);
            EXPECT_EQ(e.y, f.iy);
            EXPECT_GT(e.size * e.brightness, 1.99f * f.fsize * f.fbright);
        }
    }
}

TEST_F(CatchTrialsRun, GridIsTheSameWithAndWithoutCatchTrials) {
    std::vector<FlashRecord> grids[2];
    for (const bool catches : {false, true}) {
        CBlinkvaleDoc doc(app);
        Prepare(doc, catches, 0);
        ScriptedEye eye(ScreenRect{0, 0, 1920, 1080}, doc.m_param.fscreen, doc.m_param.fdisthead);
        ASSERT_TRUE(RunWith(doc, eye).completed);
        EXPECT_EQ(doc.m_raw.catches.present, catches);
        for (size_t v = 0; v < doc.m_raw.gridslot.size(); ++v) {
            const int32_t slot = doc.m_raw.gridslot[v];
            ASSERT_GE(slot, 0);
            grids[catches ? 1 : 0].push_back(doc.m_raw.flashes[static_cast<size_t>(slot)]);
        }
    }
    ASSERT_EQ(grids[0].size(), grids[1].size());
    for (size_t i = 0; i < grids[0].size(); ++i) {
        EXPECT_EQ(grids[0][i].ix, grids[1][i].ix) << i;
        EXPECT_EQ(grids[0][i].iy, grids[1][i].iy) << i;
        EXPECT_EQ(grids[0][i].fsize, grids[1][i].fsize) << i;
    }
}

TEST_F(CatchTrialsRun, EyeThatFollowsTheFlashesIsRemindedAndSearchedAgain) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, true, 0);
    ScriptedEye eye(ScreenRect{0, 0, 1920, 1080}, doc.m_param.fscreen, doc.m_param.fdisthead);
    eye.blindUntil = 45.0;  // located, then the eye wanders and sees the blind-spot place too
    const VirtualRunSummary s = RunWith(doc, eye);
    ASSERT_TRUE(s.completed);
    const CatchRecord& c = doc.m_raw.catches;
    const Reliability r = AssessReliability(doc.m_raw);
    EXPECT_GE(r.fixationLosses, 2);
    EXPECT_EQ(r.verdict, Reliability::Verdict::Low);
    EXPECT_EQ(r.reasons.at(0).rfind("fixation losses", 0), 0u);
    EXPECT_GE(c.reminderPauses, 2);
    EXPECT_GE(s.runPauses, c.reminderPauses);
    // After the second reminder the blind spot is looked for again.
    double firstCheck = 1e9, lastLocate = 0;
    for (const CatchEvent& e : c.events) {
        if (e.kind == CatchKind::BlindSpot) firstCheck = std::min(firstCheck, e.onset);
        if (e.kind == CatchKind::Locate) lastLocate = std::max(lastLocate, e.onset);
    }
    EXPECT_GT(lastLocate, firstCheck);
}

TEST_F(CatchTrialsRun, NoBlindSpotPausesOnceWithTheInstructionThenGoesOnWithoutChecks) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, true, 1);
    ScriptedEye eye(ScreenRect{0, 0, 1920, 1080}, doc.m_param.fscreen, doc.m_param.fdisthead);
    eye.hasBlindSpot = false;  // both eyes open
    const VirtualRunSummary s = RunWith(doc, eye);
    ASSERT_TRUE(s.completed);
    EXPECT_EQ(s.runPauses, 1);
    const CatchRecord& c = doc.m_raw.catches;
    EXPECT_EQ(c.blindSpot.status, BlindSpotStatus::NotFound);
    const Reliability r = AssessReliability(doc.m_raw);
    EXPECT_EQ(r.fixationChecks, 0);
    EXPECT_GT(r.blankTrials, 0);
    EXPECT_EQ(r.verdict, Reliability::Verdict::Low);
    EXPECT_NE(ReliabilityVerdictLine(r).find("blind spot not found"), std::string::npos);
    EXPECT_EQ(CheckBlindSpot(doc.m_raw, doc.m_paramSaved).source, BlindSpotCheck::Source::Grid);
}

// Presses go to the latest presentation shown at least dreactime before them; a second press
// and a press after the answer window are stray.
TEST(CatchTrialsPresses, AttributionAndStrayPresses) {
    CatchRecord record;
    CatchTrials catches;
    CatchConfig config;
    config.on = true;
    CatchRunGeometry g;
    g.screen = {0, 0, 1920, 1080};
    g.fscreen = 20;
    g.fdisthead = 20;
    g.width = 1920;
    g.height = 1080;
    g.flashSize = 0.01f;
    g.dreactime = 0.14;
    catches.Begin(config, g, 100, 1, record);
    ASSERT_TRUE(catches.active());
    CatchPresentation blank;
    blank.kind = CatchKind::Blank;
    catches.Presented(blank, 10.0);
    // A grid flash at 10.5 s: at 10.6 s it is too young to be answered, so the caller names no
    // grid flash and the blank takes the press; at 10.7 s the grid flash takes it.
    EXPECT_TRUE(catches.TakePress(10.6, -1e300));
    EXPECT_FALSE(catches.TakePress(10.7, 10.5));
    EXPECT_EQ(record.events.back().answered, 1);
    EXPECT_NEAR(record.events.back().rt, 0.6, 1e-12);
    catches.Presented(blank, 20.0);
    const size_t second = record.events.size() - 1;
    // Too soon for the new blank: the earlier one's press, which it already has: stray.
    EXPECT_TRUE(catches.TakePress(20.1, -1e300));
    EXPECT_EQ(record.events.back().kind, CatchKind::StrayPress);
    EXPECT_TRUE(catches.TakePress(20.5, -1e300));
    EXPECT_EQ(record.events[second].answered, 1);
    EXPECT_TRUE(catches.TakePress(20.7, -1e300));  // a second press
    EXPECT_EQ(record.events.back().kind, CatchKind::StrayPress);
    catches.Presented(blank, 30.0);
    const size_t third = record.events.size() - 1;
    EXPECT_TRUE(catches.TakePress(31.5, -1e300));  // after the answer window
    EXPECT_EQ(record.events[third].answered, 0);
    EXPECT_EQ(record.events.back().kind, CatchKind::StrayPress);
    catches.Stop();
    EXPECT_FALSE(catches.TakePress(30.0, -1e300));
}

}  // namespace
}  // namespace bv
