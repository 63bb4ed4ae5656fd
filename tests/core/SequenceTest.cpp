// Tests of the run's random generator and of the presentation sequence: static blocks are
// permutations, dynamic blocks hold ramps and prompts in the right order, requeueing keeps both
// properties, and every build draws exactly the numbers it should.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "testrun/Sequence.h"
#include "util/MsvcRandom.h"

namespace bv {
namespace {

// The value a fresh generator with `seed` gives after `skip` draws: checks how many numbers an
// operation took from the shared stream.
int ValueAfter(uint32_t seed, int skip) {
    MsvcRandom r(seed);
    for (int i = 0; i < skip; ++i) r.Next();
    return r.Next();
}

std::vector<int32_t> Block(const FlashSequence& seq, int32_t s) {
    const auto& e = seq.entries();
    const auto b = e.begin() + static_cast<std::ptrdiff_t>(s) * seq.blockSize();
    return std::vector<int32_t>(b, b + seq.blockSize());
}

// Every block of a dynamic sequence holds its scan's perScan ramp entries once and `prompts`
// prompt entries for distinct locations of that scan, each after its ramp.
void ExpectDynamicBlocks(const FlashSequence& seq, int32_t perScan, int32_t prompts,
                         int32_t nscans) {
    ASSERT_EQ(seq.total(), (perScan + prompts) * nscans);
    for (int32_t s = 0; s < nscans; ++s) {
        const std::vector<int32_t> block = Block(seq, s);
        std::vector<int32_t> ramps;
        std::set<int32_t> promptLocations;
        for (size_t p = 0; p < block.size(); ++p) {
            const int32_t v = block[p];
            if (v >= 0) {
                ramps.push_back(v);
                continue;
            }
            const int32_t g = ~v;
            EXPECT_TRUE(g >= s * perScan && g < (s + 1) * perScan) << "prompt outside its scan";
            EXPECT_TRUE(promptLocations.insert(g).second) << "two prompts for location " << g;
            const auto ramp = std::find(block.begin(), block.end(), g);
            EXPECT_LT(ramp - block.begin(), static_cast<std::ptrdiff_t>(p))
                << "prompt ~" << g << " before its ramp in scan " << s;
        }
        std::sort(ramps.begin(), ramps.end());
        std::vector<int32_t> expected(static_cast<size_t>(perScan));
        for (int32_t i = 0; i < perScan; ++i) expected[static_cast<size_t>(i)] = s * perScan + i;
        EXPECT_EQ(ramps, expected) << "scan " << s;
        EXPECT_EQ(promptLocations.size(), static_cast<size_t>(prompts)) << "scan " << s;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(RandomGenerator, SeedOneGivesTheFormulasFirstValues) {
    // state = state · 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF, by hand:
    uint32_t state = 1;
    std::vector<int> byHand;
    for (int i = 0; i < 4; ++i) {
        state = state * 214013u + 2531011u;
        byHand.push_back(static_cast<int>((state >> 16) & 0x7FFF));
    }
    EXPECT_EQ(byHand, (std::vector<int>{41, 18467, 6334, 26500}));

    MsvcRandom r(99);
    r.Seed(1);  // reseeding restarts the stream, as every run preparation does
    for (int v : byHand) EXPECT_EQ(r.Next(), v);
}

TEST(RandomGenerator, DrawIndexCoversExactlyZeroToNMinusOne) {
    struct Case {
        int r;
        int32_t n;
        int32_t index;
    };
    for (const Case& c : {Case{0, 7, 0}, Case{32767, 7, 6}, Case{16383, 2, 0}, Case{16384, 2, 1},
                          Case{32767, 1, 0}, Case{32767, 100000, 99996}}) {
        EXPECT_EQ(DrawIndex(c.r, c.n), c.index) << c.r << " of " << c.n;
    }
}

// ---------------------------------------------------------------------------------------------

struct StaticCase {
    int32_t perScan, nscans;
    uint32_t seed;
};

class SequenceStatic : public testing::TestWithParam<StaticCase> {};

TEST_P(SequenceStatic, EachScanBlockIsAPermutationOfItsPositions) {
    const StaticCase c = GetParam();
    MsvcRandom random(c.seed);
    FlashSequence seq;
    seq.BuildStatic(c.perScan, c.nscans, random);
    ASSERT_EQ(seq.total(), c.perScan * c.nscans);
    EXPECT_EQ(seq.blockSize(), c.perScan);
    for (int32_t s = 0; s < c.nscans; ++s) {
        std::vector<int32_t> block = Block(seq, s);
        std::sort(block.begin(), block.end());
        for (int32_t i = 0; i < c.perScan; ++i) {
            ASSERT_EQ(block[static_cast<size_t>(i)], s * c.perScan + i) << "scan " << s;
        }
    }
    // One draw per entry, nothing more: later draws of the run depend on it.
    EXPECT_EQ(random.Next(), ValueAfter(c.seed, c.perScan * c.nscans));
}

INSTANTIATE_TEST_SUITE_P(Blocks, SequenceStatic,
                         testing::Values(StaticCase{1, 1, 5}, StaticCase{7, 3, 1},
                                         StaticCase{170, 2, 123456}, StaticCase{700, 10, 42}));

TEST(SequenceStatic, ShufflesAndDependsOnlyOnTheSeed) {
    auto build = [](uint32_t seed) {
        MsvcRandom random(seed);
        FlashSequence seq;
        seq.BuildStatic(60, 2, random);
        return seq.entries();
    };
    const std::vector<int32_t> a = build(7);
    EXPECT_EQ(a, build(7));
    EXPECT_NE(a, build(8));
    std::vector<int32_t> identity(a.size());
    for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int32_t>(i);
    EXPECT_NE(a, identity);
}

TEST(SequenceStatic, RefusedDimensionsGiveAnEmptySequence) {
    MsvcRandom random(1);
    FlashSequence seq;
    for (auto [perScan, nscans] : {std::pair{0, 1}, std::pair{5, 0}, std::pair{-3, 2}}) {
        seq.BuildStatic(perScan, nscans, random);
        EXPECT_EQ(seq.total(), 0);
        EXPECT_FALSE(seq.Next().has_value());
        seq.Requeue(random);  // must not touch anything
    }
    seq.BuildDynamic(4, 5, 1, random);  // more prompts than locations
    EXPECT_EQ(seq.total(), 0);
}

// ---------------------------------------------------------------------------------------------

struct DynamicCase {
    int32_t perScan, prompts, nscans;
    uint32_t seed;
};

class SequenceDynamic : public testing::TestWithParam<DynamicCase> {};

TEST_P(SequenceDynamic, BlocksHoldRampsAndDistinctPromptsEachAfterItsRamp) {
    const DynamicCase c = GetParam();
    MsvcRandom random(c.seed);
    FlashSequence seq;
    seq.BuildDynamic(c.perScan, c.prompts, c.nscans, random);
    EXPECT_TRUE(seq.dynamic());
    ExpectDynamicBlocks(seq, c.perScan, c.prompts, c.nscans);
    // Prompt locations, then one shuffle draw per entry of every block.
    const int draws = c.prompts * c.nscans + (c.perScan + c.prompts) * c.nscans;
    EXPECT_EQ(random.Next(), ValueAfter(c.seed, draws));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SequenceDynamic,
    testing::Values(DynamicCase{10, 3, 2, 1}, DynamicCase{1, 1, 1, 9},
                    // a share of 1: every location of every scan gets its prompt
                    DynamicCase{10, 10, 1, 77}, DynamicCase{35, 35, 3, 4242},
                    DynamicCase{170, 43, 2, 31337}, DynamicCase{12, 0, 2, 3}));

// ---------------------------------------------------------------------------------------------

// Walks a sequence as the run controller does and requeues an entry whenever `unanswered`
// says so; checks the sequence after every requeue.
template <class Check>
void WalkWithRequeues(FlashSequence& seq, MsvcRandom& random, uint32_t decisionSeed, Check check) {
    MsvcRandom decisions(decisionSeed);
    int repeats = 0;
    while (seq.Next()) {
        if (decisions.Next() % 3 != 0 || repeats > 4 * seq.total()) continue;
        const std::vector<int32_t> before = seq.entries();
        const int32_t pos = seq.position() - 1;
        ASSERT_TRUE(seq.StepBack());
        seq.Requeue(random);
        ++repeats;
        EXPECT_EQ(seq.position(), pos);
        // Entries already presented never move.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + pos, seq.entries().begin()));
        check(seq, before, pos);
    }
}

TEST(SequenceRequeue, StaticEntryMovesLaterInsideItsScan) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        MsvcRandom random(seed);
        FlashSequence seq;
        seq.BuildStatic(9, 3, random);
        WalkWithRequeues(seq, random, seed + 1000,
                         [&](const FlashSequence& s, const std::vector<int32_t>& before, int32_t pos) {
                             const int32_t block = s.blockSize();
                             const int32_t end = (pos / block + 1) * block;
                             const auto& e = s.entries();
                             const int32_t requeued = before[static_cast<size_t>(pos)];
                             const auto at = std::find(e.begin() + pos, e.begin() + end, requeued);
                             ASSERT_NE(at, e.begin() + end) << "left its scan";
                             if (pos < end - 1) EXPECT_GT(at - e.begin(), pos);
                             else EXPECT_EQ(at - e.begin(), pos);  // last of its scan: in place
                             std::vector<int32_t> sortedBlock(e.begin() + (end - block), e.begin() + end);
                             std::sort(sortedBlock.begin(), sortedBlock.end());
                             for (int32_t i = 0; i < block; ++i) {
                                 ASSERT_EQ(sortedBlock[static_cast<size_t>(i)], end - block + i);
                             }
                         });
    }
}

TEST(SequenceRequeue, DynamicPromptsStayBehindTheirRamps) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        MsvcRandom random(seed);
        FlashSequence seq;
        seq.BuildDynamic(8, 5, 2, random);
        WalkWithRequeues(seq, random, seed + 7000,
                         [&](const FlashSequence& s, const std::vector<int32_t>&, int32_t) {
                             ExpectDynamicBlocks(s, 8, 5, 2);
                         });
        if (HasFatalFailure() || HasNonfatalFailure()) {
            ADD_FAILURE() << "seed " << seed;
            return;
        }
    }
}

