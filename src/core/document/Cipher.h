#pragma once
// The file cipher: a key derived from the password, a per-file tweak, and for every 256-byte
// block a key stream added byte by byte followed by a byte permutation.

#include <array>
#include <cstdint>
#include <span>

namespace bv {

constexpr uint64_t kKeyConstant = 271828459;
constexpr size_t kCipherBlock = 256;

class FileCipher {
public:
    // S from the NUL-terminated text at the start of the 256-byte password block.
    void DeriveKey(std::span<const uint8_t, 256> passwordBlock);

    // Transform whole 256-byte blocks in place; a shorter remainder is left untouched. Both
    // leave S at the derived key, without the tweak.
    void EncipherPayload(std::span<const uint8_t, 256> passwordBlock, std::span<uint8_t> buffer, uint32_t tweak);
    void DecipherPayload(std::span<const uint8_t, 256> passwordBlock, std::span<uint8_t> buffer, uint32_t tweak);

    uint64_t State() const { return s_; }

private:
    void GeneratorStep(uint64_t n);
    void SetUpBlock();

    uint64_t s_ = 0;
    std::array<uint8_t, 256> k_{};
    std::array<uint8_t, 256> p_{};
};

}  // namespace bv
