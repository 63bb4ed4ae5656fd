// The reliability figures and their verdict at the clinical limits.

#include <gtest/gtest.h>

#include "analysis/Reliability.h"

namespace bv {
namespace {

// Builds a record with 100 grid flashes plus the given catch trials. Each kind gets n events, and
// only the first `answered` of them are marked answered. Losses are therefore answered blind-spot
// checks, false positives are answered blanks, and misses are the unanswered tail of the strong
// trials: strong 6 with misses 4 gives 2 answered and 4 unanswered.
CRawdata WithCounts(int checks, int losses, int blanks, int falsePositives, int strong, int misses, int stray,
                    bool found = true) {
    CRawdata raw;
    raw.nflashes = 100;
    raw.catches.present = true;
    // Passing `found` as false sends a test down the path where the blind spot was not found.
    raw.catches.blindSpot.status = found ? BlindSpotStatus::Found : BlindSpotStatus::NotFound;
    auto add = [&](CatchKind kind, int n, int answered) {
        for (int i = 0; i < n; ++i) {
            CatchEvent e;
            e.kind = kind;
            e.answered = i < answered ? 1 : 0;
            raw.catches.events.push_back(e);
        }
    };
    add(CatchKind::BlindSpot, checks, losses);
    add(CatchKind::Blank, blanks, falsePositives);
    add(CatchKind::FalseNegative, strong, strong - misses);
    add(CatchKind::StrayPress, stray, 0);
    return raw;
}

TEST(Reliability, VerdictAtTheClinicalLimits) {
    struct Case {
        const char* name;
        CRawdata raw;
        Reliability::Verdict verdict;
        std::vector<std::string> reasons;
    };
    // Each row sits just on one side of a limit. 3 of 15 losses (20 %) is low, yet 4 of 4 is not
    // judged at all. 3 of 6 false positives is low, yet 1 of 5 is not. False negatives count only
    // beside another reason.
    const std::vector<Case> cases = {
        {"steady", WithCounts(14, 2, 12, 1, 8, 0, 3), Reliability::Verdict::Reliable, {}},
        {"losses at 20 %", WithCounts(15, 3, 12, 0, 8, 0, 0), Reliability::Verdict::Low, {"fixation losses 3/15"}},
        {"too few checks to judge", WithCounts(4, 4, 12, 0, 8, 0, 0), Reliability::Verdict::Reliable, {}},
        {"false positives over a third", WithCounts(14, 0, 6, 3, 8, 0, 0), Reliability::Verdict::Low,
         {"false positives 3/6"}},
        {"a fifth is not over", WithCounts(14, 0, 5, 1, 8, 0, 0), Reliability::Verdict::Reliable, {}},
        // 20 stray presses over 100 grid and 28 catch presentations: 16 %.
        {"false positives by timing", WithCounts(14, 0, 6, 0, 8, 0, 20), Reliability::Verdict::Low,
         {"false positives by timing 16 %"}},
        {"false negatives alone never condemn", WithCounts(14, 0, 6, 0, 6, 4, 0), Reliability::Verdict::Reliable, {}},
        {"but are named beside another reason", WithCounts(14, 5, 6, 0, 6, 4, 0), Reliability::Verdict::Low,
         {"fixation losses 5/14", "false negatives 4/6"}},
    };
    // Reasons are compared as a whole vector, so both their wording and their order matter; the
    // row name tags any failure.
    for (const Case& c : cases) {
        const Reliability r = AssessReliability(c.raw);
        EXPECT_EQ(r.verdict, c.verdict) << c.name;
        EXPECT_EQ(r.reasons, c.reasons) << c.name;
    }
    EXPECT_EQ(AssessReliability(CRawdata{}).verdict, Reliability::Verdict::NotMeasured);
}

TEST(Reliability, LineShowsCountsAndNaBelowFiveTrials) {
    // Four strong trials are too few, so false negatives read n/a with the raw count. The 3 %
    // follows the same count as above: 4 stray presses over 100 + 30 presentations.
    Reliability r = AssessReliability(WithCounts(14, 2, 12, 1, 4, 0, 4));
    EXPECT_EQ(ReliabilityLine(r), "Fixation losses 2/14 \u00B7 False pos. 1/12 (3 % by timing) \u00B7 False neg. n/a (0/4)");
    EXPECT_EQ(ReliabilityVerdictLine(r), "Reliable at the clinical limits");
    r = AssessReliability(WithCounts(14, 5, 12, 0, 8, 0, 0));
    EXPECT_EQ(ReliabilityVerdictLine(r), "Reliability low: fixation losses 5/14");
    // With the blind spot not found and no checks made, fixation goes unchecked, and that alone
    // makes the verdict low.
    r = AssessReliability(WithCounts(0, 0, 12, 0, 8, 0, 0, false));
    EXPECT_EQ(ReliabilityLine(r).rfind("Fixation losses n/a (blind spot not found)", 0), 0u);
    EXPECT_EQ(r.verdict, Reliability::Verdict::Low);
    EXPECT_EQ(ReliabilityVerdictLine(r), "Reliability low: blind spot not found; fixation not checked");
    EXPECT_EQ(ReliabilityLine(AssessReliability(CRawdata{})), "Reliability not measured");
}

}  // namespace
}  // namespace bv
