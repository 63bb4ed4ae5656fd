/*
 * Converts computed doubles to 32-bit integers without undefined behaviour, cuts UTF-8 text by
 * characters, and formats one page line with printf rules. FormatLine measures the text, formats
 * it into a buffer of exactly that size, then cuts the result with CutChars.
 */
#include "view/Format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <vector>

#include "util/ClassicLocale.h"

namespace bv {

int32_t TruncInt(double v) {
    // NaN fails every comparison below, so it has to be caught first.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // The two limits also catch infinities. For example, -inf becomes INT32_MIN and 3e9 becomes
    // INT32_MAX.
    if (v <= lo) return std::numeric_limits<int32_t>::min();
    if (v >= hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

std::string CutChars(const std::string& text, size_t maxChars) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls at the first byte of character maxChars + 1, so a multi-byte character
            // is never split. For example, "aéb" with maxChars 2 keeps "aé", which is 3 bytes.
            if (chars == maxChars) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

std::string FormatLine(const char* format, ...) {
    const ClassicNumbers points;
    va_list args;
    va_start(args, format);
    va_list copy;
    // A va_list can be walked only once, so the measuring pass uses a copy and the writing pass
    // uses the original.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A result of 0 (empty text) or a negative result (encoding error) leaves the line empty.
    if (n > 0) {
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return CutChars(out, kLineChars);
}

}  // namespace bv
