// The file cipher: key derivation, the block transform and its inverse, and the known answers
// that pin the exact algorithm, so that files stay readable by every other writer of the format.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "document/Cipher.h"

namespace bv {
namespace {

using Block = std::array<uint8_t, 256>;

// A password block as the document holds it: the text, its NUL, then (optionally) junk.
Block PasswordBlockOf(const std::string& text, uint8_t tailFill = 0) {
    Block b;
    b.fill(tailFill);
    for (size_t i = 0; i < text.size(); ++i) b[i] = static_cast<uint8_t>(text[i]);
    b[text.size()] = 0;
    return b;
}

uint64_t KeyOf(const Block& block) {
    FileCipher c;
    c.DeriveKey(block);
    return c.State();
}

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}

TEST(CipherKey, EmptyPasswordGivesTheConstant) {
    EXPECT_EQ(KeyOf(PasswordBlockOf("")), 271828459u);
    // Only the text before the NUL counts: the random bytes behind it must not change the key.
    EXPECT_EQ(KeyOf(PasswordBlockOf("", 0xA5)), 271828459u);
}

TEST(CipherKey, BytesAfterTheNulDoNotChangeTheKey) {
    EXPECT_EQ(KeyOf(PasswordBlockOf("secret", 0x00)), KeyOf(PasswordBlockOf("secret", 0xC3)));
}

TEST(CipherKey, EveryChunkOfALongPasswordCounts) {
    // Differences in the second and third 8-byte chunk only.
    EXPECT_NE(KeyOf(PasswordBlockOf("abcdefgh1")), KeyOf(PasswordBlockOf("abcdefgh2")));
    EXPECT_NE(KeyOf(PasswordBlockOf("abcdefghijklmnopX")), KeyOf(PasswordBlockOf("abcdefghijklmnopY")));
    EXPECT_NE(KeyOf(PasswordBlockOf("abcdefgh")), KeyOf(PasswordBlockOf("abcdefgh\x01")));
}

TEST(CipherKey, KnownAnswers) {
    // "ab": one chunk v = 0x6162, weight 1, plus the constant.
    EXPECT_EQ(KeyOf(PasswordBlockOf("ab")), 0x6162u + 271828459u);
    // Three chunks "correct ", "horse ba", "ttery" with weights 1, 3, 2 (mod 2^64), worked out
    // independently of this code.
    EXPECT_EQ(KeyOf(PasswordBlockOf("correct horse battery")), 11294406321631348256ull);
}

TEST(CipherTransform, KnownAnswerForZeroBlock) {
    // A zero block with tweak 0 comes out as K[P[j]] of the first block set-up under "ab"
    // (K starts 77, 91, 208, 125, ...; P starts 8, 56, 103, 57, ...).
    std::vector<uint8_t> buf(256, 0);
    FileCipher c;
    c.EncipherPayload(PasswordBlockOf("ab"), buf, 0);
    const std::vector<uint8_t> expected = {192, 221, 215, 3, 222, 31, 134, 57, 220, 168, 88, 34, 59, 16, 207, 155};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 16), expected);
}

TEST(CipherTransform, KnownAnswerTwoBlocksWithTweak) {
    // Bytes 0..255 twice, tweak 0x01020304: the tweak is added to the key and the generator
    // state runs on from the first block into the second.
    std::vector<uint8_t> buf(512);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i);
    FileCipher c;
    c.EncipherPayload(PasswordBlockOf("ab"), buf, 0x01020304u);
    const std::vector<uint8_t> first = {2, 137, 169, 210, 251, 138, 28, 92, 142, 148, 228, 84};
    const std::vector<uint8_t> second = {122, 31, 254, 126, 68, 229, 66, 219, 86, 84, 190, 201};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 12), first);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 256, buf.begin() + 268), second);

    c.DecipherPayload(PasswordBlockOf("ab"), buf, 0x01020304u);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], static_cast<uint8_t>(i)) << "byte " << i;
}

struct RoundTripCase {
    std::string password;
    size_t length;
    uint32_t tweak;
};

void PrintTo(const RoundTripCase& tc, std::ostream* os) {
    *os << tc.password.size() << "-byte password, " << tc.length << " bytes, tweak " << tc.tweak;
}

class CipherRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CipherRoundTrip, DecipherUndoesEncipher) {
    const RoundTripCase& tc = GetParam();
    const Block pw = PasswordBlockOf(tc.password, 0x5A);
    const std::vector<uint8_t> plain = Pattern(tc.length, tc.tweak + 7);
    std::vector<uint8_t> buf = plain;
    FileCipher c;
    c.EncipherPayload(pw, buf, tc.tweak);
    EXPECT_NE(buf, plain);
    c.DecipherPayload(pw, buf, tc.tweak);
    EXPECT_EQ(buf, plain);
}

INSTANTIATE_TEST_SUITE_P(
    CipherCases, CipherRoundTrip,
    ::testing::Values(RoundTripCase{"", 256, 0}, RoundTripCase{"ab", 1024, 0xFFFFFFFFu},
                      RoundTripCase{"pass\xE9word with more than eight", 2048, 0x80000000u},
                      RoundTripCase{std::string(255, '\xFF'), 512, 12345u}));

TEST(CipherTransform, DifferentTweakGivesDifferentBytes) {
    const Block pw = PasswordBlockOf("same password");
    const std::vector<uint8_t> plain = Pattern(512, 3);
    std::vector<uint8_t> a = plain, b = plain;
    FileCipher c;
    c.EncipherPayload(pw, a, 1000);
    c.EncipherPayload(pw, b, 1001);
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 256), std::vector<uint8_t>(b.begin(), b.begin() + 256));
    EXPECT_NE(std::vector<uint8_t>(a.begin() + 256, a.end()), std::vector<uint8_t>(b.begin() + 256, b.end()));
    // The wrong tweak does not give the plain bytes back.
    c.DecipherPayload(pw, a, 1001);
    EXPECT_NE(a, plain);
}

TEST(CipherTransform, RemainderShorterThanABlockIsUntouched) {
    const Block pw = PasswordBlockOf("pw");
    const std::vector<uint8_t> plain = Pattern(256 + 100, 9);
    std::vector<uint8_t> buf = plain;
    FileCipher c;
    c.EncipherPayload(pw, buf, 42);
    EXPECT_NE(std::vector<uint8_t>(buf.begin(), buf.begin() + 256),
              std::vector<uint8_t>(plain.begin(), plain.begin() + 256));
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 256, buf.end()),
              std::vector<uint8_t>(plain.begin() + 256, plain.end()));
    c.DecipherPayload(pw, buf, 42);
    EXPECT_EQ(buf, plain);

    std::vector<uint8_t> shortBuf = Pattern(255, 1);
    const std::vector<uint8_t> shortPlain = shortBuf;
    c.EncipherPayload(pw, shortBuf, 42);
    EXPECT_EQ(shortBuf, shortPlain);
}

TEST(CipherTransform, StateIsLeftAtTheDerivedKey) {
    const Block pw = PasswordBlockOf("a longer password");
    const uint64_t key = KeyOf(pw);
    std::vector<uint8_t> buf = Pattern(768, 5);
    FileCipher c;
    c.EncipherPayload(pw, buf, 0xDEADBEEFu);
    EXPECT_EQ(c.State(), key);
    c.DecipherPayload(pw, buf, 0xDEADBEEFu);
    EXPECT_EQ(c.State(), key);
}

}  // namespace
}  // namespace bv
