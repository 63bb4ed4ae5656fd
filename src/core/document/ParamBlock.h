#pragma once
// The parameter block of a document file: the fixed part (1740 bytes in version 103, 1676 in
// 102, 1640 in 101) followed by the comment as an archive string.

#include <array>
#include <string>
#include <vector>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

class ByteReader;
class ByteWriter;

constexpr int32_t kMaxColors = 50;
constexpr int32_t kMaxPens = 10;

// Writes the current layout. `defdirectoryTail`, when given, fills bytes 1..255 of the
// defdirectory field after a leading NUL (what a save does); otherwise the text is written.
void WriteParamBlock(ByteWriter& out, const CParam& param, const std::array<uint8_t, 255>* defdirectoryTail);

// Reads the layout of `fileVersion` into `param` with the load rules; a warning for the user
// (the colour and pen maximum) is appended to `warnings`. Throws FormatError when the bytes end.
void ReadParamBlock(ByteReader& in, CParam& param, int fileVersion, std::vector<Status>& warnings);

}  // namespace bv
