/*
 * Maps the optional records of CRawdata to tagged blocks and back. Writing emits the three known
 * records first, then the blocks kept from a read. Reading decodes only known tags at their
 * expected version and keeps every other block unread in otherBlocks, so a later save writes it
 * out again.
 */
#include "document/RecordBlocks.h"

#include "document/ByteArchive.h"

#include <algorithm>
#include <string>

namespace bv {

std::vector<TaggedBlock> RecordBlocks(const CRawdata& raw) {
    std::vector<TaggedBlock> blocks;
    if (raw.catches.present) blocks.push_back(EncodeCatchRecord(raw.catches));
    if (raw.display.present) blocks.push_back(EncodeDisplayConditions(raw.display));
    if (raw.frames.present) blocks.push_back(EncodeFrameRecord(raw.frames));
    for (const TaggedBlock& b : raw.otherBlocks) {
        // A block we write ourselves is never carried twice.
        if (raw.catches.present && b.tag == Tag(kCatchBlockTag)) continue;
        if (raw.display.present && b.tag == Tag(kDisplayBlockTag)) continue;
        if (raw.frames.present && b.tag == Tag(kFrameBlockTag)) continue;
        blocks.push_back(b);
    }
    return blocks;
}

void WriteRecordBlocks(ByteWriter& out, const CRawdata& raw) { WriteTaggedBlocks(out, RecordBlocks(raw)); }

// Results collect in locals and reach raw only after every block has been read and decoded, so a
// FormatError leaves raw's four block fields unchanged.
void ReadRecordBlocks(ByteReader& in, CRawdata& raw) {
    CatchRecord catches;
    DisplayConditions display;
    FrameRecord frames;
    std::vector<TaggedBlock> others;
    for (TaggedBlock& b : ReadTaggedBlocks(in)) {
        if (b.tag == Tag(kCatchBlockTag) && b.version == kCatchBlockVersion) {
            catches = DecodeCatchRecord(b);
        } else if (b.tag == Tag(kDisplayBlockTag) && b.version == kDisplayBlockVersion) {
            display = DecodeDisplayConditions(b);
        } else if (b.tag == Tag(kFrameBlockTag) && b.version == kFrameBlockVersion) {
            frames = DecodeFrameRecord(b);
            // One entry per flash slot, or the verdicts would name the wrong flashes.
            if (frames.entries.size() != static_cast<size_t>(std::max(raw.nslots, 0))) {
                throw FormatError("Unexpected file format.\nThe frame-timing block is damaged: " +
                                  std::to_string(frames.entries.size()) + " slots for a record of " +
                                  std::to_string(raw.nslots) + ".");
            }
        } else {
            others.push_back(std::move(b));
        }
    }
    // A known block that is missing from the file resets its record to a default-constructed one.
    raw.catches = std::move(catches);
    raw.display = std::move(display);
    raw.frames = std::move(frames);
    raw.otherBlocks = std::move(others);
}

}  // namespace bv
