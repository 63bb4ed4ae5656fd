#pragma once
// Whether two or more measurements were taken under the same display conditions, in plain words,
// and for each difference which way it biases the later test's total deviation: an absolute
// reading of the flashes holds only on the same screen, at the same brightness, distance and
// stimulus colours.

#include <string>
#include <vector>

#include "analysis/DisplayRecord.h"

namespace bv {

struct ConditionDifference {
    size_t earlier = 0, later = 0;  // indices into the series
    std::string what;               // "Backlight"
    std::string a, b;               // the earlier and the later value, as text
    std::string bias;               // "test 2's screen was dimmer: ..."
};

struct ConditionReport {
    std::vector<std::string> labels;  // "A", "B" or "test 1", "test 2", …
    std::vector<bool> recorded;
    std::vector<ConditionDifference> differences;
    // What could not be compared because it was not known for every recorded test.
    std::vector<std::string> unknown;
    // Every test recorded and no difference among what is known.
    bool same = false;

    // The report as lines of text: the tests without conditions, each difference with its bias,
    // or that none was found.
    std::vector<std::string> Lines() const;
};

// Each recorded test against the recorded one before it; `labels` name the tests in the texts.
ConditionReport CompareConditions(const std::vector<const DisplayConditions*>& series,
                                  const std::vector<std::string>& labels);

// What one measurement records, a line for each fact ("Display: DEL DELL U2720Q …"); one line
// "Display conditions not recorded (made by an earlier version)" when the file has none.
std::vector<std::string> DisplayLines(const DisplayConditions& d);

}  // namespace bv
