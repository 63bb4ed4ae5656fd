#pragma once
// The program's pseudo-random generator: state = state * 214013 + 2531011 (mod 2^32), result
// (state >> 16) & 0x7FFF. The same seed gives the same run on every machine.

#include <cstdint>

namespace bv {

class MsvcRandom {
public:
    explicit MsvcRandom(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    // 0 .. 32767
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    // A random byte as the file fillers take it: trunc(r * 256 / 32767) kept in 8 bits.
    uint8_t NextByte() { return static_cast<uint8_t>((Next() * 256) / 32767); }

private:
    uint32_t state_;
};

// Where the random fills and the tweak of a saved file come from.
class RandomByteSource {
public:
    virtual ~RandomByteSource() = default;
    virtual uint8_t NextByte() = 0;
};

// The program's generator, seeded from the system's entropy once, so that every save draws
// new fills and a new tweak, even two saves within the same second.
class FileRandom final : public RandomByteSource {
public:
    FileRandom();
    explicit FileRandom(uint32_t seed) : gen_(seed) {}
    uint8_t NextByte() override { return gen_.NextByte(); }

private:
    MsvcRandom gen_;
};

}  // namespace bv