TEST(SequenceRequeue, ReachesEveryLaterPlaceOfTheScanAndNoOther) {
    // Block of 4 entries, requeue from its first entry: L = 4, so offsets 1 … 3.
    std::set<int32_t> offsets;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        MsvcRandom random(seed);
        FlashSequence seq;
        seq.BuildStatic(4, 2, random);
        const int32_t first = *seq.Next();
        ASSERT_TRUE(seq.StepBack());
        seq.Requeue(random);
        const auto& e = seq.entries();
        offsets.insert(static_cast<int32_t>(std::find(e.begin(), e.end(), first) - e.begin()));
    }
    EXPECT_EQ(offsets, (std::set<int32_t>{1, 2, 3}));
}

TEST(SequenceRequeue, LastEntryOfAScanAndTheEndsDrawNothing) {
    MsvcRandom random(11);
    FlashSequence seq;
    seq.BuildStatic(3, 2, random);
    EXPECT_FALSE(seq.StepBack());  // at the start
    for (int i = 0; i < 3; ++i) seq.Next();
    ASSERT_TRUE(seq.StepBack());  // onto the last entry of scan 0
    const std::vector<int32_t> before = seq.entries();
    MsvcRandom probe = random;
    seq.Requeue(random);
    EXPECT_EQ(seq.entries(), before);
    EXPECT_EQ(random.Next(), probe.Next()) << "a draw was taken";

    while (seq.Next()) {
    }
    EXPECT_EQ(seq.position(), seq.total());
    seq.Requeue(random);  // past the end: nothing to swap
    EXPECT_EQ(seq.position(), seq.total());
    EXPECT_FALSE(seq.Peek().has_value());
}

}  // namespace
}  // namespace bv
