#pragma once
// The eye named in a new measurement's comment. A person testing alone may not think of naming
// the eye before the test; the blind spot the run located (catch trials) shows it, and the
// comment — which the protocol prints and the file keeps — then says so.

#include <optional>
#include <string>

#include "compare/EyeRule.h"

namespace bv {

class CBlinkvaleDoc;

// `comment` with the eye of the located blind spot added ("Right eye (by the blind spot the test
// located)"), or nothing when the comment names an eye already, nothing was located, or the
// text would grow past the comment's limit.
std::optional<std::string> CommentWithLocatedEye(const std::string& comment, std::optional<TestedEye> located);

// The same for a document just measured, with its own located blind spot; the document is then
// modified. True when the comment changed.
bool NameLocatedEye(CBlinkvaleDoc& doc);

}  // namespace bv
