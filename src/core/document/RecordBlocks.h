#pragma once
// The raw record's additions in the tagged blocks after its 103 block: which blocks a record
// writes, and what a file's blocks give back to it.

#include <vector>

#include "analysis/RawData.h"

namespace bv {

class ByteReader;
class ByteWriter;

// The blocks of `raw` in the order they are written: the catch trials, the display conditions and
// the frame timing, each when the run has it, then every block of a later version that the
// record carries unread.
std::vector<TaggedBlock> RecordBlocks(const CRawdata& raw);

// Writes them after the raw record (nothing when there are none).
void WriteRecordBlocks(ByteWriter& out, const CRawdata& raw);

// Reads the blocks that follow the raw record into `raw`. A known block of a later layout is
// kept unread, as an unknown one is. Throws FormatError for a damaged container or block.
void ReadRecordBlocks(ByteReader& in, CRawdata& raw);

}  // namespace bv
