// Whole runs in virtual time on the virtual display: every flash held on frames, judged from the
// display's feedback and stored; a stalled display caught, the flash withdrawn and shown again,
// its answer not scored; too many such flashes reported.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QuietPrompt.h"
#include "analysis/Evaluation.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/SystemInfo.h"
#include "testrun/FlashLog.h"
#include "testrun/FrameHold.h"
#include "testrun/VirtualRun.h"
#include "view/FrameTimingText.h"
#include "view/Protocol.h"
#include "view/ReliabilityNote.h"

namespace bv {
namespace {

// Answers every flash 0.4 s after it appears on the screen, and every ramp at its fifth step.
class PromptEye final : public Observer {
public:
    std::optional<double> OnFlash(const ShownFlash& f, double) override { return f.onset + 0.4; }
    std::optional<double> OnRampStep(const ShownFlash& f, int step) override {
        return step < 5 ? std::nullopt : std::optional<double>(f.onset + 0.4);
    }
    std::vector<double> SpontaneousPresses(double, double) override { return {}; }
    std::optional<double> PauseAt(double) override { return std::nullopt; }
};

std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class FrameRun : public ::testing::Test {
protected:
    FrameRun() : app(prompt, system, (std::filesystem::temp_directory_path() / "bv-frames-unused.ini").string()) {
        std::filesystem::remove(logPath);
    }
    ~FrameRun() override { std::filesystem::remove(logPath); }

    void Prepare(CBlinkvaleDoc& doc, int32_t lfltime, int dynamic = 0) {
        ASSERT_TRUE(doc.OnNewDocument(1e9));
        doc.m_param.iautogrid = 0;
        doc.m_param.nflashy = 2;  // 3 × 2 positions on 1920 × 1080, two scans: 12 flashes
        doc.m_param.nscan = 2;
        doc.m_param.lfltime = lfltime;
        doc.m_param.idynmode = dynamic;
        doc.m_param.iautomode = 0;
        doc.m_param.icatch = 0;  // grid flashes only: the log and the held count are theirs
        doc.RefreshRunCopies(true);
    }

    QuietPrompt prompt;
    FixedSystemInfo system{std::string("sim"), std::string("127.0.0.1")};
    AppState app;
    const std::filesystem::path logPath = std::filesystem::temp_directory_path() / "bv-frame-run-log.csv";
    FlashLog log{logPath.string()};
    PromptEye eye;
};

TEST_F(FrameRun, EveryFlashIsExactStoredLoggedAndTimedFromItsPresentedOnset) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, 50);
    VirtualRunOptions options;
    options.flashLog = &log;
    VirtualRun run(eye, options);
    const VirtualRunSummary s = run.Run(doc);
    ASSERT_TRUE(s.completed);
    const CRawdata& raw = doc.m_raw;
    const FrameRecord& fr = raw.frames;
    ASSERT_TRUE(fr.present);
    EXPECT_EQ(fr.system, DisplaySystem::Virtual);
    EXPECT_EQ(fr.periodNs, 16'666'667);
    EXPECT_EQ(fr.heldFlashes, raw.nflashes);
    EXPECT_EQ(fr.invalidFlashes, 0);
    ASSERT_EQ(fr.entries.size(), static_cast<size_t>(raw.nslots));
    const int64_t period = run.rig().display()->periodCounts();
    for (int32_t i = 0; i < raw.nflashes; ++i) {
        const FrameSlot& f = fr.entries[static_cast<size_t>(i)];
        EXPECT_EQ(f.verdict, FrameVerdict::Exact) << i;
        EXPECT_EQ(f.asked, 3);
        EXPECT_EQ(f.presented, 3);
        EXPECT_EQ(f.offsetNs - f.onsetNs, 3 * period);
        EXPECT_NEAR(f.measuredMs, 50.0f, 1e-3f);
        // Onsets fall on refreshes, and dtflash is the onset.
        EXPECT_EQ((raw.qpcstart + f.onsetNs - options.clockStart) % period, 0) << i;
        EXPECT_NEAR(raw.flashes[static_cast<size_t>(i)].dtflash, static_cast<double>(f.onsetNs) / 1e9, 1e-9);
    }
    // The eye answered 0.4 s after the screen showed each flash: so say the response times.
    ASSERT_EQ(raw.nresps, raw.nflashes);
    for (int32_t r = 0; r < raw.nresps; ++r) EXPECT_NEAR(raw.responses[static_cast<size_t>(r)].drtresp, 0.4, 1e-9);
    EXPECT_EQ(raw.nhits, raw.nflashes);

