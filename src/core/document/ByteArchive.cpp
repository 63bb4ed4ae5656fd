/*
 * Writes and reads NUL-terminated text in fixed-size fields of binary blocks.
 */
#include "document/ByteArchive.h"

#include <algorithm>

namespace bv {

void ByteWriter::FixedText(std::string_view text, size_t size) {
    // Leaves room for a NUL: with size 8, "abcdefghij" writes "abcdefg" and one zero.
    const size_t n = std::min(text.size(), size - 1);
    bytes_.append(text.data(), n);
    bytes_.append(size - n, '\0');
}

std::string ByteReader::FixedText(size_t size) {
    const std::string_view field = Take(size);
    const auto nul = field.find('\0');
    return std::string(field.substr(0, nul));
}

}  // namespace bv
