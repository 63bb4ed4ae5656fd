#pragma once
// The tagged blocks after the raw record. Version-103 readers stop after the raw record and take
// whatever follows as padding, so data that later versions of the program add to a measurement
// (catch trials, an absolute scale, frame timing) goes there, inside the payload that the cipher
// and the checksum cover, and every 103 reader still reads the file as before.
//
// Layout (little-endian), directly after the raw-record block:
//   8 bytes  magic "BVXT" 0D 0A 1A 0A   (text-mode damage changes the line-end bytes)
//   u16      container version, 1
//   u16      number of blocks, at most kMaxTaggedBlocks
//   per block:
//     4 bytes  tag, four printable ASCII characters
//     u16      version of the block's own layout
//     u16      flags, 0 (written 0; readers ignore them)
//     u32      length of the block's bytes
//     length   bytes
// then the payload's usual padding. A file without the magic has no blocks. Blocks whose tag or
// version this program does not know are kept byte for byte, so that a conversion by an older
// program does not lose them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bv {

class ByteReader;
class ByteWriter;

inline constexpr std::array<uint8_t, 8> kTaggedBlocksMagic{'B', 'V', 'X', 'T', 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr uint16_t kTaggedBlocksVersion = 1;
inline constexpr uint16_t kMaxTaggedBlocks = 64;

struct TaggedBlock {
    std::array<char, 4> tag{};
    uint16_t version = 0;
    std::string bytes;
    bool operator==(const TaggedBlock&) const = default;
};

std::array<char, 4> Tag(const char (&text)[5]);

// Writes the container; nothing at all when `blocks` is empty, so a record without additions
// is stored exactly as a version-103 writer stores it.
void WriteTaggedBlocks(ByteWriter& out, const std::vector<TaggedBlock>& blocks);

// Reads the container where `in` stands (right after the raw record). No magic: no blocks and
// nothing read. A container that is there but damaged throws FormatError with a message that
// says what is wrong.
std::vector<TaggedBlock> ReadTaggedBlocks(ByteReader& in);

}  // namespace bv
