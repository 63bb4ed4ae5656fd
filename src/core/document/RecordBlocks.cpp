#include "document/RecordBlocks.h"

#include "document/ByteArchive.h"

namespace bv {

std::vector<TaggedBlock> RecordBlocks(const CRawdata& raw) {
    std::vector<TaggedBlock> blocks;
    if (raw.catches.present) blocks.push_back(EncodeCatchRecord(raw.catches));
    if (raw.display.present) blocks.push_back(EncodeDisplayConditions(raw.display));
    for (const TaggedBlock& b : raw.otherBlocks) {
        // A block we write ourselves is never carried twice.
        if (raw.catches.present && b.tag == Tag(kCatchBlockTag)) continue;
        if (raw.display.present && b.tag == Tag(kDisplayBlockTag)) continue;
        blocks.push_back(b);
    }
    return blocks;
}

void WriteRecordBlocks(ByteWriter& out, const CRawdata& raw) { WriteTaggedBlocks(out, RecordBlocks(raw)); }

void ReadRecordBlocks(ByteReader& in, CRawdata& raw) {
    CatchRecord catches;
    DisplayConditions display;
    std::vector<TaggedBlock> others;
    for (TaggedBlock& b : ReadTaggedBlocks(in)) {
        if (b.tag == Tag(kCatchBlockTag) && b.version == kCatchBlockVersion) {
            catches = DecodeCatchRecord(b);
        } else if (b.tag == Tag(kDisplayBlockTag) && b.version == kDisplayBlockVersion) {
            display = DecodeDisplayConditions(b);
        } else {
            others.push_back(std::move(b));
        }
    }
    raw.catches = std::move(catches);
    raw.display = std::move(display);
    raw.otherBlocks = std::move(others);
}

}  // namespace bv
