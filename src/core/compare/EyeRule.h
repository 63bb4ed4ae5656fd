#pragma once
// Which eye a measurement is of, and the rule that a comparison or trend takes one eye only.
// The file format has no field for the eye: it comes from the user (--eye) or from the
// measurement's comment when the comment names one eye.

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

struct EyeDecision {
    bool ok = true;
    std::optional<TestedEye> eye;        // the eye of the series, when anyone says
    std::string error;                   // why the files cannot go together
    std::vector<std::string> warnings;   // files whose eye nobody names
};

// Decides the eye of a series from `given` (--eye) and each file's comment. Without `given`, a
// file whose comment names no eye is of the eye its blind spot showed (`found`, one per file,
// may be shorter); only a file that nobody names gives a warning, and the series goes on.
// Refused when two files are of different eyes or a comment names another eye than `given`.
EyeDecision DecideEye(std::optional<TestedEye> given, const std::vector<std::string>& names,
                      const std::vector<std::string>& comments,
                      const std::vector<std::optional<TestedEye>>& found = {});

}  // namespace bv
