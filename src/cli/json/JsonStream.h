#pragma once
// A JSON writer that streams: values go to the output as they are written, laid out as
// nlohmann's dump(2) lays out a tree, so a record of any size costs no more memory than its
// largest scalar. Used where a whole tree would cost many times the file (info --json).

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "JsonDump.h"

namespace bv::cli {

class JsonStream {
public:
    // `indent` as dump(): below 0 for one compact line.
    explicit JsonStream(std::ostream& out, int indent = 2) : out_(out), indent_(indent) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next value inside an object.
    void Key(std::string_view key);

    void Int(int64_t v);
    void Double(double v);  // non-finite values as "NaN", "Infinity", "-Infinity"
    void Float(float v);    // 9 significant digits, as Float32
    void String(std::string_view v);
    // A scalar already made (from the JsonDump helpers).
    void Value(const Json& v);

    template <typename T>
    void IntArray(const std::vector<T>& values) {
        BeginArray();
        for (const T& v : values) Int(static_cast<int64_t>(v));
        EndArray();
    }

private:
    void BeforeValue();
    void NewLine(size_t depth);
    void Close(char bracket);

    struct Level {
        bool empty = true;
    };
    std::ostream& out_;
    int indent_;
    std::vector<Level> open_;
    bool afterKey_ = false;
};

}  // namespace bv::cli
