// Values quoted back in messages are cut, never inside a character.

#include <gtest/gtest.h>

#include "util/MessageText.h"

namespace bv {
namespace {

TEST(MessageText, CutsLongValuesAndKeepsShortOnes) {
    const struct {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {"", 5, ""},
        {"12345", 5, "12345"},
        {"123456", 5, "12345\u2026 (6 characters)"},
        // Five characters of two bytes each: the cut falls between characters.
        {"\u00e4\u00f6\u00fc\u00df\u00e9\u00c4", 5, "\u00e4\u00f6\u00fc\u00df\u00e9\u2026 (6 characters)"},
        {"\u00e4\u00f6\u00fc\u00df\u00e9", 5, "\u00e4\u00f6\u00fc\u00df\u00e9"},
    };
    for (const auto& c : cases) EXPECT_EQ(CutForMessage(c.in, c.max), c.out) << c.in;
    EXPECT_EQ(CutForMessage(std::string(10000, '7')).size(), 60 + std::string("\u2026 (10000 characters)").size());
}

TEST(MessageText, CutsOnlyTheLongWordsOfAMessage) {
    EXPECT_EQ(CutLongWords("--seed: Value 12345678 could not be\nread", 7),
              "--seed: Value 1234567\u2026 (8 characters) could not be\nread");
    EXPECT_EQ(CutLongWords("  short  words\n", 5), "  short  words\n");
}

}  // namespace
}  // namespace bv
