// libFuzzer target for the settings-file reader and writer.
//
// The bytes are read into a fresh CParam, the result is written, and that is read again. Beyond
// "no crash, no sanitizer report", it traps on properties that hold by design:
//   - after every read and write the caps hold (nscan <= 10, ncrcol <= 50, icolset <= 4,
//     iflashwidth1..4 <= 40) and every text fits its field;
//   - a write is always the 130 lines of the key table, each ended by CR LF;
//   - a file written by the program always yields at least one key (imeasurs on line 2);
//   - the keys of the first five groups come back from the written file: integers as their
//     remainder modulo 1 000 000, lng/ulg/bol values exactly, and a float or double that is
//     finite and not subnormal writes the same four-digit text again.
// Deliberately NOT asserted: that the second write equals the first. That does not hold by
// design: the llg format is not idempotent (5 is written "05", which reads as 5e9), a text value
// may contain a later key ("usersave x idnumbr ...") and is then found by that key, atof can give
// inf/nan which is written as "inf"/"nan" and not read back, and subnormal floats drift.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "params/Param.h"
#include "params/ParamKeys.h"
#include "params/SettingsFile.h"
#include "util/TextCodec.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckInvariants(const bv::CParam& p) {
    Check(p.nscan <= 10);
    Check(p.ncrcol <= 50);
    Check(p.icolset <= 4);
    Check(p.iflashwidth1 <= 40);
    Check(p.iflashwidth2 <= 40);
    Check(p.iflashwidth3 <= 40);
    Check(p.iflashwidth4 <= 40);
    for (const bv::ParamGroup& group : bv::SettingsGroups()) {
        for (const bv::ParamKey& key : group.keys) {
            if (key.type != bv::KeyType::Chr) continue;
            const std::string& text = p.*std::get<std::string bv::CParam::*>(key.field);
            Check(bv::Utf8Length(text) <= static_cast<size_t>(key.capacity - 1));
        }
    }
}

void CheckWritten(const std::string& bytes, const std::vector<std::string>& lines) {
    Check(lines.size() == 130);
    size_t lfs = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lfs;
            Check(i > 0 && bytes[i - 1] == '\r');
        }
    }
    Check(lfs == 130);
    Check(bytes.size() >= 2 && bytes[bytes.size() - 1] == '\n');
}

// The line of `lines` that starts with "key ".
const std::string* LineOf(const std::vector<std::string>& lines, std::string_view key) {
    for (const std::string& line : lines) {
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ' ') return &line;
    }
    return nullptr;
}

template <class T>
bool StableFloat(T v) {
    if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL) return false;
    if constexpr (std::is_same_v<T, float>) return std::fabs(v) < 3.4e38f;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    bv::CParam first;
    bv::SettingsFile reader;
    reader.ReadFromBytes(first, input);
    Check(reader.Lines().size() <= bv::kMaxIniLines);
    for (const std::string& line : reader.Lines()) Check(line.size() < bv::kMaxIniLineLength);
    CheckInvariants(first);

    bv::SettingsFile writer;
    const std::string written = writer.WriteToBytes(first);
    const std::vector<std::string> writtenLines = writer.Lines();
    CheckWritten(written, writtenLines);
    CheckInvariants(first);

    bv::CParam second;
    bv::SettingsFile rereader;
    Check(rereader.ReadFromBytes(second, written));
    CheckInvariants(second);

    bv::SettingsFile rewriter;
    const std::string rewritten = rewriter.WriteToBytes(second);
    CheckWritten(rewritten, rewriter.Lines());

    const auto groups = bv::SettingsGroups();
    for (size_t g = 0; g + 1 < groups.size(); ++g) {  // every group but the account group
        for (const bv::ParamKey& key : groups[g].keys) {
            std::visit(
                [&](auto field) {
                    using T = std::remove_cvref_t<decltype(first.*field)>;
                    const T a = first.*field;
                    const T b = second.*field;
                    if constexpr (std::is_same_v<T, int32_t>) {
                        Check(key.type == bv::KeyType::Int ? b == a % 1000000 : b == a);
                    } else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, uint8_t>) {
                        Check(b == a);
                    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                        if (StableFloat(a)) {
                            const std::string* l1 = LineOf(writtenLines, key.key);
                            const std::string* l2 = LineOf(rewriter.Lines(), key.key);
                            Check(l1 != nullptr && l2 != nullptr && *l1 == *l2);
                        }
                    } else {
                        Check(false);  // no other types before the account group
                    }
                },
                key.field);
        }
    }
    return 0;
}
