/*
 * Converts text between UTF-8 in memory and Windows-1252 or UTF-16 at the file boundary. Every
 * conversion goes through DecodeUtf8, which reads one code point and advances a position, and
 * AppendUtf8, which writes one. Cp1252Byte and the kHigh table carry the single-byte mapping in
 * both directions. A malformed UTF-8 byte always costs exactly one byte of input and becomes one
 * '?', one U+FFFD or one count.
 */
#include "util/TextCodec.h"

#include <array>
#include <cstdint>

namespace bv {
namespace {

// Windows-1252 bytes 0x80..0x9F; the undefined ones keep their C1 code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks 1 to 4 bytes by the size of the code point; for example U+00E9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one character at pos and advances pos; returns kInvalid for a malformed sequence
// (pos then advances by one byte).
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<uint8_t>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        c = b0 & 0x07;
    } else {
        ++pos;
        return kInvalid;
    }
    // A sequence that would run past the end is rejected. For "E2 82" at the end, E2 fails here
    // and 82 then fails the lead-byte test, so the caller sees two invalid characters.
    if (pos + len > s.size()) {
        ++pos;
        return kInvalid;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<uint8_t>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as C0 80 (zero in two bytes), values above U+10FFFF and UTF-16
    // surrogate code points.
    const bool overlong = (len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += len;
    return c;
}

// Returns the byte for a code point, or -1 if it has none. ASCII and U+00A0..U+00FF keep their
// value as the byte. Everything else is looked up in kHigh, so a C1 control kept there gets its
// own byte and other code points in 0x80..0x9F get -1.
int Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) return static_cast<int>(0x80 + i);
    }
    return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char32_t{b});
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8, bool* lossless) {
    std::string out;
    bool exact = true;
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t c = DecodeUtf8(utf8, pos);
        const int b = c == kInvalid ? -1 : Cp1252Byte(c);
        if (b < 0) {
            exact = false;
            out.push_back('?');
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    if (lossless) *lossless = exact;
    return out;
}

bool IsCp1252Representable(std::string_view utf8) {
    // Utf8ToCp1252 always writes through the non-null pointer, so the initial false never
    // survives; an empty text reports true.
    bool exact = false;
    Utf8ToCp1252(utf8, &exact);
    return exact;
}

// Counts UTF-8 characters, one per Windows-1252 byte, and cuts after the last kept one. A
// malformed byte counts as one character and is kept as it stands.
std::string TruncateCp1252(std::string_view utf8, size_t maxChars) {
    size_t pos = 0;
    for (size_t n = 0; n < maxChars && pos < utf8.size(); ++n) DecodeUtf8(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600, and i skips the low unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = DecodeUtf8(text, pos);
        if (c == kInvalid) c = 0xFFFD;
        // Code points above U+FFFF become a pair; U+1F600 gives 0xD83D then 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    // DecodeUtf8 advances at least one byte per call, so the loop always ends.
    for (size_t pos = 0; pos < text.size(); ++n) DecodeUtf8(text, pos);
    return n;
}

}  // namespace bv
