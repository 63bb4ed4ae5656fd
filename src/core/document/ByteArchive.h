#pragma once
// Little-endian typed reading and writing of the binary blocks of a document file. The reader
// never reads past its bytes: running out raises EndOfData, which the document reader turns
// into "Unexpected file format.".

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bv {

// A file that cannot be what it claims to be; what() is the message for the user.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct EndOfData : FormatError {
    EndOfData() : FormatError("Unexpected file format.") {}
};

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void I16(int16_t v) { Raw(&v, 2); }
    void I32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I64(int64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Bytes(const void* data, size_t n) { bytes_.append(static_cast<const char*>(data), n); }
    // A NUL-terminated text in a fixed field of `size` bytes; the rest of the field is zero.
    void FixedText(std::string_view bytesCp1252, size_t size);

    const std::string& Data() const { return bytes_; }
    std::string& Data() { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    // The format is little-endian, as is every machine this builds for.
    void Raw(const void* v, size_t n) { bytes_.append(static_cast<const char*>(v), n); }
    std::string bytes_;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    uint8_t U8() { return static_cast<uint8_t>(Take(1)[0]); }
    int16_t I16() { return Get<int16_t>(); }
    int32_t I32() { return Get<int32_t>(); }
    uint32_t U32() { return Get<uint32_t>(); }
    int64_t I64() { return Get<int64_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    void Bytes(void* out, size_t n) { std::memcpy(out, Take(n).data(), n); }
    void Skip(size_t n) { Take(n); }
    // The text before the first NUL of a fixed field of `size` bytes.
    std::string FixedText(size_t size);

    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

private:
    std::string_view Take(size_t n) {
        if (n > Remaining()) throw EndOfData();
        const std::string_view part = bytes_.substr(pos_, n);
        pos_ += n;
        return part;
    }
    template <class T>
    T Get() {
        T v;
        std::memcpy(&v, Take(sizeof(T)).data(), sizeof(T));
        return v;
    }
    std::string_view bytes_;
    size_t pos_ = 0;
};

}  // namespace bv
