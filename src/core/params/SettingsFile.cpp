/*
 * Turns a CParam into settings-file text and back through one list of lines, inilines_. Writing
 * walks the key table group by group, adding a comment line and a "key value" line per key, then
 * joins the list with CR LF. Reading splits the bytes into that list and looks up each key in it.
 * ApplyCaps bounds some integer fields after every key, in both directions. Save writes under the
 * SettingsLock, and not over the path that the last ReadFile found but could not read.
 */
#include "params/SettingsFile.h"

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "params/SettingsLock.h"
#include "platform/SystemInfo.h"
#include "util/AtomicFile.h"
#include "util/ClassicLocale.h"
#include "util/Overloaded.h"
#include "util/TextCodec.h"

namespace bv {
namespace {

// Integer reading as the C library's atol: leading spaces, a sign, digits; saturating
// instead of overflowing.
int64_t ParseLeadingInteger(std::string_view text) {
    // Example: "  -42x" skips the spaces, takes the minus, reads 42 and stops at the x, giving
    // -42; text with no digits gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Checked before multiplying, so value * 10 + 9 can never pass INT64_MAX. The result then
        // saturates at INT64_MAX, or at -INT64_MAX with a minus sign, and the remaining digits are
        // not read.
        if (value > (INT64_MAX - 9) / 10) {
            value = INT64_MAX;
            break;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// atof in the C locale: the settings file always uses the decimal point, whatever the user's
// locale says (Qt programs switch to the user's locale at start-up).
double ParseLeadingDouble(std::string_view text) {
    // strtod_l needs a NUL-terminated string, which a string_view need not be.
    const std::string copy(text);
    return strtod_l(copy.c_str(), nullptr, ClassicLocale());
}

// "%-1.4g" with the three-digit exponent that Windows' C library writes (3.5e+006), so files
// stay identical to those the program writes on Windows.
std::string FormatG4(double value) {
    char buffer[64];
    {
        const ClassicNumbers points;
        std::snprintf(buffer, sizeof buffer, "%-1.4g", value);
    }
    std::string text(buffer);
    const auto e = text.find('e');
    // Example: "3.5e+06" has its e at index 3, and the digits after the sign are "06". They are
    // padded to "006", giving "3.5e+006"; text without an exponent is left alone.
    if (e != std::string::npos && e + 2 < text.size()) {
        std::string digits = text.substr(e + 2);
        if (digits.size() < 3) digits = std::string(3 - digits.size(), '0') + digits;
        text = text.substr(0, e + 2) + digits;
    }
    return text;
}

std::string FormatInt(int64_t v) { return std::to_string(v); }

void ApplyCaps(CParam& p, std::string_view key) {
    auto cap = [](int32_t& field, int32_t limit) {
        if (field > limit) field = limit;
    };
    if (key == "nscan") cap(p.nscan, 10);
    else if (key == "ncrcol") cap(p.ncrcol, 50);
    else if (key == "icolset") cap(p.icolset, 4);
    else if (key == "iflashwidth1") cap(p.iflashwidth1, 40);
    else if (key == "iflashwidth2") cap(p.iflashwidth2, 40);
    else if (key == "iflashwidth3") cap(p.iflashwidth3, 40);
    else if (key == "iflashwidth4") cap(p.iflashwidth4, 40);
}

}  // namespace

std::string FormatSettingsValue(const CParam& param, const ParamKey& key) {
    return std::visit(
        Overloaded{
            [&](int32_t CParam::*f) {
                const int32_t v = param.*f;
                // Int-tagged fields are written modulo 1000000, keeping the sign, so 1234567 gives
                // "234567"; other int32 tags are written whole.
                return key.type == KeyType::Int ? FormatInt(v % 1000000) : FormatInt(v);
            },
            [&](uint32_t CParam::*f) { return FormatInt(static_cast<int32_t>(param.*f)); },
            [&](int64_t CParam::*f) {
                const int64_t v = param.*f;
                // The value is written as its billions followed by the rest, unpadded. For
                // example, 12345000000123 gives high 12345 and low 123, so "12345123", which
                // ParseSettingsValue splits after five characters.
                const int64_t high = v / 1000000000;
                const int64_t low = v - 1000000000 * high;
                return FormatInt(high) + FormatInt(low);
            },
            [&](float CParam::*f) { return FormatG4(static_cast<double>(param.*f)); },
            [&](double CParam::*f) { return FormatG4(param.*f); },
            [&](uint8_t CParam::*f) { return FormatInt(param.*f); },
            [&](std::string CParam::*f) {
                // capacity counts the NUL, so capacity 32 allows 31 bytes; 0 means no limit.
                const size_t cap = key.capacity > 0 ? static_cast<size_t>(key.capacity - 1) : SIZE_MAX;
                // A line break inside a value would start a line of its own when read back.
                std::string text = Utf8ToCp1252(TruncateCp1252(param.*f, cap));
                std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
                return text;
            },
        },
        key.field);
}

bool ParseSettingsValue(CParam& param, const ParamKey& key, std::string_view value) {
    if (key.type == KeyType::Chr) {
        auto field = std::get<std::string CParam::*>(key.field);
        const size_t cap = key.capacity > 0 ? static_cast<size_t>(key.capacity - 1) : SIZE_MAX;
        param.*field = TruncateCp1252(Cp1252ToUtf8(value), cap);
        return true;
    }
    // A lone "-" passes this check and reads as 0.
    if (value.empty() || !((value[0] >= '0' && value[0] <= '9') || value[0] == '-')) return false;
    std::visit(Overloaded{
                   [&](int32_t CParam::*f) { param.*f = ClampToInt32(ParseLeadingInteger(value)); },
                   [&](uint32_t CParam::*f) {
                       param.*f = static_cast<uint32_t>(ClampToInt32(ParseLeadingInteger(value)));
                   },
                   [&](int64_t CParam::*f) {
                       // The first five characters are the high part, counted in billions, and the
                       // rest is the low part; each is clamped to int32 before they are combined.
                       const std::string_view head = value.substr(0, std::min<size_t>(5, value.size()));
                       const std::string_view tail = value.size() > 5 ? value.substr(5) : std::string_view{};
                       const int64_t h = ClampToInt32(ParseLeadingInteger(head));
                       const int64_t l = ClampToInt32(ParseLeadingInteger(tail));
                       param.*f = h * 1000000000 + l;
                   },
                   [&](float CParam::*f) { param.*f = static_cast<float>(ParseLeadingDouble(value)); },
                   [&](double CParam::*f) { param.*f = ParseLeadingDouble(value); },
                   [&](uint8_t CParam::*f) { param.*f = ParseLeadingInteger(value) > 0 ? 1 : 0; },
                   [&](std::string CParam::*) {},
               },
               key.field);
    return true;
}

// In Write the key line is appended to the table. In Read the table is searched in order, and the
// key's name is matched anywhere in a line, not only at its start.
bool SettingsFile::ExchangeKey(CParam& param, const ParamKey& key, Direction direction) {
    if (direction == Direction::Write) {
        inilines_.push_back(std::string(key.key) + " " + FormatSettingsValue(param, key));
        return true;
    }
    for (const std::string& line : inilines_) {
        if (line.find(key.key) == std::string::npos) continue;
        // The first line that names the key decides, even when its value is unusable.
        const auto space = line.find(' ');
        // The value begins after the first space in the line and any spaces that follow it, so
        // "nscan   5" yields "5"; a line without a space gives false.
        if (space == std::string::npos) return false;
        size_t start = space;
        while (start < line.size() && line[start] == ' ') ++start;
        return ParseSettingsValue(param, key, std::string_view(line).substr(start));
    }
    return false;
}

bool SettingsFile::ExchangeSettings(CParam& param, Direction direction) {
    // In Read, any becomes true only when a key was found and parsed; in Write, it becomes true as
    // soon as any key is written.
    bool any = false;
    bool first = true;
    for (const ParamGroup& group : SettingsGroups()) {
        if (direction == Direction::Write) {
            if (!first) inilines_.emplace_back();
            inilines_.emplace_back(group.comment);
        }
        first = false;
        for (const ParamKey& key : group.keys) {
            if (ExchangeKey(param, key, direction)) any = true;
            // Caps apply in both directions: a file with nscan 25 reads as 10. In Write the line
            // is already in the table, so the cap changes only param.
            ApplyCaps(param, key.key);
        }
    }
    return any;
}

void SettingsFile::SplitLines(std::string_view bytes) {
    inilines_.clear();
    size_t pos = 0;
    // A last line without LF is kept. Bytes ending in LF add no empty line, because pos then
    // equals the size.
    while (pos < bytes.size() && inilines_.size() < kMaxIniLines) {
        const auto lf = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= kMaxIniLineLength) break;
        inilines_.emplace_back(line);
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
    }
}

bool SettingsFile::ReadFromBytes(CParam& param, std::string_view bytes) {
    SplitLines(bytes);
    if (inilines_.empty()) return false;
    return ExchangeSettings(param, Direction::Read);
}

std::string SettingsFile::WriteToBytes(CParam& param) {
    inilines_.clear();
    ExchangeSettings(param, Direction::Write);
    std::string out;
    for (const std::string& line : inilines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool SettingsFile::Load(CParam& param, const std::string& path, const SystemInfo& system) {
    const bool any = ReadFile(param, path);
    TakeAccountValues(param, system);
    return any;
}

bool SettingsFile::ReadFile(CParam& param, const std::string& path) {
    inilines_.clear();
    bool any = false;
    std::string bytes;
    std::string error;
    // A settings file is a few kilobytes; anything huge is not one of ours.
    loadError_.clear();
    // Both are reset on every read, so a later successful read lets Save replace this path again.
    unreadPath_.clear();
    if (ReadWholeFile(path, bytes, error, 16u << 20)) {
        any = ReadFromBytes(param, bytes);
    } else if (FileExists(FollowLinks(path))) {
        // There but unreadable. A link to nothing yet is missing, and a save may create it.
        loadError_ = path + ": " + error;
        unreadPath_ = path;
    }
    return any;
}

void SettingsFile::TakeAccountValues(CParam& param, const SystemInfo& system) {
    param.ReadAccountData(system);
    param.usersave = param.usernow;
    param.ipsavedaddr = param.ipaddr;
    param.defdirectory.clear();
    // Any value from 1 up becomes 1 and anything lower becomes 0: 5 gives 1, -3 gives 0.
    param.ilangge = param.ilangge >= 1 ? 1 : 0;
}

Status SettingsFile::Save(CParam& param, const std::string& path) {
    auto failed = [&](const std::string& reason) {
        return Status::Fail("INI-File " + path + " could not be saved!\n" + reason, "Warning");
    };
    if (!unreadPath_.empty() && path == unreadPath_) {
        return failed("It could not be read, so it is left as it is (" + loadError_ + ").");
    }
    // Only a timeout stops the save; a lock that fails for another reason still lets the write
    // try. The lock is re-entrant, so a caller already holding it does not wait here.
    const SettingsLock lock(path);
    if (lock.timedOut()) return failed(lock.error());
    const std::string bytes = WriteToBytes(param);
    const WriteResult written = WriteFileAtomically(path, bytes, Replace::Allowed);
    if (!written.ok) return failed(written.error);
    return Status::Ok();
}

}  // namespace bv