    const std::vector<std::string> lines = Lines(logPath);
    ASSERT_EQ(lines.size(), static_cast<size_t>(raw.nflashes) + 1);
    EXPECT_EQ(lines[0], kFlashLogHeader);
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("1," + std::to_string(i) + ",grid,3,3,", 0), 0u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(",exact")) << lines[i];
    }
    ASSERT_EQ(raw.nflashes, 12);
    EXPECT_EQ(FrameTimingLine(raw), "Flash timing: 12 of 12 exact (virtual, 60.0 Hz)");
    EXPECT_EQ(ProtocolFramesLine(doc.m_paramSaved, raw), "Flash 50 ms = 3 frames at 60.0 Hz");
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(FrameRun, StalledDisplayIsCaughtAndTheFlashShownAgain) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, 100);  // 6 frames
    VirtualRunOptions options;
    options.flashLog = &log;
    VirtualRun run(eye, options);
    // The compositor stops for 300 ms after the third frame of the fourth flash.
    run.rig().display()->StallAt(3, 2, 300.0);
    const VirtualRunSummary s = run.Run(doc);
    ASSERT_TRUE(s.completed);
    const CRawdata& raw = doc.m_raw;
    EXPECT_EQ(raw.frames.invalidFlashes, 1);
    EXPECT_EQ(raw.frames.heldFlashes, raw.nflashes + 1) << "the stalled flash was shown again";
    // Every position answered, every slot exact: the repeat replaced the stalled presentation.
    ASSERT_EQ(raw.nflashes, raw.nslots);
    for (size_t i = 0; i < raw.gridslot.size(); ++i) {
        ASSERT_GE(raw.gridslot[i], 0) << i;
        EXPECT_EQ(raw.frames.VerdictOf(raw.gridslot[i]), FrameVerdict::Exact) << i;
    }
    // Its answer was taken back, not scored and not counted missed.
    EXPECT_EQ(raw.nresps, raw.nflashes);
    EXPECT_EQ(raw.nhits, raw.nflashes);
    EXPECT_EQ(raw.nmissed, 0);
    EXPECT_EQ(raw.nrepeats, 0) << "repeats count unanswered flashes only";

    const std::vector<std::string> lines = Lines(logPath);
    ASSERT_EQ(lines.size(), static_cast<size_t>(raw.frames.heldFlashes) + 1);
    const std::string& stalled = lines[4];
    EXPECT_EQ(stalled.rfind("1,4,grid,6,", 0), 0u) << stalled;
    EXPECT_TRUE(stalled.ends_with(",long")) << stalled;
    // The 300 ms stall swallowed 17 refreshes (the 18th falls just after it): 6 + 17.
    EXPECT_EQ(stalled.substr(11, 3), "23,") << stalled;
    // One in 13 is more than 5 %: said at the end of the run and on the page.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].find("1 of 13 flashes (7.7 %) were not shown on the screen as asked"),
              std::string::npos)
        << prompt.messages[0];
    const std::vector<NoteParagraph> notes = ReliabilityParagraphs(raw);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().text, "Flash timing: 1 of 13 flashes (7.7 %) not shown as asked, shown again (virtual, 60.0 Hz)");
    EXPECT_EQ(notes.back().color, kWarningRed);
}

TEST_F(FrameRun, FlashShorterThanAFrameIsRefusedBeforeTheRunStarts) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, 10);
    VirtualRunOptions options;
    options.refreshHz = 60.0;
    VirtualRun run(eye, options);
    const VirtualRunSummary s = run.Run(doc);
    EXPECT_FALSE(s.completed);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].find("Flash Duration Time (lfltime) of 10 ms is shorter than one frame"),
              std::string::npos)
        << prompt.messages[0];
    EXPECT_EQ(doc.m_raw.nflashes, 0);
}

