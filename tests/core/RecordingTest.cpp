// Tests of the response capture: the record set-up, flash records and their slots, the timing
// and attribution of answers, repeats and pauses, a whole run driven as the controller drives
// it, and the virtual time the run is tested on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "document/Document.h"
#include "params/Param.h"
#include "platform/Clock.h"
#include "testrun/Flash.h"
#include "testrun/Recording.h"

namespace bv {
namespace {

constexpr ScreenRect kScreen{0, 0, 1920, 1080};
constexpr int64_t kStart = 5'000'000'000;  // the counter is not 0 when a run starts

// A 3 × 2 grid of two scans, static flash mode: 12 slots.
class RecordFixture : public testing::Test {
protected:
    void SetUp() override {
        // One billion counts per second, so one count is one nanosecond, starting at kStart.
        clock = VirtualClock{1'000'000'000, kStart};
        run = RunCopy{};
        param = CParam{};
        app = CParam{};
        paused = false;
        run.nflashx = 3;
        run.nflashy = 2;
        run.nscan = 2;
        run.idynmode = 0;
        run.fdynjump = 0.25f;
        // Minimal reaction time. An answer closer than 0.14 s to the latest flash is given to the
        // flash before it, or counted early if there is none.
        param.dreactime = 0.14;
        // SetUpRecord copies this into raw.imaxrep, the repeat limit the repeat tests read.
        param.irepeatm = 1;
        ASSERT_EQ(SetUpRecord(raw, run, param, app, kScreen, clock), 6);
    }

    // Seconds since kStart to counter counts: 1.5 → kStart + 1'500'000'000. Rounding keeps values
    // like 1.3 · 1e9 from landing one count short.
    void At(double seconds) { clock.AdvanceTo(kStart + std::llround(seconds * 1e9)); }

    static FlashPosition Where(int32_t index) {
        // A prompt entry is stored as ~location, so ~3 and 3 both give location 3 and share one
        // position.
        const int32_t i = index >= 0 ? index : ~index;
        // The last two values come back as the record's icx and icy; the zeros are not checked by
        // any test here.
        return FlashPosition{10 + i, 20 + i, 0, 0, 30 + i, 40 + i};
    }

    // A flash of sequence entry `index` at `t` seconds, as a main tick presents it.
    bool Show(double t, int32_t index, bool repeat = false, float durationMs = 50.0f) {
        At(t);
        // Copies the pending flag first, as each tick does, so RecordFlash can tell whether the
        // flash before this one went unanswered.
        raw.bunanswered = raw.bpending;
        // Every flash is shown at size 0.01 and brightness 0.5; the record tests check these
        // values.
        return RecordFlash(raw, clock, index, Where(index), 0.01f, 0.5f, durationMs, repeat, paused);
    }

    AnswerOutcome Answer(double t, float size = 0.03f, float brightness = 0.9f) {
        At(t);
        // size and brightness are the values on screen at the answer; they are written into the
        // record of the flash the answer is given to.
        return RecordAnswer(raw, clock, size, brightness);
    }

    // Records among the written ones that show entry `index`'s position.
    int RecordsOf(int32_t index) const {
        const FlashPosition w = Where(index);
        // Counts only the first nflashes records and matches by ix and iy, so a prompt record of
        // the same location counts too.
        return static_cast<int>(std::count_if(raw.flashes.begin(), raw.flashes.begin() + raw.nflashes,
                                              [&](const FlashRecord& f) { return f.ix == w.x && f.iy == w.y; }));
    }

    VirtualClock clock{1'000'000'000, kStart};
    RunCopy run;
    CParam param;
    CParam app;
    CRawdata raw;
    bool paused = false;
};

// These four names only group the tests into suites; all share the fixture above.
class RecordSetUp : public RecordFixture {};
class RecordFlashes : public RecordFixture {};
class RecordAnswers : public RecordFixture {};
class RecordRepeats : public RecordFixture {};

// Fills the record with leftovers, then checks that a new set-up clears or resizes every one of
// them.
TEST_F(RecordSetUp, SizesResetsAndCopiesForANewRun) {
    // A record dirty from an earlier run.
    raw.nflashes = 9;
    raw.nresps = 3;
    raw.nmissed = raw.nearly = raw.nrepeats = raw.nhits = raw.noutside = raw.nrtsum = 4;
    raw.bpending = 1;
    raw.bunanswered = 1;
    raw.ilastflash = 7;
    raw.dsumrt = raw.davgrt = raw.drtref = 3.0;
    raw.bpromptrt = 1;
    raw.gridslot.assign(3, 5);
    param.dreactime = 0.2;
    param.dtgate = 0.8;
    param.windisc = 2.5;
    param.imaxdly = 1234;
    param.irepeatm = 2;
    At(2.0);

    ASSERT_EQ(SetUpRecord(raw, run, param, app, kScreen, clock), 6);
    EXPECT_EQ(raw.ncols, 3);
    EXPECT_EQ(raw.nrows, 2);
    EXPECT_EQ(raw.nscans, 2);
    // 3 columns × 2 rows × 2 scans; there are twice as many response slots, 24.
    EXPECT_EQ(raw.nslots, 12);
    EXPECT_EQ(raw.nrespslots, 24);
    EXPECT_EQ(run.njump, 0);
    EXPECT_EQ(raw.flashes.size(), 12u);
    EXPECT_EQ(raw.responses.size(), 24u);
    EXPECT_EQ(raw.gridslot, std::vector<int32_t>(12, -1));
    EXPECT_EQ(raw.promptslot, std::vector<int16_t>(12, -1));
    EXPECT_EQ(raw.gridrep, std::vector<int16_t>(12, 0));
    EXPECT_EQ(raw.promptrep, std::vector<int16_t>(12, 0));
    EXPECT_EQ(raw.fsensit, std::vector<float>(12, 0.0f));
    EXPECT_EQ(raw.fpromptrt, std::vector<float>(12, 0.0f));
    for (int32_t v : {raw.nflashes, raw.nresps, raw.nmissed, raw.nearly, raw.nrepeats, raw.nhits,
                      raw.noutside, raw.nrtsum, raw.bpending, raw.ilastflash, raw.bpromptrt}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(raw.dsumrt + raw.davgrt + raw.drtref, 0.0);
    EXPECT_EQ(raw.bunanswered, 1) << "the first tick sets it, not the set-up";
    EXPECT_EQ(raw.rcscreen, kScreen);
    EXPECT_EQ(raw.dreactime, 0.2);
    EXPECT_EQ(raw.dtgate, 0.8);
    EXPECT_EQ(raw.windisc, 2.5);
    EXPECT_EQ(raw.imaxdly, 1234);
    EXPECT_EQ(raw.imaxrep, 2);
    // The start is read from the clock at set-up, two seconds after kStart here.
    EXPECT_EQ(raw.qpcstart, kStart + 2'000'000'000);
    EXPECT_EQ(raw.dqpcstart, static_cast<double>(raw.qpcstart));
    EXPECT_EQ(raw.qpcfreq, 1'000'000'000);
    EXPECT_EQ(raw.dqpcfreq, 1e9);
    // With a working counter, both the document and the application take its frequency.
    EXPECT_EQ(param.proc_freq, 1e9);
    EXPECT_EQ(app.proc_freq, 1e9);
}

TEST_F(RecordSetUp, DynamicModeAddsThePromptsPerScan) {
    run.idynmode = 1;
    struct Case {
        float fdynjump;
        int32_t prompts;
    };
    // trunc(6 · share + 0.5)
    for (const Case& c : {Case{0.25f, 2}, Case{0.5f, 3}, Case{1.0f, 6}, Case{0.0f, 0}}) {
        run.fdynjump = c.fdynjump;
        EXPECT_EQ(SetUpRecord(raw, run, param, app, kScreen, clock), 6 + c.prompts);
        EXPECT_EQ(run.njump, c.prompts);
        // Both scans hold 6 grid positions plus the prompts; response slots are twice that.
        EXPECT_EQ(raw.nslots, 2 * (6 + c.prompts));
        EXPECT_EQ(raw.nrespslots, 4 * (6 + c.prompts));
    }
}

// A counter that reports frequency 0 still gives times: raw.qpcfreq stays 0, and the double
// frequency and the application use the fallback.
TEST_F(RecordSetUp, CounterWithoutFrequencyFallsBack) {
    VirtualClock noFrequency(0, 77);
    param.proc_freq = 123.0;
    ASSERT_EQ(SetUpRecord(raw, run, param, app, kScreen, noFrequency), 6);
    EXPECT_EQ(raw.qpcfreq, 0);
    EXPECT_EQ(raw.dqpcfreq, kFallbackCounterFrequency);
    EXPECT_EQ(param.proc_freq, 123.0) << "the document keeps its frequency";
    EXPECT_EQ(app.proc_freq, kFallbackCounterFrequency);
    EXPECT_EQ(raw.qpcstart, 77);
}

TEST_F(RecordSetUp, UnrunnableGridLeavesNoSlotsAndNothingToWrite) {
    struct Case {
        const char* name;
        void (*spoil)(RunCopy&);
    };
    // 3.0 as a prompt share would ask for 18 prompts among 6 positions. The last case has 200 ×
    // 356 positions per scan.
    const Case cases[] = {
        {"no columns", [](RunCopy& r) { r.nflashx = 0; }},
        {"no scans", [](RunCopy& r) { r.nscan = -1; }},
        {"prompts beyond positions", [](RunCopy& r) { r.idynmode = 1; r.fdynjump = 3.0f; }},
        {"prompt share NaN", [](RunCopy& r) { r.idynmode = 1; r.fdynjump = std::nanf(""); }},
        {"too many slots", [](RunCopy& r) { r.nflashy = 200; r.nflashx = 356; }},
    };
    for (const Case& c : cases) {
        // Rebuilds a valid record first, so the failed set-up must also empty arrays that a good
        // one has just filled.
        SetUp();
        c.spoil(run);
        // Sentinels: a set-up that fails must not write the prompt count or the document's
        // frequency.
        run.njump = 5;
        param.proc_freq = 123.0;
        EXPECT_EQ(SetUpRecord(raw, run, param, app, kScreen, clock), 0) << c.name;
        EXPECT_EQ(raw.nslots, 0) << c.name;
        EXPECT_TRUE(raw.flashes.empty() && raw.gridslot.empty() && raw.responses.empty()) << c.name;
        EXPECT_EQ(run.njump, 5) << c.name;
        EXPECT_EQ(param.proc_freq, 123.0) << c.name;
        // With no slots, later flashes and answers change nothing.
        EXPECT_FALSE(Show(1.0, 0)) << c.name;
        EXPECT_EQ(Answer(1.5), AnswerOutcome::Ignored) << c.name;
        EXPECT_EQ(raw.nflashes, 0) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(RecordFlashes, WritesTheRecordAndTheSlotOfItsEntry) {
    // Leftovers in a slot about to be written; the flash must clear them, not keep them.
    raw.flashes[0].ihit = 1;  // left over from an earlier run
    raw.flashes[0].drt = 5.0;
    raw.flashes[0].reserved1 = 9;
    ASSERT_TRUE(Show(1.0, 4));
    const FlashRecord& f = raw.flashes[0];
    // Seconds since the set-up's start: qpcstart was kStart, and the flash came 1.0 s later.
    EXPECT_DOUBLE_EQ(f.dtflash, 1.0);
    EXPECT_EQ(f.ix, 14);
    EXPECT_EQ(f.iy, 24);
    EXPECT_EQ(f.icx, 34);
    EXPECT_EQ(f.icy, 44);
    EXPECT_EQ(f.reserved1, 0);
    EXPECT_EQ(f.fsize, 0.01f);
    EXPECT_EQ(f.fbright, 0.5f);
    EXPECT_EQ(f.ihit, 0);
    EXPECT_EQ(f.drt, 0.0);
    EXPECT_EQ(f.fdurms, 50.0f);
    // The first record written goes to entry 4, whatever the entry's grid index is.
    EXPECT_EQ(raw.gridslot[4], 0);
    EXPECT_EQ(raw.nflashes, 1);
    EXPECT_EQ(raw.ilastflash, 4);
    EXPECT_EQ(raw.bpending, 1);

    // Answered first, so the next flash does not count this one as missed (nmissed stays 0).
    ASSERT_EQ(Answer(1.3), AnswerOutcome::Recorded);
    ASSERT_TRUE(Show(2.0, ~3, false, -50.0f));  // a prompt flash of location 3
    // A prompt writes promptslot at its location and leaves that location's gridslot alone.
    EXPECT_EQ(raw.promptslot[3], 1);
    EXPECT_EQ(raw.gridslot[3], -1);
    EXPECT_EQ(raw.ilastflash, ~3);
    EXPECT_EQ(raw.flashes[1].fdurms, -50.0f);
    EXPECT_EQ(raw.nmissed, 0);
}

TEST_F(RecordFlashes, EntriesWithoutASlotOrAFullRecordChangeNothing) {
    // There are 12 grid indices (0–11) and 12 prompt locations, so 12 and ~12 are out of range, as
    // are the large values.
    for (int32_t index : {12, ~12, 1 << 30, ~(1 << 30)}) {
        EXPECT_FALSE(Show(1.0, index)) << index;
    }
    EXPECT_EQ(raw.nflashes, 0);
    EXPECT_EQ(raw.bpending, 0);

    for (int32_t i = 0; i < 12; ++i) {
        ASSERT_TRUE(Show(1.0 + i, i));
        ASSERT_EQ(Answer(1.5 + i), AnswerOutcome::Recorded);
    }
    // All 12 records are used: a thirteenth flash is refused and slot 0 keeps its entry.
    EXPECT_FALSE(Show(20.0, 0));
    EXPECT_EQ(raw.nflashes, 12);
    EXPECT_EQ(raw.gridslot[0], 0);
}

// ---------------------------------------------------------------------------------------------

TEST_F(RecordAnswers, EarlyAnswerToTheFirstFlashIsCountedAndDropped) {
    ASSERT_TRUE(Show(1.0, 0));
    // 0.05 s is under the 0.14 s minimum, and there is no earlier flash to give it to.
    EXPECT_EQ(Answer(1.05), AnswerOutcome::Early);
    EXPECT_EQ(raw.nearly, 1);
    EXPECT_EQ(raw.nresps, 0);
    EXPECT_EQ(raw.bpending, 1) << "the flash still awaits its answer";
    ASSERT_EQ(Answer(1.3), AnswerOutcome::Recorded);
    EXPECT_EQ(raw.responses[0].islot, 0);
    // The answer at 1.3 counts from the flash at 1.0 and takes response slot 0.
    EXPECT_NEAR(raw.responses[0].drtresp, 0.3, 1e-12);
}

TEST_F(RecordAnswers, QuickAnswerGoesToTheFlashBefore) {
    // Flash 0 is answered, flash 1 at 2.0 is left unanswered, and flash 2 comes at 3.0.
    ASSERT_TRUE(Show(1.0, 0));
    ASSERT_EQ(Answer(1.4), AnswerOutcome::Recorded);
    ASSERT_TRUE(Show(2.0, 1));
    ASSERT_TRUE(Show(3.0, 2));
    // Only 0.05 s after flash 2, so it goes to flash 1: reaction time 3.05 − 2.0 = 1.05.
    ASSERT_EQ(Answer(3.05, 0.07f, 0.8f), AnswerOutcome::Recorded);
    const ResponseRecord& r = raw.responses[1];
    EXPECT_EQ(r.islot, 1);
    EXPECT_NEAR(r.dtresp, 3.05, 1e-12);
    EXPECT_NEAR(r.drtresp, 1.05, 1e-12);
    EXPECT_EQ(raw.nearly, 0);
    EXPECT_EQ(raw.flashes[1].fsize, 0.07f);  // the values shown at the answer
    EXPECT_EQ(raw.flashes[1].fbright, 0.8f);
    EXPECT_EQ(raw.flashes[2].fsize, 0.01f);
    EXPECT_EQ(raw.nrtsum, 2);
    // Two responses in the sum: 0.4 for flash 0 and 1.05 for flash 1.
    EXPECT_NEAR(raw.dsumrt, 0.4 + 1.05, 1e-12);
    // After the reassigned answer nothing is pending, so flash 2 takes no later answer.
    EXPECT_EQ(raw.bpending, 0);
}

TEST_F(RecordAnswers, AnswerAtExactlyTheMinimalTimeBelongsToThatFlash) {
    // The boundary is inclusive: a reaction time equal to dreactime stays with the latest flash.
    raw.dreactime = 0.125;  // binary-exact, like the times below
    ASSERT_TRUE(Show(1.0, 0));
    ASSERT_EQ(Answer(1.125), AnswerOutcome::Recorded);
    ASSERT_TRUE(Show(2.0, 1));
    ASSERT_EQ(Answer(2.125), AnswerOutcome::Recorded);
    EXPECT_EQ(raw.responses[0].islot, 0);
    EXPECT_EQ(raw.responses[1].islot, 1);
    EXPECT_EQ(raw.responses[1].drtresp, 0.125);
}

TEST_F(RecordAnswers, OnlyAPendingFlashTakesAnAnswer) {
    EXPECT_EQ(Answer(0.5), AnswerOutcome::Ignored);  // no flash yet
    ASSERT_TRUE(Show(1.0, 0));
    ASSERT_EQ(Answer(1.3), AnswerOutcome::Recorded);
    // Once the flash is answered, further answers are ignored until another flash is recorded.
    EXPECT_EQ(Answer(1.5), AnswerOutcome::Ignored);  // a second answer to the same flash
    EXPECT_EQ(raw.nresps, 1);
    EXPECT_EQ(raw.nearly, 0);
    EXPECT_EQ(raw.nrtsum, 1);
}

TEST_F(RecordAnswers, PromptAnswerStaysOutOfTheResponseSum) {
    // A negative index and a negative duration mark a prompt flash.
    ASSERT_TRUE(Show(1.0, ~2, false, -50.0f));
    ASSERT_EQ(Answer(1.4), AnswerOutcome::Recorded);
    EXPECT_EQ(raw.nresps, 1);
    // The prompt's answer is stored as a response but kept out of the reaction-time sum and count.
    EXPECT_EQ(raw.nrtsum, 0);
    EXPECT_EQ(raw.dsumrt, 0.0);
    EXPECT_EQ(raw.responses[0].islot, 0);
}

TEST_F(RecordAnswers, NoAnswerBeyondTheResponseSlots) {
    ASSERT_TRUE(Show(1.0, 0));
    // With every response slot taken, the answer is dropped and the flash stays pending.
    raw.nresps = raw.nrespslots;  // every slot used
    EXPECT_EQ(Answer(1.3), AnswerOutcome::Ignored);
    EXPECT_EQ(raw.bpending, 1);
    raw.nresps = raw.nrespslots - 1;  // the last one is free
    EXPECT_EQ(Answer(1.3), AnswerOutcome::Recorded);
    EXPECT_EQ(raw.responses.back().islot, 0);
}

TEST_F(RecordAnswers, PromptSizeComesFromTheRampsRecord) {
    // A 1200 ms flash of location 4 stands for its ramp; the answer writes the size it reached,
    // 0.05.
    ASSERT_TRUE(Show(1.0, 4, false, 1200.0f));        // ramp of location 4
    ASSERT_EQ(Answer(1.6, 0.05f, 0.7f), AnswerOutcome::Recorded);  // reached 0.05
    // PromptFlashSize reads the size from the record that gridslot gives for location 4.
    EXPECT_EQ(PromptFlashSize(raw, ~4, 0.2f), 0.05f);
    EXPECT_EQ(PromptFlashSize(raw, ~5, 0.2f), 0.2f);  // its ramp not shown: slot −1
    EXPECT_EQ(PromptFlashSize(raw, ~12, 0.2f), 0.2f);  // no such location
    EXPECT_EQ(PromptFlashSize(raw, 4, 0.2f), 0.2f);    // not a prompt entry
    raw.flashes[0].fsize = 0.0f;
    // A stored size of zero also falls back to the default.
    EXPECT_EQ(PromptFlashSize(raw, ~4, 0.2f), 0.2f);
}

// ---------------------------------------------------------------------------------------------

// An entry left unanswered every time: the controller repeats it while its count allows, the
// flash shown in its place overwrites its record.
TEST_F(RecordRepeats, UnansweredEntryIsRepeatedUpToItsLimit) {
    // Each limit rebuilds the fixture, so the counts below start from zero.
    constexpr int32_t kA = 5;
    for (int32_t irepeatm : {0, 1, 2, 3}) {
        SetUp();
        raw.imaxrep = irepeatm;
        double t = 1.0;
        int presentations = 0;
        int32_t filler = 6;
        ASSERT_TRUE(Show(t, kA));
        ++presentations;
        for (;;) {
            t += 1.0;
            // Mirrors the controller. The flag is taken before Show, because Show raises gridrep.
            const bool repeat = raw.bpending != 0 && irepeatm != 0;
            // Still under its limit: the controller will bring the entry back later in the scan.
            const bool requeued = repeat && raw.gridrep[kA] < irepeatm;
            // While repeats remain, this flash takes the missed entry's slot. With limit 1, the
            // flashes A, filler, A, filler leave three records.
            ASSERT_TRUE(Show(t, filler++, repeat));  // the entry that took its place
            // Fillers are always answered, so only entry A is ever missed.
            ASSERT_EQ(Answer(t + 0.3), AnswerOutcome::Recorded);
            if (!requeued) break;
            t += 1.0;
            ASSERT_TRUE(Show(t, kA));  // shown again later in the scan
            ++presentations;
        }
        EXPECT_EQ(presentations, irepeatm + 1) << irepeatm;
        EXPECT_EQ(raw.nmissed, irepeatm + 1) << irepeatm;
        EXPECT_EQ(raw.nrepeats, irepeatm) << irepeatm;
        EXPECT_EQ(raw.gridrep[kA], irepeatm) << irepeatm;
        EXPECT_EQ(RecordsOf(kA), 1) << irepeatm;
        // Each repeat reuses a slot; only the final presentation of A and the last filler take new
        // ones.
        EXPECT_EQ(raw.nflashes, irepeatm + 2) << irepeatm;
        // After the loop, gridslot still points to a record of A.
        EXPECT_EQ(raw.flashes[static_cast<size_t>(raw.gridslot[kA])].ix, Where(kA).x) << irepeatm;
    }
}

TEST_F(RecordRepeats, UnansweredPromptCountsItsOwnRepeats) {
    // The prompt goes unanswered, and the next flash arrives as a repeat.
    ASSERT_TRUE(Show(1.0, ~3, false, -50.0f));
    ASSERT_TRUE(Show(2.0, 0, true));
    // A prompt's repeats are counted per location in promptrep; gridrep is untouched.
    EXPECT_EQ(raw.promptrep[3], 1);
    EXPECT_EQ(raw.gridrep, std::vector<int16_t>(12, 0));
    EXPECT_EQ(raw.nrepeats, 1);
    // The repeat reuses the prompt's slot, which now belongs to grid entry 0.
    EXPECT_EQ(raw.nflashes, 1);
    EXPECT_EQ(raw.gridslot[0], 0);
}

TEST_F(RecordRepeats, PauseAfterAnUnansweredFlashReshowsItUncounted) {
    for (int32_t irepeatm : {0, 1}) {
        SetUp();
        raw.imaxrep = irepeatm;
        ASSERT_TRUE(Show(1.0, 4));
        // A pause since the flash turns the repeat into a plain reshow of the same entry.
        paused = true;  // ENTER, then ENTER again: a pause began since the flash
        ASSERT_TRUE(Show(5.0, 4, true));
        EXPECT_EQ(raw.nflashes, 1) << irepeatm;
        // The record is rewritten in place with the new time; it is not missed and not a repeat,
        // even with limit 0.
        EXPECT_DOUBLE_EQ(raw.flashes[0].dtflash, 5.0) << irepeatm;
        EXPECT_EQ(raw.nmissed, 0) << irepeatm;
        EXPECT_EQ(raw.nrepeats, 0) << irepeatm;
        EXPECT_EQ(raw.gridrep[4], 0) << irepeatm;
        // RecordFlash clears the flag it was given, so the next flash sees no pause.
        EXPECT_FALSE(paused) << irepeatm;
        // Unanswered again without a pause: now it is missed.
        ASSERT_TRUE(Show(6.0, 7, irepeatm != 0));
        EXPECT_EQ(raw.nmissed, 1) << irepeatm;
    }
}

// ---------------------------------------------------------------------------------------------

struct WholeRunCase {
    // Flash mode and repeat limit. The seed drives both the sequence and the observer.
    int32_t idynmode, irepeatm;
    uint32_t seed;
};

class RecordWholeRun : public testing::TestWithParam<WholeRunCase> {};

// The engine and the recording together, driven tick by tick as the run controller drives
// them, with an observer that leaves every fourth flash unanswered.
TEST_P(RecordWholeRun, EveryEntryEndsWithOneRecord) {
    const WholeRunCase c = GetParam();
    VirtualClock clock;
    RunCopy run;
    CParam param, app;
    CRawdata raw;
    CFlash flash;
    run.nflashy = 4;
    // As many columns as fit four rows on the screen.
    run.nflashx = ColumnsForRows(kScreen, 4);
    run.nscan = 2;
    run.idynmode = param.idynmode = c.idynmode;
    run.fdynjump = 0.5f;
    run.irepeatm = param.irepeatm = c.irepeatm;
    const int32_t perScan = SetUpRecord(raw, run, param, app, kScreen, clock);
    ASSERT_GT(perScan, 0);
    // The engine must plan exactly as many flashes as the record has slots.
    ASSERT_EQ(flash.PrepareRun(run, param, raw, kScreen, c.seed), raw.nslots);

    // Seeded apart from the sequence, so which flashes go unanswered does not follow the order of
    // entries.
    MsvcRandom observer(c.seed + 1);
    bool paused = false;
    int unanswered = 0;
    // The tick bound keeps a broken requeue from looping for ever.
    for (int tick = 0; tick < 100000; ++tick) {
        clock.AdvanceMs(800);
        raw.bunanswered = raw.bpending;
        const bool repeat = raw.bunanswered != 0 && c.irepeatm != 0;
        const int32_t last = raw.ilastflash;
        // The last entry's repeat count, read from gridrep or, for a prompt, from promptrep at its
        // location.
        const int16_t n = last >= 0 ? raw.gridrep[static_cast<size_t>(last)]
                                    : raw.promptrep[static_cast<size_t>(~last)];
        if (repeat && n < c.irepeatm) {
            // Goes back one entry and queues the missed one again, as the controller does.
            ASSERT_TRUE(flash.StepBack());
            flash.RequeueFlash();
        }
        // Peeked before NextFlash, which moves on, so the entry's encoded index is still known.
        const std::optional<int32_t> entry = flash.PeekEntry();
        const std::optional<FlashPosition> pos = flash.NextFlash();
        if (!pos) {
            // The run is over; a last flash still pending is one more miss.
            if (raw.bpending) raw.nmissed += 1;
            break;
        }
        float size = 0.01f;
        // Prompt entries (negative) take their size from the record of their location's ramp.
        if (*entry < 0) {
            // The ramp of this location has been shown and its record is still its own.
            const int32_t slot = raw.gridslot[static_cast<size_t>(~*entry)];
            ASSERT_TRUE(slot >= 0 && slot < raw.nflashes) << "prompt before its ramp";
            EXPECT_EQ(raw.flashes[static_cast<size_t>(slot)].ix, pos->x) << "prompt reads another flash";
            EXPECT_EQ(raw.flashes[static_cast<size_t>(slot)].iy, pos->y) << "prompt reads another flash";
            size = PromptFlashSize(raw, *entry, 0.2f);
        }
        ASSERT_TRUE(RecordFlash(raw, clock, *entry, *pos, size, 1.0f, *entry < 0 ? -50.0f : 50.0f,
                                repeat, paused));
        if (observer.Next() % 4 == 0) {
            ++unanswered;
            continue;
        }
        // 300 ms is over the 0.14 s minimum, so the answer goes to this flash.
        clock.AdvanceMs(300);
        ASSERT_EQ(RecordAnswer(raw, clock, 0.02f, 0.7f), AnswerOutcome::Recorded);
    }

    // Every slot was written, and no pause was ever set, so each unanswered flash was missed
    // exactly once.
    EXPECT_EQ(raw.nflashes, raw.nslots);
    EXPECT_EQ(raw.nmissed, unanswered);
    // Every grid index and every prompt of the sequence names its own record; no record is
    // named twice.
    const int32_t grid = raw.nscans * raw.ncols * raw.nrows;
    std::set<int32_t> slots;
    for (int32_t i = 0; i < grid; ++i) {
        const int32_t s = raw.gridslot[static_cast<size_t>(i)];
        ASSERT_TRUE(s >= 0 && s < raw.nflashes) << "grid index " << i;
        EXPECT_TRUE(slots.insert(s).second) << "slot " << s << " named twice";
        EXPECT_EQ(raw.flashes[static_cast<size_t>(s)].ix, flash.positions()[static_cast<size_t>(i)].x);
    }
    int prompts = 0;
    for (int32_t e : flash.sequence().entries()) {
        if (e >= 0) continue;
        ++prompts;
        const int32_t s = raw.promptslot[static_cast<size_t>(~e)];
        ASSERT_TRUE(s >= 0 && s < raw.nflashes) << "prompt ~" << ~e;
        EXPECT_TRUE(slots.insert(s).second) << "slot " << s << " named twice";
        EXPECT_LT(raw.flashes[static_cast<size_t>(s)].fdurms, 0.0f);
    }
    // Only locations that appear as prompts in the sequence may have a prompt slot.
    EXPECT_EQ(std::count_if(raw.promptslot.begin(), raw.promptslot.end(), [](int16_t s) { return s >= 0; }),
              prompts);
    // Grid indices and prompts together name all slots, each exactly once.
    EXPECT_EQ(static_cast<int32_t>(slots.size()), raw.nslots);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordWholeRun,
                         testing::Values(WholeRunCase{0, 0, 1}, WholeRunCase{0, 2, 2},
                                         WholeRunCase{1, 1, 3}, WholeRunCase{1, 3, 4},
                                         WholeRunCase{1, 1, 5}, WholeRunCase{1, 2, 6},
                                         WholeRunCase{1, 1, 7}, WholeRunCase{1, 3, 8}));

// ---------------------------------------------------------------------------------------------

TEST(RecordTimebase, VirtualTimersFireInDueOrderAndRearm) {
    VirtualClock clock(1'000'000'000, 0);
    VirtualTimers timers(clock);
    // The main timer every 800 ms, the ramp timer every 50 ms.
    ASSERT_TRUE(timers.SetTimer(kMainTimerId, 800));
    ASSERT_TRUE(timers.SetTimer(kRampTimerId, 50));
    for (int i = 1; i < 16; ++i) {
        // The ramp fires alone at 50, 100, … 750 ms, and the clock jumps to each due time.
        ASSERT_EQ(timers.FireNext(), kRampTimerId);
        EXPECT_EQ(clock.Now(), i * 50'000'000LL);
    }
    // At 800 ms both are due; the lower id fires first, then the ramp at the same time.
    EXPECT_EQ(timers.FireNext(), kMainTimerId) << "a tie goes to the lower id";
    EXPECT_EQ(timers.FireNext(), kRampTimerId);
    EXPECT_EQ(clock.Now(), 800'000'000LL);
    timers.KillTimer(kRampTimerId);
    // A period of 0 is raised to the least period: due 1 ms later, at 801 ms.
    ASSERT_TRUE(timers.SetTimer(kMainTimerId, 0));  // re-armed from now with the least period
    EXPECT_EQ(timers.FireNext(), kMainTimerId);
    EXPECT_EQ(clock.Now(), 801'000'000LL);
    timers.KillTimer(kMainTimerId);
    // With no timers armed there is nothing to fire, and the clock stays where it is.
    EXPECT_FALSE(timers.FireNext().has_value());
    EXPECT_EQ(clock.Now(), 801'000'000LL);
}

TEST(RecordTimebase, VirtualHoldEndsAtTheDeadlineOrTheLimit) {
    VirtualClock clock(1'000'000'000, 0);
    VirtualHoldTimer hold(clock);
    // Holding needs an open timer.
    EXPECT_EQ(hold.HoldUntil(50'000'000, 1000), HoldResult::Failed) << "not opened";
    ASSERT_TRUE(hold.Open());
    EXPECT_EQ(hold.HoldUntil(50'000'000, 1000), HoldResult::Reached);
    EXPECT_EQ(clock.Now(), 50'000'000);
    // The hold is capped at 1000 ms: from 50 ms, the 1550 ms deadline is cut off at 1050 ms.
    EXPECT_EQ(hold.HoldUntil(1'550'000'000, 1000), HoldResult::TimedOut);
    EXPECT_EQ(clock.Now(), 1'050'000'000);
    // A deadline already past returns at once without moving the clock.
    EXPECT_EQ(hold.HoldUntil(0, 1000), HoldResult::Reached);  // already past
    EXPECT_EQ(clock.Now(), 1'050'000'000);
    hold.failArm = true;
    // A failed arm returns Failed and leaves the clock unchanged.
    EXPECT_EQ(hold.HoldUntil(1'100'000'000, 1000), HoldResult::Failed);
    EXPECT_EQ(clock.Now(), 1'050'000'000);
    hold.Close();
    hold.failOpen = true;
    EXPECT_FALSE(hold.Open());
}

}  // namespace
}  // namespace bv
