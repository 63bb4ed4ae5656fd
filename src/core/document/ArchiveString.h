#pragma once
// The archive string of the comment: the wide form (FF FE FF, a length prefix, UTF-16 code
// units) is written; the narrow form (length prefix, Windows-1252 bytes) is also read.

#include <string>

#include "document/ByteArchive.h"

namespace bv {

void WriteArchiveString(ByteWriter& out, const std::string& utf8);
std::string ReadArchiveString(ByteReader& in);

}  // namespace bv
