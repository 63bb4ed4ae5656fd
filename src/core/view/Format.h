#pragma once
// Small helpers shared by the page code: conversions of computed coordinates to integers and
// the fixed-size text lines of the page.

#include <cstdint>
#include <string>

namespace bv {

// trunc(v) as a 32-bit integer. Values the page code should never see — NaN, infinities and
// numbers beyond 32 bits, which a damaged record can produce — become 0 or the nearest limit
// instead of undefined behaviour.
int32_t TruncInt(double v);

// Keeps at most `maxChars` characters of a UTF-8 text.
std::string CutChars(const std::string& text, size_t maxChars);

// Every page line is formatted into a buffer of 80 characters: a longer result keeps 79.
inline constexpr size_t kLineChars = 79;

// printf-style formatting of one page line, cut to kLineChars characters.
std::string FormatLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bv
