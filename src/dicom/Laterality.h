#pragma once
// Which eye a measurement is of: named on the command line or in the dialog, or found in the
// user's comment ("left eye", "rechts", ...). The file itself has no field for it.

#include <optional>
#include <string>

namespace bv::dicom {

enum class Eye { Left, Right };

// "left" or "right" (any case); nothing for anything else.
std::optional<Eye> ParseEye(const std::string& text);

// The eye a comment names with one of the words left, right, links, rechts (or the German
// inflections linke/linkes/linken, rechte/rechtes/rechten), as whole words in any case.
// Nothing when it names neither eye or both: a guess would put the field on the wrong side.
std::optional<Eye> EyeNamedIn(const std::string& comment);

// The DICOM code of the laterality: "L" or "R".
const char* LateralityCode(Eye eye);

}  // namespace bv::dicom
