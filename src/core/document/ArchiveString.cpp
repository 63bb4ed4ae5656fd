/*
 * Converts comment text between UTF-8 and the archive string layout. The writer always emits the
 * wide form. The reader accepts both forms and returns UTF-8. Running out of bytes throws
 * EndOfData.
 */
#include "document/ArchiveString.h"

#include "util/TextCodec.h"

namespace bv {

void WriteArchiveString(ByteWriter& out, const std::string& utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    const auto n = static_cast<uint64_t>(wide.size());
    out.U8(0xFF);
    // Little-endian, so the marker bytes read FF FE FF.
    out.I16(static_cast<int16_t>(0xFFFE));
    // The length counts UTF-16 code units. For example, 300 units are written as FF 2C 01.
    if (n < 0xFF) {
        out.U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        out.U8(0xFF);
        out.I16(static_cast<int16_t>(n));
    } else {
        out.U8(0xFF);
        out.I16(static_cast<int16_t>(0xFFFF));
        out.U32(static_cast<uint32_t>(n));
    }
    for (char16_t c : wide) out.I16(static_cast<int16_t>(c));
}

std::string ReadArchiveString(ByteReader& in) {
    bool wide = false;
    uint64_t n = in.U8();
    if (n == 0xFF) {
        // The cast through uint16_t keeps a 16-bit length from sign-extending.
        n = static_cast<uint16_t>(in.I16());
        if (n == 0xFFFE) {
            // Marker of the wide form; the real length follows.
            wide = true;
            n = in.U8();
            if (n == 0xFF) n = static_cast<uint16_t>(in.I16());
        }
        // 0xFFFF announces a 32-bit length, in either form.
        if (n == 0xFFFF) n = in.U32();
    }
    // The length is checked against the bytes present before anything is allocated.
    const uint64_t bytes = wide ? n * 2 : n;
    if (bytes > in.Remaining()) throw EndOfData();
    if (!wide) {
        std::string narrow(static_cast<size_t>(n), '\0');
        in.Bytes(narrow.data(), narrow.size());
        // The narrow form holds Windows-1252 bytes.
        return Cp1252ToUtf8(narrow);
    }
    std::u16string text(static_cast<size_t>(n), u'\0');
    for (auto& c : text) c = static_cast<char16_t>(static_cast<uint16_t>(in.I16()));
    return Utf16ToUtf8(text);
}

}  // namespace bv
