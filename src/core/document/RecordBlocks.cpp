#include "document/RecordBlocks.h"

#include "document/ByteArchive.h"

namespace bv {

std::vector<TaggedBlock> RecordBlocks(const CRawdata& raw) {
    std::vector<TaggedBlock> blocks;
    if (raw.catches.present) blocks.push_back(EncodeCatchRecord(raw.catches));
    for (const TaggedBlock& b : raw.otherBlocks) {
        // A block we write ourselves is never carried twice.
        if (raw.catches.present && b.tag == Tag(kCatchBlockTag)) continue;
        blocks.push_back(b);
    }
    return blocks;
}

void WriteRecordBlocks(ByteWriter& out, const CRawdata& raw) { WriteTaggedBlocks(out, RecordBlocks(raw)); }

void ReadRecordBlocks(ByteReader& in, CRawdata& raw) {
    CatchRecord catches;
    std::vector<TaggedBlock> others;
    for (TaggedBlock& b : ReadTaggedBlocks(in)) {
        if (b.tag == Tag(kCatchBlockTag) && b.version == kCatchBlockVersion) {
            catches = DecodeCatchRecord(b);
        } else {
            others.push_back(std::move(b));
        }
    }
    raw.catches = std::move(catches);
    raw.otherBlocks = std::move(others);
}

}  // namespace bv
