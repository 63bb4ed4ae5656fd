// The eye of a series: --eye, else each file's located blind spot, else its comment, else its
// grid blind spot; a comment the located blind spot contradicts is overruled with a warning.
// And the warnings a series gives for measurements of low reliability.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"

namespace bv {
namespace {

// Tests how a series of measurement files is assigned an eye, and which files draw low-reliability
// warnings. Each table case turns its files into evidence records and hands them, with any --eye
// value, to DecideEye. The test then checks the outcome, the error text, the ordered warnings and
// the unnamed flag. The facts-based tests go through DecideEyeOf and LowReliabilityWarnings
// instead.
constexpr auto L = TestedEye::kLeft;
constexpr auto R = TestedEye::kRight;
constexpr std::nullopt_t none = std::nullopt;

// Brace order in the cases is comment, then located blind spot eye, then grid blind spot eye; an
// empty comment names no eye.
struct File {
    std::string comment;
    std::optional<TestedEye> located, grid;
};

// given plays the part of --eye. When ok is false, only the error text is checked, not eye.
// unnamed is expected only where no source names an eye.
struct Case {
    const char* what;
    std::optional<TestedEye> given;
    std::vector<File> files;
    bool ok;
    std::optional<TestedEye> eye;
    std::vector<std::string> warnings;  // a text each warning must contain, in order
    std::string error;                  // a text the error must contain
    bool unnamed = false;
};

// Files are named by position, so the expected texts say a.vft for the first file and b.vft for
// the second.
std::vector<EyeEvidence> Evidence(const std::vector<File>& files) {
    std::vector<EyeEvidence> out;
    const char* names[] = {"a.vft", "b.vft", "c.vft"};
    for (size_t k = 0; k < files.size(); ++k) out.push_back({names[k], files[k].comment, files[k].located, files[k].grid});
    return out;
}

TEST(EyeRuleTest, TheLocatedBlindSpotComesBeforeTheCommentAndTheGridAfterIt) {
    // The exact overruling text is checked only in the third case; later cases match just its
    // opening words.
    const char* overruled = "a.vft: the comment names the left eye, but the blind spot located during the test shows "
                            "the right eye; taken as the right eye.";
    const Case cases[] = {
        {"located alone", none, {{"", R, none}}, true, R, {}, ""},
        {"located and a comment that agrees", none, {{"OD", R, L}}, true, R, {}, ""},
        {"a comment naming the other eye is overruled", none, {{"left eye", R, none}}, true, R, {overruled}, ""},
        {"the comment before the grid", none, {{"left eye", none, R}}, true, L, {}, ""},
        {"the grid when nothing else says", none, {{"", none, L}}, true, L, {}, ""},
        {"nobody says", none, {{"", none, none}}, true, none, {"a.vft: the comment names no eye"}, "", true},
        {"an overruled comment does not split a series", none, {{"left eye", R, none}, {"right", none, none}}, true, R,
         {"a.vft: the comment names the left eye"}, ""},
        {"two located blind spots of different eyes", none, {{"", L, none}, {"", R, none}}, false, none, {},
         "Different eyes: b.vft (by its blind spot) is of the right eye, a.vft (by its blind spot) says left."},
        {"a located blind spot against another file's comment", none, {{"links", none, none}, {"links", R, none}},
         false, none, {"b.vft: the comment names the left eye"}, "b.vft (by its blind spot) is of the right eye, a.vft says left"},
        {"--eye against a located blind spot", L, {{"", R, none}}, false, none, {},
         "a.vft (by its blind spot) is of the right eye, --eye says left"},
        {"--eye with a located blind spot that overrules the comment", L, {{"OD", L, none}}, true, L,
         {"a.vft: the comment names the right eye"}, ""},
        {"--eye before the grid, without a word", R, {{"", none, L}, {"", none, none}}, true, R, {}, ""},
        {"--eye against a comment, as before", R, {{"OS", none, none}}, false, none, {}, "a.vft is of the left eye, --eye says right"},
    };
    // Both the error and the warnings are matched with find, so each expected text need only be a
    // substring.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EyeDecision d = DecideEye(c.given, Evidence(c.files));
        EXPECT_EQ(d.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(d.eye, c.eye);
        } else {
            EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        }
        // ASSERT stops the case on a count mismatch, so the loop below never indexes past
        // d.warnings.
        ASSERT_EQ(d.warnings.size(), c.warnings.size());
        for (size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_NE(d.warnings[k].find(c.warnings[k]), std::string::npos) << d.warnings[k];
        EXPECT_EQ(d.unnamed, c.unnamed);
    }
}

// The comment says left and the blind spot lies on the right. With blindSpotLocated false that
// side counts only as grid evidence, so the comment wins without a warning. Set to true, it
// overrules the comment and gives exactly one warning.
TEST(EyeRuleTest, FactsTakeTheLocatedBlindSpotOnlyWhenTheRunLocatedIt) {
    // The same side found two ways: located, it overrules the comment; from the grid it does not.
    MeasurementFacts m;
    m.name = "m.vft";
    m.comment = "left eye";
    m.blindSpotEye = R;
    m.blindSpotLocated = false;
    EyeDecision d = DecideEyeOf(std::nullopt, {m});
    EXPECT_EQ(d.eye, L);
    EXPECT_TRUE(d.warnings.empty());
    m.blindSpotLocated = true;
    d = DecideEyeOf(std::nullopt, {m});
    EXPECT_EQ(d.eye, R);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_NE(d.warnings[0].find("m.vft: the comment names the left eye"), std::string::npos);
}

// old.vft is not measured and good.vft is reliable, so only shaky.vft appears. Its reasons are
// joined with ", " after "Reliability low: " and end with a full stop.
TEST(SeriesReliabilityTest, OnlyLowMeasurementsAreNamedWithTheirReasons) {
    std::vector<MeasurementFacts> ms(3);
    ms[0].name = "old.vft";  // no catch trials: not measured, no warning
    ms[1].name = "good.vft";
    ms[1].reliability.measured = true;
    ms[1].reliability.verdict = Reliability::Verdict::Reliable;
    ms[1].reliability.blindSpotFound = true;
    ms[2].name = "shaky.vft";
    ms[2].reliability.measured = true;
    ms[2].reliability.blindSpotFound = true;
    ms[2].reliability.verdict = Reliability::Verdict::Low;
    ms[2].reliability.reasons = {"fixation losses 5/14", "false positives by timing 18 %"};
    const std::vector<std::string> w = LowReliabilityWarnings(ms);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "shaky.vft: Reliability low: fixation losses 5/14, false positives by timing 18 %.");
    // With the verdict raised to Reliable, the blind spot found and the reasons still set do not
    // by themselves produce a warning.
    ms[2].reliability.verdict = Reliability::Verdict::Reliable;
    EXPECT_TRUE(LowReliabilityWarnings(ms).empty());
}

}  // namespace
}  // namespace bv
