#include "platform/Edid.h"

#include <array>

namespace bv {
namespace {

constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kBaseBlock = 128;

uint8_t At(std::string_view b, size_t i) { return static_cast<uint8_t>(b[i]); }

// A descriptor's 13 text bytes end at a line feed and are padded with spaces; only printable
// ASCII is kept, so that a broken monitor cannot put control bytes into our output.
std::string DescriptorText(std::string_view b, size_t at) {
    std::string text;
    for (size_t i = at + 5; i < at + 18; ++i) {
        const uint8_t c = At(b, i);
        if (c == 0x0A || c == 0x00) break;
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

std::optional<EdidIdentity> ParseEdid(std::string_view b) {
    if (b.size() < kBaseBlock) return std::nullopt;
    for (size_t i = 0; i < kHeader.size(); ++i) {
        if (At(b, i) != kHeader[i]) return std::nullopt;
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < kBaseBlock; ++i) sum = static_cast<uint8_t>(sum + At(b, i));
    if (sum != 0) return std::nullopt;

    EdidIdentity id;
    // Bytes 8–9, big-endian: three letters of five bits each, 1 = 'A'.
    const uint16_t pnp = static_cast<uint16_t>(At(b, 8) << 8 | At(b, 9));
    for (int shift : {10, 5, 0}) {
        const int letter = (pnp >> shift) & 0x1F;
        if (letter < 1 || letter > 26) return std::nullopt;
        id.maker += static_cast<char>('A' + letter - 1);
    }
    id.productCode = At(b, 10) | At(b, 11) << 8;
    id.serialNumber = static_cast<int64_t>(At(b, 12)) | static_cast<int64_t>(At(b, 13)) << 8 |
                      static_cast<int64_t>(At(b, 14)) << 16 | static_cast<int64_t>(At(b, 15)) << 24;
    // Four 18-byte descriptors from byte 54; a display descriptor starts with three zero bytes.
    for (size_t at = 54; at + 18 <= 126; at += 18) {
        if (At(b, at) != 0 || At(b, at + 1) != 0 || At(b, at + 2) != 0) continue;
        const uint8_t type = At(b, at + 3);
        if (type == 0xFC && id.name.empty()) id.name = DescriptorText(b, at);
        if (type == 0xFF && id.serial.empty()) id.serial = DescriptorText(b, at);
    }
    return id;
}

}  // namespace bv
