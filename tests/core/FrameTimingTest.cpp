// The frame model of a flash: verdicts from synthetic presentation feedback, clock conversion
// by paired readings, durations in frames and the measured refresh period, the "FRAM" block,
// and the flash log.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/FramePacing.h"
#include "analysis/FrameRecord.h"
#include "document/ByteArchive.h"
#include "document/RecordBlocks.h"
#include "document/TaggedBlocks.h"
#include "platform/ClockMapping.h"
#include "testrun/FlashLog.h"
#include "testrun/FrameVerdict.h"

namespace bv {
namespace {

// One refresh at 60 Hz in nanoseconds: 1e9 / 60 is 16,666,666.67, rounded up, and
// PeriodFromHz(60.0) must give the same number.
constexpr int64_t kP = 16'666'667;  // 60 Hz
// Presentation times are built as kT0 plus whole refreshes, so an exact onset is kT0 itself and an
// offset k refreshes later is kT0 + k * kP.
constexpr int64_t kT0 = 5'000'000'000;

// Feedback for refresh k. With a counter, the sequence is 100 + k and advances by one per refresh.
// Without one it stays 0, and JudgeFlash has to count refreshes from presentation times alone.
FrameFeedback At(int64_t k, bool withSequence = true) {
    FrameFeedback f;
    f.received = true;
    f.sequence = withSequence ? static_cast<uint64_t>(100 + k) : 0;
    f.presentedNs = kT0 + k * kP;
    return f;
}

// Lit frames at refreshes `lit`, offset at refresh `offset`.
FlashFrames Frames(int32_t asked, std::vector<int64_t> lit, int64_t offset, bool withSequence = true) {
    // Lit refreshes {0, 2, 3} with the offset at 4 describe a frame that came one refresh late, so
    // the picture stood for 4 refreshes.
    FlashFrames f;
    f.asked = asked;
    for (int64_t k : lit) f.lit.push_back(At(k, withSequence));
    f.offset = At(offset, withSequence);
    return f;
}

// Onset is the first lit refresh and the presented count is the distance to the offset in
// refreshes. For example, asked 6 with the offset at 4 gives 4 presented and Short; any discarded
// or unreceived feedback gives 0 presented.
TEST(FrameVerdict, SyntheticFeedback) {
    struct Case {
        const char* name;
        FlashFrames frames;
        FrameVerdict verdict;
        int32_t presented;
    };
    // One variant is built per fault: a discarded lit frame, feedback missing everywhere, a
    // missing offset, and a discarded offset.
    FlashFrames discarded = Frames(3, {0, 1, 2}, 3);
    discarded.lit[1].discarded = true;
    FlashFrames silent = Frames(3, {0, 1, 2}, 3);
    for (FrameFeedback& f : silent.lit) f.received = false;
    silent.offset.received = false;
    FlashFrames noOffset = Frames(3, {0, 1, 2}, 3);
    noOffset.offset.received = false;
    FlashFrames discardedOffset = Frames(3, {0, 1, 2}, 3);
    discardedOffset.offset.discarded = true;
    const std::vector<Case> cases = {
        {"sequence advancing, exact", Frames(3, {0, 1, 2}, 3), FrameVerdict::Exact, 3},
        // A lit frame presented one refresh late: the picture stood one refresh longer.
        {"sequence, a late frame", Frames(3, {0, 2, 3}, 4), FrameVerdict::Long, 4},
        // An offset presented no later than the onset cannot be: nothing can be verified.
        {"offset at the onset's refresh", Frames(3, {0, 1, 2}, 0), FrameVerdict::Unverified, 0},
        {"sequence 0, exact by time", Frames(3, {0, 1, 2}, 3, false), FrameVerdict::Exact, 3},
        {"sequence 0, a late frame", Frames(3, {0, 2, 3}, 4, false), FrameVerdict::Long, 4},
        {"sequence 0, short", Frames(6, {0, 1, 2, 3, 4}, 5, false), FrameVerdict::Short, 5},
        {"sequence, short", Frames(6, {0, 1, 2, 3, 4, 5}, 4), FrameVerdict::Short, 4},
        {"a discarded lit frame", discarded, FrameVerdict::Discarded, 0},
        {"a discarded offset", discardedOffset, FrameVerdict::Discarded, 0},
        {"no feedback at all", silent, FrameVerdict::Unverified, 0},
        {"no offset feedback", noOffset, FrameVerdict::Unverified, 0},
    };
    // The asked count must pass through unchanged whatever the verdict.
    for (const Case& c : cases) {
        const FlashTiming t = JudgeFlash(c.frames, kP);
        EXPECT_EQ(t.verdict, c.verdict) << c.name;
        EXPECT_EQ(t.presented, c.presented) << c.name;
        EXPECT_EQ(t.asked, c.frames.asked) << c.name;
    }
    // Onset and offset are the presentation times; the measured duration is their distance.
    const FlashTiming exact = JudgeFlash(Frames(3, {0, 1, 2}, 3), kP);
    EXPECT_EQ(exact.onsetNs, kT0);
    EXPECT_EQ(exact.offsetNs, kT0 + 3 * kP);
    EXPECT_NEAR(exact.measuredMs, 50.0, 1e-5);
    // Without a counter and without a period nothing can be counted.
    EXPECT_EQ(JudgeFlash(Frames(3, {0, 1, 2}, 3, false), 0).verdict, FrameVerdict::Unverified);
    // The counter wins over the time where it advances: a period far off does not matter.
    EXPECT_EQ(JudgeFlash(Frames(3, {0, 1, 2}, 3), 2 * kP).verdict, FrameVerdict::Exact);
    // With no counter the refreshes are counted in the given period: 3 * kP is only 1.5 periods of
    // 2 * kP, fewer than the 3 asked, so the flash is Short.
    EXPECT_EQ(JudgeFlash(Frames(3, {0, 1, 2}, 3, false), 2 * kP).verdict, FrameVerdict::Short);
}

// Every name must map to a verdict and back to the same text; an unknown name such as "late" gives
// no verdict.
TEST(FrameVerdict, NamesRoundTrip) {
    for (const char* name : {"exact", "short", "long", "discarded", "unverified", "none"}) {
        const std::optional<FrameVerdict> v = FrameVerdictFromName(name);
        ASSERT_TRUE(v.has_value()) << name;
        EXPECT_STREQ(FrameVerdictName(*v), name);
    }
    EXPECT_FALSE(FrameVerdictFromName("late").has_value());
    // Only Exact and NotMeasured count as valid; every other verdict marks the flash invalid.
    EXPECT_FALSE(IsInvalidFlash(FrameVerdict::Exact));
    EXPECT_FALSE(IsInvalidFlash(FrameVerdict::NotMeasured));
    for (FrameVerdict v : {FrameVerdict::Short, FrameVerdict::Long, FrameVerdict::Discarded, FrameVerdict::Unverified}) {
        EXPECT_TRUE(IsInvalidFlash(v)) << FrameVerdictName(v);
    }
}

// Each pair brackets a reading of the other clock between two run-clock readings. The narrowest
// usable pair, 1 µs wide, sets the mapping: its midpoint 20,000,500 minus the other reading,
// 20,000,500 − 1 s, gives an offset of exactly 1 s, with half its width, 500 ns, as the
// uncertainty.
TEST(ClockMapping, TightestPairWins) {
    // The other clock runs 1 s behind; the wide pair would put the offset 40 µs off.
    const std::vector<ClockPair> pairs = {
        {10'000'000, 9'000'000 - 1'000'000'000 + 40'000, 10'100'000},  // 100 µs wide
        {20'000'000, 20'000'500 - 1'000'000'000, 20'001'000},          // 1 µs wide
        {30'000'000, 30'000'000, 29'000'000},                           // runs backwards: unusable
    };
    const std::optional<ClockMapping> m = MappingFromPairs(pairs);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->offsetNs, 1'000'000'000);
    EXPECT_EQ(m->uncertaintyNs, 500);
    EXPECT_EQ(m->ToRun(0), 1'000'000'000);
    // An empty list has no pair, and a pair whose closing reading precedes its opening one is
    // unusable, so neither yields a mapping.
    EXPECT_FALSE(MappingFromPairs({}).has_value());
    EXPECT_FALSE(MappingFromPairs({{5, 0, 4}}).has_value());
    // X11's UST is in microseconds.
    EXPECT_EQ(UstToNs(1'234'567), 1'234'567'000);
}

// Depends on the real clocks of the machine running the test, hence the bracketing and the slack
// rather than exact values.
TEST(ClockMapping, RawClockOfThisMachineMapsOntoMonotonic) {
    const std::optional<ClockMapping> m = MapClockToMonotonic(CLOCK_MONOTONIC_RAW);
    ASSERT_TRUE(m.has_value());
    // A raw reading taken between two monotonic ones maps between them (give or take the
    // pair's own width and the drift of a few microseconds).
    for (int i = 0; i < 5; ++i) {
        timespec a{}, r{}, b{};
        clock_gettime(CLOCK_MONOTONIC, &a);
        clock_gettime(CLOCK_MONOTONIC_RAW, &r);
        clock_gettime(CLOCK_MONOTONIC, &b);
        const auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        const int64_t mapped = m->ToRun(ns(r));
        // 50 µs covers drift and scheduling between the three readings on top of the mapping's own
        // uncertainty.
        const int64_t slack = m->uncertaintyNs + 50'000;
        EXPECT_GE(mapped, ns(a) - slack);
        EXPECT_LE(mapped, ns(b) + slack);
    }
    // A clock mapped onto itself needs no shift.
    const std::optional<ClockMapping> same = MapClockToMonotonic(CLOCK_MONOTONIC);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->offsetNs, 0);
}

// Durations are rounded to the nearest whole frame: 30 ms is 1.8 frames, giving 2; 50 ms at 144 Hz
// is 7.2, giving 7. A zero period or a negative duration gives 0 frames.
TEST(FramePacing, DurationsInFrames) {
    EXPECT_EQ(FramesForDuration(50, kP), 3);
    EXPECT_EQ(FramesForDuration(100, kP), 6);
    EXPECT_EQ(FramesForDuration(20, kP), 1);
    EXPECT_EQ(FramesForDuration(25, kP), 1);   // 1.49999 frames
    EXPECT_EQ(FramesForDuration(30, kP), 2);
    EXPECT_EQ(FramesForDuration(50, 6'944'444), 7);  // 144 Hz
    EXPECT_EQ(FramesForDuration(50, 0), 0);
    EXPECT_EQ(FramesForDuration(-5, kP), 0);
    EXPECT_EQ(PeriodFromHz(60.0), kP);
    // A zero rate cannot give a period, so the default refresh period is used instead.
    EXPECT_EQ(PeriodFromHz(0.0), kDefaultRefreshPeriodNs);
    EXPECT_EQ(FlashFramesLine(50, kP), "Flash 50 ms = 3 frames at 60.0 Hz");
    EXPECT_EQ(FlashFramesLine(20, kP), "Flash 20 ms = 1 frame at 60.0 Hz");
    // The rate is printed with one decimal, so 59.94 Hz reads 59.9, and a single frame is written
    // "1 frame".
    EXPECT_EQ(FlashFramesLine(50, PeriodFromHz(59.94)), "Flash 50 ms = 3 frames at 59.9 Hz");
    // One frame at 60 Hz is 16.7 ms: 16 ms falls short of it, 17 ms does not.
    EXPECT_TRUE(ShorterThanOneFrame(16, kP));
    EXPECT_FALSE(ShorterThanOneFrame(17, kP));
    EXPECT_TRUE(ShorterThanOneFrame(20, PeriodFromHz(30.0)));
    const std::string text = ShorterThanOneFrameText(10, kP);
    EXPECT_NE(text.find("lfltime"), std::string::npos) << text;
    EXPECT_NE(text.find("16.7 ms at 60.0 Hz"), std::string::npos) << text;
    // The refusal names the parameter, the frame length and its rate, and the shortest
    // whole-millisecond duration that passes.
    EXPECT_NE(text.find("at least 17 ms"), std::string::npos) << text;
}

// 16,683,350 ns is one refresh at 59.94 Hz. Both loop passes must find it, once with counters and
// once without.
TEST(FramePacing, MeasuredPeriodReplacesTheNominalOne) {
    // A "60 Hz" display that refreshes at 59.94 Hz.
    const int64_t real = 16'683'350;
    for (const bool withSequence : {true, false}) {
        RefreshPeriod p(kP);
        uint64_t seq = 1000;
        int64_t t = kT0;
        // One frame short of the kFrames needed to settle: until then the nominal period is still
        // reported.
        for (int i = 0; i < RefreshPeriod::kFrames - 1; ++i) {
            p.AddFrame(t, withSequence ? seq : 0);
            // Every seventh frame misses a refresh: the gap counts as two.
            const int step = i % 7 == 6 ? 2 : 1;
            t += step * real;
            seq += static_cast<uint64_t>(step);
        }
        EXPECT_FALSE(p.measured());
        EXPECT_EQ(p.PeriodNs(), kP);
        p.AddFrame(t, withSequence ? seq : 0);
        EXPECT_TRUE(p.measured());
        EXPECT_NEAR(static_cast<double>(p.PeriodNs()), static_cast<double>(real), 1.0) << withSequence;
        // Settled: later frames do not move it.
        p.AddFrame(t + 10 * real, 0);
        EXPECT_NEAR(static_cast<double>(p.PeriodNs()), static_cast<double>(real), 1.0);
    }
}

// A record with one slot of each kind: Exact, a Long flash that stood 21 frames (350 ms), an
// Unverified flash with -1 for both times, and an unused NotMeasured slot.
FrameRecord SampleFrames() {
    FrameRecord r;
    r.present = true;
    r.system = DisplaySystem::WaylandPresentation;
    r.periodNs = kP;
    r.heldFlashes = 5;
    r.invalidFlashes = 1;
    r.entries = {
        {FrameVerdict::Exact, 3, 3, 1'000'000'000, 1'050'000'001, 50.000001f},
        {FrameVerdict::Long, 3, 21, 2'000'000'000, 2'350'000'000, 350.0f},
        {FrameVerdict::Unverified, 3, 0, -1, -1, 0.0f},
        {FrameVerdict::NotMeasured, 0, 0, -1, -1, 0.0f},
    };
    return r;
}

// Serialises blocks through the tagged-block container, so tests compare whole files byte for
// byte.
std::string Written(const std::vector<TaggedBlock>& blocks) {
    ByteWriter w;
    WriteTaggedBlocks(w, blocks);
    return w.Data();
}

TEST(FrameBlock, RoundTripAndLayout) {
    const FrameRecord r = SampleFrames();
    const TaggedBlock block = EncodeFrameRecord(r);
    EXPECT_EQ(block.tag, Tag("FRAM"));
    EXPECT_EQ(block.version, 1);
    // The block holds a fixed header followed by one fixed-size slot per entry, 4 here.
    ASSERT_EQ(block.bytes.size(), kFrameHeaderBytes + 4 * kFrameSlotBytes);
    // The first slot's verdict sits right after the 24 bytes of the head.
    EXPECT_EQ(block.bytes[24], 1);
    EXPECT_EQ(DecodeFrameRecord(block), r);

    // In a record with as many slots, through the container, beside another block.
    CRawdata raw;
    raw.nslots = 4;
    raw.frames = r;
    TaggedBlock later;
    later.tag = Tag("DISP");
    later.version = 9;
    later.bytes = "kept";
    raw.otherBlocks = {later};
    const std::string bytes = Written(RecordBlocks(raw));
    ByteReader in(bytes);
    CRawdata back;
    back.nslots = 4;
    // Blocks with other tags must come back unchanged, beside the decoded frames.
    ReadRecordBlocks(in, back);
    EXPECT_EQ(back.frames, r);
    ASSERT_EQ(back.otherBlocks.size(), 1u);
    EXPECT_EQ(back.otherBlocks[0], later);

    // A record whose slot count differs cannot be the block's.
    ByteReader again(bytes);
    CRawdata other;
    other.nslots = 5;
    // The block holds 4 slots while this record expects 5, so reading fails instead of attaching
    // mismatched frames.
    EXPECT_THROW(ReadRecordBlocks(again, other), FormatError);
}

// A block from a later version is not decoded: the frames stay absent, the block is kept whole,
// and writing it back reproduces the same bytes.
TEST(FrameBlock, LaterVersionIsKeptByteForByte) {
    TaggedBlock future = EncodeFrameRecord(SampleFrames());
    future.version = kFrameBlockVersion + 1;
    future.bytes += "more fields";
    const std::string bytes = Written({future});
    ByteReader in(bytes);
    CRawdata raw;
    raw.nslots = 4;
    ReadRecordBlocks(in, raw);
    EXPECT_FALSE(raw.frames.present);
    ASSERT_EQ(raw.otherBlocks.size(), 1u);
    EXPECT_EQ(Written(RecordBlocks(raw)), bytes);
}

TEST(FrameBlock, BadFieldsAreRefusedWithTheirReason) {
    const TaggedBlock good = EncodeFrameRecord(SampleFrames());
    // Overwrites part.size() bytes at a field's offset, leaving the rest of the good block intact.
    auto with = [&](size_t at, std::string part) {
        TaggedBlock b = good;
        b.bytes.replace(at, part.size(), part);
        return b;
    };
    // The raw native bytes of a value, written over a field in place.
    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto i64 = [](int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); };
    auto f32 = [](float v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The header fields sit at 0 (display system), 4 (period), 12 (held), 16 (invalid) and 20
    // (slots). Within a slot the fields are: verdict at 0, asked at 4, presented at 8, onset at
    // 12, offset at 20, and measured duration at 28.
    const size_t s0 = kFrameHeaderBytes;           // first slot
    const size_t s1 = kFrameHeaderBytes + kFrameSlotBytes;
    TaggedBlock cut = good;
    cut.bytes.resize(10);
    struct Case {
        const char* name;
        TaggedBlock block;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"display system", with(0, i32(7)), "display system 7"},
        {"period", with(4, i64(-5)), "refresh period"},
        {"more invalid than held", with(16, i32(6)), "6 invalid of 5"},
        {"slot count", with(20, i32(9)), "9 slots in"},
        {"verdict", with(s0, i32(6)), "verdict of unknown kind 6"},
        {"negative frames", with(s0 + 8, i32(-1)), "negative frame count"},
        {"onset before the run", with(s0 + 12, i64(-7)), "before the start"},
        {"offset before onset", with(s1 + 20, i64(1'000)), "offset before its onset"},
        {"duration not a number", with(s0 + 28, f32(std::numeric_limits<float>::quiet_NaN())), "not a duration"},
        {"exact without its frames", with(s0 + 8, i32(2)), "exact flash without its frames"},
        {"cut short", cut, "ends early"},
    };
    // Each damage must throw FormatError naming both the specific field and the general damage
    // message.
    for (const Case& c : cases) {
        try {
            DecodeFrameRecord(c.block);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("frame-timing block is damaged"), std::string::npos) << c.name;
        }
    }
}

// The threshold is strictly more than 5 %: 5 of 100 passes and 6 of 100 does not. An absent record
// is never too many.
TEST(FrameRecordCounts, MoreThanFivePercentIsTooMany) {
    FrameRecord r;
    r.present = true;
    r.heldFlashes = 100;
    r.invalidFlashes = 5;
    EXPECT_FALSE(r.TooManyInvalid());
    r.invalidFlashes = 6;
    EXPECT_TRUE(r.TooManyInvalid());
    r.present = false;
    EXPECT_FALSE(r.TooManyInvalid());
}

// The header is written only when the file is new. Run numbers continue from what the file already
// holds, and flash numbers restart at 1 in each run.
TEST(FlashLog, HeaderOnceLinesAndRunsNumberedOnAcrossPrograms) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "bv-flash-log-test.csv";
    std::filesystem::remove(path);
    FlashTiming exact;
    exact.verdict = FrameVerdict::Exact;
    exact.asked = exact.presented = 3;
    exact.onsetNs = 123'000'000'000;
    exact.offsetNs = 123'050'000'000;
    // A default FlashTiming is logged as unverified with 0 presented and empty onset and offset
    // fields.
    FlashTiming unverified;
    unverified.asked = 6;
    {
        FlashLog log(path.string());
        log.BeginRun();
        EXPECT_TRUE(log.Append(LoggedFlash::Grid, exact));
        EXPECT_TRUE(log.Append(LoggedFlash::Catch, unverified));
    }
    {
        // Another program run appends to the same file: its run is the next.
        FlashLog log(path.string());
        log.BeginRun();
        EXPECT_TRUE(log.Append(LoggedFlash::Calibration, exact));
        log.BeginRun();
        EXPECT_TRUE(log.Append(LoggedFlash::Prompt, exact));
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "run,flash,kind,frames_asked,frames_presented,onset_ns,offset_ns,verdict\n"
              "1,1,grid,3,3,123000000000,123050000000,exact\n"
              "1,2,catch,6,0,,,unverified\n"
              "2,1,calibration,3,3,123000000000,123050000000,exact\n"
              "3,1,prompt,3,3,123000000000,123050000000,exact\n");
    std::filesystem::remove(path);
    // A log that cannot be written says so; the caller goes on.
    FlashLog nowhere("/nonexistent-blinkvale-dir/log.csv");
    EXPECT_FALSE(nowhere.Append(LoggedFlash::Ramp, exact));
}

}  // namespace
}  // namespace bv
