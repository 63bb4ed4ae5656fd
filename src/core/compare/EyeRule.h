#pragma once
// Which eye a measurement is of, and the rule that a comparison or trend takes one eye only.
// The file format has no field for the eye. It comes from the user (--eye), else from the blind
// spot the run located (catch trials: it lies on the tested eye's temporal side and cannot be on
// the wrong one), else from the measurement's comment when the comment names one eye, else from
// the side the grid's flashes showed the blind spot on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

enum class TestedEye { kLeft, kRight };

const char* EyeName(TestedEye eye);  // "left", "right"

// "left" / "right" (any case), or nothing.
std::optional<TestedEye> ParseEyeName(std::string_view text);

// The eye a comment names: the words left/right, OS/OD, links/rechts in any case, as whole
// words. Nothing when it names neither eye or both.
std::optional<TestedEye> EyeFromComment(std::string_view comment);

// What one file says about its eye.
struct EyeEvidence {
    std::string name;
    std::string comment;
    std::optional<TestedEye> located;  // the blind spot the run located (catch trials)
    std::optional<TestedEye> grid;     // the blind spot found in the grid's flashes
};

struct EyeDecision {
    bool ok = true;
    std::optional<TestedEye> eye;        // the eye of the series, when anyone says
    std::string error;                   // why the files cannot go together
    // Files whose eye nobody names, and comments that the located blind spot contradicts.
    std::vector<std::string> warnings;
    bool unnamed = false;                // some warning is about a file whose eye nobody names
};

// Decides the eye of a series. Each file's eye is its located blind spot's, else its comment's,
// else (without `given`) its grid blind spot's; a comment naming the other eye than the located
// blind spot gives a warning and the blind spot wins. Only a file that nobody names gives a
// warning of its own, and the series goes on. Refused when two files are of different eyes or a
// file is of another eye than `given` (--eye).
EyeDecision DecideEye(std::optional<TestedEye> given, const std::vector<EyeEvidence>& files);

// The same with comments and grid blind spots only (`found`, one per file, may be shorter).
EyeDecision DecideEye(std::optional<TestedEye> given, const std::vector<std::string>& names,
                      const std::vector<std::string>& comments,
                      const std::vector<std::optional<TestedEye>>& found = {});

}  // namespace bv
