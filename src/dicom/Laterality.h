#pragma once
// Which eye a measurement is of: named on the command line, else the side of the blind spot the
// run located (catch trials), else found in the user's comment ("left eye", "rechts", ...). The
// file itself has no field for it.

#include <optional>
#include <string>
#include <vector>

namespace bv::dicom {

enum class Eye { Left, Right };

// "left" or "right" (any case); nothing for anything else.
std::optional<Eye> ParseEye(const std::string& text);

// The eye a comment names with one of the words left, right, links, rechts (or the German
// inflections linke/linkes/linken, rechte/rechtes/rechten), as whole words in any case.
// Nothing when it names neither eye or both: a guess would put the field on the wrong side.
std::optional<Eye> EyeNamedIn(const std::string& comment);

const char* EyeWord(Eye eye);  // "left", "right"

struct LateralityChoice {
    std::optional<Eye> eye;             // nothing: nobody names it, the export is refused
    std::vector<std::string> warnings;  // where the located blind spot and a name disagree
};

// The eye of an export: `given` (--eye), else `located` (the blind spot the run located: it lies
// on the tested eye's temporal side and cannot be on the wrong one), else the comment. A comment
// that names the other eye than the located blind spot is overruled with a warning; a `given`
// eye that does, stands (the user said so) but is warned about too. The grid's own blind spot
// is not asked: it is a guess, and a guess would put the field on the wrong side.
LateralityChoice ChooseLaterality(const std::optional<Eye>& given, const std::optional<Eye>& located,
                                  const std::string& comment);

// The DICOM code of the laterality: "L" or "R".
const char* LateralityCode(Eye eye);

}  // namespace bv::dicom
