/*
 * Writes and reads the container of tagged blocks that follows the raw record inside a payload.
 * WriteTaggedBlocks emits the magic, the container version and the count, then for each block its
 * tag, version, zero flags, length and bytes. ReadTaggedBlocks first tests for the magic on a copy
 * of the reader, so the caller's reader moves only when a container is really there. It then walks
 * the blocks, and every short read or inconsistent field becomes a FormatError whose text starts
 * with kDamaged and names the problem.
 */
#include "document/TaggedBlocks.h"

#include <cstring>

#include "document/ByteArchive.h"

namespace bv {
namespace {

constexpr const char* kDamaged = "Unexpected file format.\nThe data stored after the measurement record is damaged: ";

[[noreturn]] void Damaged(const std::string& what) { throw FormatError(kDamaged + what); }

// Only bytes 0x20 to 0x7E pass. A byte from 0x80 up fails whether char is signed (it is negative,
// so below 0x20) or unsigned (it is above 0x7E).
bool Printable(const std::array<char, 4>& tag) {
    for (char c : tag) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::array<char, 4> Tag(const char (&text)[5]) { return {text[0], text[1], text[2], text[3]}; }

void WriteTaggedBlocks(ByteWriter& out, const std::vector<TaggedBlock>& blocks) {
    // An empty list writes no magic either, so a reader finds no container and reads the file as
    // it reads one without additions.
    if (blocks.empty()) return;
    out.Bytes(kTaggedBlocksMagic.data(), kTaggedBlocksMagic.size());
    // The two bytes of v are written as they lie in memory, and the reader's u16 reads them back
    // the same way.
    const auto u16 = [&](uint16_t v) { out.Bytes(&v, 2); };
    u16(kTaggedBlocksVersion);
    u16(static_cast<uint16_t>(blocks.size()));
    for (const TaggedBlock& b : blocks) {
        out.Bytes(b.tag.data(), b.tag.size());
        u16(b.version);
        u16(0);
        // The length comes before the bytes so that a reader can check it against what remains
        // before it allocates anything.
        out.U32(static_cast<uint32_t>(b.bytes.size()));
        out.Bytes(b.bytes.data(), b.bytes.size());
    }
}

std::vector<TaggedBlock> ReadTaggedBlocks(ByteReader& in) {
    std::vector<TaggedBlock> blocks;
    // With fewer than 8 bytes left there can be no magic; nothing is consumed and the result is
    // empty.
    if (in.Remaining() < kTaggedBlocksMagic.size()) return blocks;
    // Peek: padding of older files (zeros, or whatever the writer's memory held) is left alone.
    ByteReader probe = in;
    std::array<uint8_t, 8> magic{};
    probe.Bytes(magic.data(), magic.size());
    // On a mismatch only `probe` has advanced, so `in` still stands right after the raw record.
    if (magic != kTaggedBlocksMagic) return blocks;
    in = probe;
    try {
        const auto u16 = [&] {
            uint16_t v = 0;
            in.Bytes(&v, 2);
            return v;
        };
        const uint16_t container = u16();
        if (container != kTaggedBlocksVersion) {
            // A later container layout cannot be walked; the 103 part of the file is still read.
            throw FormatError("Newer File Version Error.\nTake new Program Version to open!");
        }
        const uint16_t count = u16();
        // The count is capped before the loop, so a damaged header cannot make the reader walk
        // thousands of entries.
        if (count > kMaxTaggedBlocks) Damaged(std::to_string(count) + " blocks, more than " + std::to_string(kMaxTaggedBlocks) + ".");
        for (uint16_t i = 0; i < count; ++i) {
            TaggedBlock b;
            in.Bytes(b.tag.data(), b.tag.size());
            if (!Printable(b.tag)) Damaged("block " + std::to_string(i + 1) + " has no readable tag.");
            b.version = u16();
            (void)u16();  // flags
            const uint32_t length = in.U32();
            // Checked before the resize, so a hostile length cannot allocate more than the file
            // holds. For example, 10 bytes left and a claimed length of 1000 is refused here.
            if (length > in.Remaining()) {
                Damaged("block " + std::string(b.tag.data(), 4) + " claims " + std::to_string(length) +
                        " bytes, more than the file holds.");
            }
            b.bytes.resize(length);
            in.Bytes(b.bytes.data(), length);
            // A linear search over the earlier blocks; with at most 64 blocks this is bounded.
            for (const TaggedBlock& earlier : blocks) {
                if (earlier.tag == b.tag) Damaged("block " + std::string(b.tag.data(), 4) + " appears twice.");
            }
            blocks.push_back(std::move(b));
        }
    } catch (const EndOfData&) {
        Damaged("it ends early.");
    }
    return blocks;
}

}  // namespace bv
