/*
 * Measures and cuts UTF-8 text by characters, counting only bytes that are not continuation bytes,
 * so a cut never splits a sequence; CutLongWords copies blank runs as they are and passes each
 * non-blank run through CutForMessage.
 */
#include "util/MessageText.h"

namespace bv {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CountChars(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += IsContinuation(c) ? 0 : 1;
    return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

std::string CutForMessage(std::string_view text, size_t maxChars) {
    const size_t chars = CountChars(text);
    if (chars <= maxChars) return std::string(text);
    size_t end = 0, kept = 0;
    while (end < text.size()) {
        if (!IsContinuation(text[end])) {
            // Stops at the lead byte of character maxChars+1, so the last kept character keeps its
            // continuation bytes: with maxChars 2 and "aéb", 'a' is byte 0, 'é' bytes 1–2, and the
            // loop breaks at 'b', giving end 3.
            if (kept == maxChars) break;
            ++kept;
        }
        ++end;
    }
    return std::string(text.substr(0, end)) + "\u2026 (" + std::to_string(chars) + " characters)";
}

std::string CutLongWords(std::string_view message, size_t maxChars) {
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        size_t j = i;
        if (IsBlank(message[i])) {
            while (j < message.size() && IsBlank(message[j])) ++j;
            out.append(message.substr(i, j - i));
        } else {
            while (j < message.size() && !IsBlank(message[j])) ++j;
            out += CutForMessage(message.substr(i, j - i), maxChars);
        }
        i = j;
    }
    return out;
}

}  // namespace bv
