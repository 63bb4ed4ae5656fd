/*
 * Enciphers or deciphers a buffer in place under a 64-bit state derived from the password block
 * plus a per-file tweak. For each whole 256-byte block, SetUpBlock advances the state 512
 * generator steps, filling a key-stream table and a permutation, so each block gets different
 * tables. Enciphering adds the key stream and then permutes; deciphering undoes the permutation
 * and then subtracts. Both end with the state back at the derived key, without the tweak.
 */
#include "document/Cipher.h"

#include <utility>

namespace bv {

void FileCipher::DeriveKey(std::span<const uint8_t, 256> block) {
    size_t length = 0;
    while (length < block.size() && block[length] != 0) ++length;
    uint64_t s = 0;
    for (size_t o = 0; o < length; o += 8) {
        uint64_t v = 0;
        for (size_t i = o; i < o + 8 && i < length; ++i) v = v * 256 + block[i];
        // Each group of up to 8 bytes is read most significant first and weighted 1, 2, 3, 1, … by
        // its start offset. For example, the text "ab" gives v = 97*256+98 = 24930 with weight 1.
        // Sums wrap modulo 2^64.
        s += v * (o % 3 + 1);
    }
    s_ = s + kKeyConstant;
}

void FileCipher::GeneratorStep(uint64_t n) {
    const uint64_t b = s_ & 0xFF;
    s_ = ((b + 3) * s_) / 3 + n + 1;
}

void FileCipher::SetUpBlock() {
    for (uint64_t n = 0; n < 256; ++n) {
        k_[n] = static_cast<uint8_t>(s_ & 0xFF);
        GeneratorStep(n);
    }
    for (size_t i = 0; i < 256; ++i) p_[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < 256; ++i) {
        const size_t h = s_ & 0xFF;
        GeneratorStep(i);
        std::swap(p_[i], p_[h]);
    }
}

void FileCipher::EncipherPayload(std::span<const uint8_t, 256> passwordBlock, std::span<uint8_t> buffer,
                                 uint32_t tweak) {
    DeriveKey(passwordBlock);
    const uint64_t key = s_;
    s_ += tweak;
    std::array<uint8_t, 256> t{};
    for (size_t start = 0; start + kCipherBlock <= buffer.size(); start += kCipherBlock) {
        SetUpBlock();
        uint8_t* m = buffer.data() + start;
        for (size_t j = 0; j < 256; ++j) t[j] = static_cast<uint8_t>(m[j] + k_[j]);
        // Storing t[p_[j]] here is undone by t[p_[j]] = c[j] in DecipherPayload, so both
        // directions need the same generator state for each block.
        for (size_t j = 0; j < 256; ++j) m[j] = t[p_[j]];
    }
    s_ = key;
}

void FileCipher::DecipherPayload(std::span<const uint8_t, 256> passwordBlock, std::span<uint8_t> buffer,
                                 uint32_t tweak) {
    DeriveKey(passwordBlock);
    const uint64_t key = s_;
    s_ += tweak;
    std::array<uint8_t, 256> t{};
    for (size_t start = 0; start + kCipherBlock <= buffer.size(); start += kCipherBlock) {
        SetUpBlock();
        uint8_t* c = buffer.data() + start;
        for (size_t j = 0; j < 256; ++j) t[p_[j]] = c[j];
        for (size_t j = 0; j < 256; ++j) c[j] = static_cast<uint8_t>(t[j] - k_[j]);
    }
    s_ = key;
}

}  // namespace bv
