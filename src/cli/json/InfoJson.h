#pragma once
// `blinkvale-cli info --json`: everything a file holds (header, every setting by its key, every
// stored field of the measurement record) as one JSON object, streamed to `out` field by field.

#include <ostream>

#include "document/DocumentFile.h"

namespace bv::cli {

void WriteInfoJson(std::ostream& out, const DocumentContent& content);

}  // namespace bv::cli
