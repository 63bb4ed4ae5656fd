#pragma once
// "&Comment": the user's description of a measurement (which eye, for example).

#include <string>

#include "util/Status.h"

namespace bv {

class CBlinkvaleDoc;

// The comment dialog accepts at most this many characters.
constexpr int kCommentMaxChars = 256;

// The comment the dialog starts with.
const std::string& DocumentComment(const CBlinkvaleDoc& doc);

// Takes `text` (UTF-8) as the document's comment when it differs: into the working set, and for
// a measured document into its snapshot too, which is what the file keeps and the protocol
// prints; the document is then modified. Refuses a text longer than kCommentMaxChars. `changed`
// tells whether anything changed.
Status ApplyComment(CBlinkvaleDoc& doc, const std::string& text, bool& changed);

}  // namespace bv
