/*
 * The eye the measurement's own blind-spot search found is added to its comment. NameLocatedEye
 * takes the eye from CheckBlindSpot, CommentWithLocatedEye builds the new text, and ApplyComment
 * writes it into the document.
 */
#include "compare/EyeComment.h"

#include "analysis/BlindSpot.h"
#include "document/Document.h"
#include "settings/CommentCommand.h"
#include "util/TextCodec.h"

namespace bv {

std::optional<std::string> CommentWithLocatedEye(const std::string& comment, std::optional<TestedEye> located) {
    if (!located || EyeFromComment(comment)) return std::nullopt;
    const std::string eye = *located == TestedEye::kLeft ? "Left eye" : "Right eye";
    const std::string named = eye + " (by the blind spot the test located)";
    // An empty comment becomes just "Left eye (…)"; otherwise the text is appended after " - ".
    std::string text = comment.empty() ? named : comment + " - " + named;
    // Counted in UTF-8 characters rather than bytes; text that is too long is refused, not cut.
    if (Utf8Length(text) > static_cast<size_t>(kCommentMaxChars)) return std::nullopt;
    return text;
}

bool NameLocatedEye(CBlinkvaleDoc& doc) {
    // A document without a measurement is left untouched.
    if (doc.m_noMeasurement != 0) return false;
    std::optional<TestedEye> located;
    const BlindSpotCheck b = CheckBlindSpot(doc.m_raw, doc.m_paramSaved);
    // Only the search before the grid counts: the grid's own dip can be a scotoma's.
    if (b.found && b.source == BlindSpotCheck::Source::Mapped) located = b.rightEye ? TestedEye::kRight : TestedEye::kLeft;
    const std::optional<std::string> text = CommentWithLocatedEye(DocumentComment(doc), located);
    if (!text) return false;
    bool changed = false;
    // True only when ApplyComment succeeds and reports that the comment really changed.
    return ApplyComment(doc, *text, changed).ok && changed;
}

}  // namespace bv
