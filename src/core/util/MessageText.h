#pragma once
// Values a user typed, quoted back in a message: a long value is cut so that a mistaken paste
// of thousands of characters does not bury the message itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace bv {

inline constexpr size_t kMessageValueChars = 60;

// `text` itself when it has at most `maxChars` characters; else its first characters followed
// by "… (N characters)". Never cuts inside a UTF-8 sequence.
std::string CutForMessage(std::string_view text, size_t maxChars = kMessageValueChars);

// Every run of non-blank characters longer than `maxChars` in a message cut as above.
std::string CutLongWords(std::string_view message, size_t maxChars = kMessageValueChars);

}  // namespace bv
