#pragma once
// Text conversions at the file boundary: Windows-1252 (texts inside .vft and settings files, for
// interchange with files written on Windows) and UTF-16 (the comment), UTF-8 in memory.

#include <string>
#include <string_view>

namespace bv {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined map to the C1
// control of the same number, as Windows does, so no byte is ever lost.
std::string Cp1252ToUtf8(std::string_view bytes);

// Characters without a Windows-1252 byte become '?'; invalid UTF-8 bytes become '?' as well.
// `lossless`, when given, tells whether every character had its own byte.
std::string Utf8ToCp1252(std::string_view utf8, bool* lossless = nullptr);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool IsCp1252Representable(std::string_view utf8);

// Keeps at most maxChars Windows-1252 characters (one byte each on disk) of a UTF-8 text.
std::string TruncateCp1252(std::string_view utf8, size_t maxChars);

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16 code units; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Number of Unicode characters in a UTF-8 text (invalid bytes count one each).
size_t Utf8Length(std::string_view text);

}  // namespace bv
