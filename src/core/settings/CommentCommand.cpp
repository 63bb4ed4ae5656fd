/*
 * Reads and sets a document's comment, counting its length in UTF-8 characters and carrying it
 * into the snapshot only for a measured document.
 */
#include "settings/CommentCommand.h"

#include "document/Document.h"
#include "util/TextCodec.h"

namespace bv {

const std::string& DocumentComment(const CBlinkvaleDoc& doc) { return doc.m_param.comment; }

Status ApplyComment(CBlinkvaleDoc& doc, const std::string& text, bool& changed) {
    changed = false;
    if (Utf8Length(text) > static_cast<size_t>(kCommentMaxChars)) {
        return Status::Fail("Enter no more than " + std::to_string(kCommentMaxChars) + " characters.", "Blinkvale");
    }
    // An unchanged text returns before any write, so the document is not marked modified and
    // changed stays false.
    if (text == doc.m_param.comment) return Status::Ok();
    doc.m_param.comment = text;
    if (doc.m_noMeasurement == 0) {
        doc.m_paramSaved.comment = text;
        doc.SetModified(true);
    }
    changed = true;
    return Status::Ok();
}

}  // namespace bv