TEST_F(FrameRun, DynamicRunHoldsItsPromptFlashesOnFramesAndItsRampsNot) {
    CBlinkvaleDoc doc(app);
    Prepare(doc, 50, 1);
    VirtualRunOptions options;
    options.flashLog = &log;
    VirtualRun run(eye, options);
    ASSERT_TRUE(run.Run(doc).completed);
    const CRawdata& raw = doc.m_raw;
    int32_t prompts = 0;
    for (int32_t i = 0; i < raw.nflashes; ++i) {
        const bool prompt = raw.flashes[static_cast<size_t>(i)].fdurms < 0;
        prompts += prompt ? 1 : 0;
        EXPECT_EQ(raw.frames.VerdictOf(i), prompt ? FrameVerdict::Exact : FrameVerdict::NotMeasured) << i;
    }
    ASSERT_GT(prompts, 0);
    EXPECT_EQ(raw.frames.heldFlashes, prompts);
    EXPECT_EQ(Lines(logPath).size(), static_cast<size_t>(prompts) + 1);
}

// A flash left marked (its repeats used up, or the run aborted): its answer is neither a hit nor
// outside the window.
TEST(InvalidFlash, AnswerIsNotScored) {
    CRawdata raw;
    raw.SizeForRun(2, 2, 1, 4);
    raw.dqpcfreq = 1e9;
    raw.dtgate = 1.0;
    raw.windisc = 10.0;
    raw.davgrt = 0.4;
    raw.nflashes = 2;
    raw.flashes[0].dtflash = 1.0;
    raw.flashes[1].dtflash = 3.0;
    raw.nresps = 2;
    raw.responses[0] = {1.4, 0.4, 0};
    raw.responses[1] = {3.4, 0.4, 1};
    raw.frames.present = true;
    raw.frames.entries.assign(4, FrameSlot{});
    raw.frames.entries[0].verdict = FrameVerdict::Exact;
    raw.frames.entries[1].verdict = FrameVerdict::Discarded;
    ApplyTimingWindow(raw, 2000);
    EXPECT_EQ(raw.nhits, 1);
    EXPECT_EQ(raw.noutside, 0);
    EXPECT_EQ(raw.flashes[0].ihit, 1);
    EXPECT_EQ(raw.flashes[1].ihit, 0);
}

TEST(InvalidFlash, WithdrawTakesBackTheRecordAndItsAnswer) {
    CRawdata raw;
    raw.SizeForRun(2, 2, 1, 4);
    raw.nflashes = 2;
    raw.gridslot[3] = 0;
    raw.gridslot[1] = 1;
    raw.ilastflash = 1;
    raw.flashes[1].fdurms = 50;
    raw.nresps = 2;
    raw.responses[0] = {1.4, 0.4, 0};
    raw.responses[1] = {3.5, 0.5, 1};
    raw.nrtsum = 2;
    raw.dsumrt = 0.9;
    raw.bpending = 0;
    raw.frames.present = true;
    raw.frames.entries.assign(4, FrameSlot{});
    raw.frames.entries[1].verdict = FrameVerdict::Short;
    ASSERT_TRUE(WithdrawLatestFlash(raw));
    EXPECT_EQ(raw.nflashes, 1);
    EXPECT_EQ(raw.gridslot[1], -1);
    EXPECT_EQ(raw.gridslot[3], 0);
    EXPECT_EQ(raw.nresps, 1);
    EXPECT_EQ(raw.nrtsum, 1);
    EXPECT_NEAR(raw.dsumrt, 0.4, 1e-12);
    EXPECT_EQ(raw.bpending, 0);
    EXPECT_EQ(raw.frames.VerdictOf(1), FrameVerdict::NotMeasured) << "the slot is free again";
    CRawdata empty;
    EXPECT_FALSE(WithdrawLatestFlash(empty));
}

}  // namespace
}  // namespace bv
