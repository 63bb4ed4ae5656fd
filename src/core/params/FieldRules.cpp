/*
 * Describes the fields of the settings pages and converts each value between its stored form in
 * CParam and the form a page shows. Each FieldRule names a settings key, its sheet, how it is
 * shown, an optional page range and an optional apply range with its own message. ReadFieldText
 * parses the typed text into a shown value and checks it against the page range. StoreShown then
 * converts that value into stored units: percent divided by 100, milliseconds by 1000, numbers
 * rounded to single precision. ShownValue and ShownText go the other way. CheckStoredValue
 * validates an already stored value against the same ranges. All field access goes through the
 * ParamKey member pointers in Get and Set.
 */
#include "params/FieldRules.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "params/ParamKeys.h"
#include "util/ClassicLocale.h"
#include "util/TextCodec.h"

namespace bv {
namespace {

using S = Shown;
constexpr SheetId A = SheetId::Acquisition;
constexpr SheetId N = SheetId::Analysis;
constexpr SheetId G = SheetId::Graphics;

// Plain has no range check. Ranged sets the page range that typed text must meet. Applied sets no
// page range, only an apply range with its own message, which only CheckStoredValue tests.
constexpr FieldRule Plain(std::string_view key, SheetId sheet, Shown shown) { return FieldRule{key, sheet, shown, false, 0, 0, false, 0, 0, {}}; }
constexpr FieldRule Ranged(std::string_view key, SheetId sheet, Shown shown, double lo, double hi) {
    return FieldRule{key, sheet, shown, true, lo, hi, false, 0, 0, {}};
}
constexpr FieldRule Applied(std::string_view key, SheetId sheet, Shown shown, double lo, double hi,
                            std::string_view message) {
    return FieldRule{key, sheet, shown, false, 0, 0, true, lo, hi, message};
}

// Each page's fields in the order the page validates them.
const std::array kRules = {
    // "Measurement"
    Plain("iautomode", A, S::Check),
    Ranged("nscan", A, S::Integer, 1, 5),
    Ranged("dyntidf", A, S::Integer, 10, 10000),
    Ranged("irepeatm", A, S::Integer, 0, 3),
    Ranged("dlymax", A, S::Number, 1, 2),
    Ranged("fsecure", A, S::Number, 1, 3),
    Ranged("fcrsure", A, S::Number, 1, 3),
    Ranged("dlymin", A, S::Number, 0.1, 1),
    Ranged("fcrsinc", A, S::Number, 1.1, 2),
    Ranged("crsmax", A, S::Number, 0.05, 0.2),
    Ranged("crsmin", A, S::Number, 0.001, 0.05),
    Ranged("icrsmax", A, S::Integer, 8, 20),
    Ranged("icrsmin", A, S::Integer, 3, 8),
    Ranged("dreactime", A, S::Millis, 10, 400),
    Plain("idynmode", A, S::Check),
    Ranged("fdycrsmin", A, S::Number, 0.0001, 1),
    Ranged("fdycrsmax", A, S::Number, 0.0001, 1),
    Ranged("lfldytime", A, S::Integer, 50, 5000),
    Ranged("idynupd", A, S::Integer, 10, 200),
    Ranged("fdynbrmin", A, S::Number, 0.001, 1),
    Ranged("fdynjump", A, S::Number, 0.25, 1),
    // "Measurement", the group "Reliability checks"
    Plain("icatch", A, S::Check),
    Ranged("fcatchbs", A, S::Percent, 0, 25),
    Ranged("fcatchfp", A, S::Percent, 0, 25),
    Ranged("fcatchfn", A, S::Percent, 0, 25),
    Ranged("icatchmin", A, S::Integer, 0, 50),
    // "Grid Structure"
    Ranged("nflashy", A, S::Integer, 2, 20),
    Plain("iautogrid", A, S::Check),
    Ranged("ftimemax", A, S::Number, 0.1, 30),
    Ranged("isphere", A, S::Choice, 0, 2),
    // "Flash Visibility"
    Ranged("lfltime", A, S::Integer, 20, 500),
    Ranged("dvari", A, S::Number, 0, 1),
    Ranged("dvarf", A, S::Number, 0, 1),
    Ranged("dvaro", A, S::Number, 0, 1),
    Ranged("fbright", A, S::Number, 0.1, 1),
    Ranged("crssdf", A, S::Number, 0.001, 0.1),
    Ranged("icrsperi", A, S::Choice, 0, 6),
    Ranged("fcrpera", A, S::Number, 1, 10),
    Ranged("icolset", A, S::Choice, 0, 3),
    Ranged("iflashwidth1", A, S::Integer, 1, 40),
    Ranged("iflashwidth2", A, S::Integer, 1, 40),
    Ranged("iflashwidth3", A, S::Integer, 1, 40),
    Ranged("iflashwidth4", A, S::Integer, 1, 40),
    Plain("ucolflash1", A, S::Colour),
    Plain("ucolflash2", A, S::Colour),
    Plain("ucolflash3", A, S::Colour),
    Plain("ucolflash4", A, S::Colour),
    Plain("ucolbackg1", A, S::Colour),
    Plain("ucolbackg2", A, S::Colour),
    Plain("ucolbackg3", A, S::Colour),
    Plain("ucolbackg4", A, S::Colour),
    // "Focus Ring"
    Ranged("focsz", A, S::Number, 0, 1),
    Ranged("fticksz", A, S::Number, 0, 1),
    Ranged("ifoclinewidth", A, S::Integer, 0, 40),
    Plain("idirshrk", A, S::Check),
    Ranged("focdiv", A, S::Number, 1, 10),
    Plain("icynflg", A, S::Check),
    Ranged("ncrcol", A, S::Integer, 2, 30),
    Plain("irotflg", A, S::Check),
    Ranged("mtimcirc", A, S::Integer, 10, 200),
    Ranged("mfsize", A, S::Integer, 10, 100),
    Plain("ucolfoc", A, S::Colour),
    Plain("ucoldep", A, S::Colour),

    // "Screen Calibration"
    Ranged("fscreen", N, S::Number, 1, 100),
    Ranged("fdisthead", N, S::Number, 1, 100),
    Plain("fpixpcm", N, S::ReadOnly),
    Ranged("fldynnorm", N, S::Number, 0, 1),
    // "Integration": the list offers at most six entries
    Ranged("integr", N, S::Choice, 0, 5),
    Plain("interopt", N, S::Check),
    Ranged("irespjmode", N, S::Choice, 0, 1),
    // "Timing Discrimination"
    Plain("proc_freq", N, S::ReadOnly),
    Applied("dtgate", N, S::Number, 0.1, 1, "Time Gate Range allowed 0.1 - 1.0"),
    Ranged("windisc", N, S::Number, 1, 5),
    Ranged("imaxdly", N, S::Integer, 200, 9999),

    // "Map Customization"
    Plain("circflg", G, S::Check),
    Ranged("fring", G, S::Percent, 0, 100),
    Ranged("ilegxpos", G, S::Integer, 0, 100),
    Ranged("ilegypos", G, S::Integer, 0, 100),
    Plain("isense", G, S::Check),
    Plain("colflg", G, S::Check),
    Plain("blegflg", G, S::Check),
    Ranged("ilegsteps", G, S::Integer, 1, 20),
    Ranged("dlegposl", G, S::Percent, 0, 30),
    Ranged("dlegposr", G, S::Percent, 0, 20),
    Ranged("fmovleft", G, S::Percent, 0, 100),
    Applied("ftextshft", G, S::Text, 0, 3, "Title Shift Range allowed 0.0 - 3.00"),
    Plain("ucolcirc", G, S::Colour),
    // "General Layout"
    Ranged("ffszlrg", G, S::Percent, 0, 100),
    Ranged("ffszsml", G, S::Percent, 0, 100),
    Ranged("ffsztit", G, S::Percent, 0, 100),
    Ranged("ifntsz", G, S::Integer, 0, 100),
    Ranged("fborder", G, S::Percent, 0, 30),
    Ranged("fprtborder", G, S::Percent, 0, 30),
    Applied("fasp", G, S::Text, 0.3, 1, "Aspect Ratio Mismatch Range allowed 0.30 - 1.00"),
    Plain("bflshprt", G, S::Check),
};

// The pointer is dereferenced without a null check; this relies on every rule key being in the
// settings table.
const ParamKey& KeyOf(const FieldRule& rule) {
    const ParamKey* key = FindSettingsKey(rule.key);
    return *key;  // every rule names a key of the table (checked by the tests)
}

// String fields read as 0.0; every other field is widened to double.
double Get(const ParamKey& key, const CParam& p) {
    return std::visit(
        [&](auto member) -> double {
            using T = std::remove_cvref_t<decltype(p.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return 0.0;
            } else {
                return static_cast<double>(p.*member);
            }
        },
        key.field);
}

void Set(const ParamKey& key, double v, CParam& p) {
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(p.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                (void)v;
            } else if constexpr (std::is_same_v<T, float>) {
                p.*member = static_cast<float>(v);
            } else if constexpr (std::is_same_v<T, double>) {
                p.*member = v;
            } else {
                // Integers, colours and flags: the caller has checked the range.
                p.*member = static_cast<T>(static_cast<int64_t>(v));
            }
        },
        key.field);
}

// Only spaces and tabs are trimmed; other whitespace stays and makes parsing fail.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool ParseInteger(std::string_view text, double& out) {
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The magnitude must not exceed INT32_MAX, so accepted values run from -2147483647 to
    // 2147483647.
    if (ec != std::errc() || ptr != text.data() + text.size() || v > INT32_MAX) return false;
    out = static_cast<double>(negative ? -v : v);
    return true;
}

bool ParseNumber(std::string_view text, double& out) {
    text = Trim(text);
    // The plus sign is removed because from_chars does not accept one.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The limit of 3.4e38 keeps the value inside single-precision range, so the later float casts
    // stay finite.
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out) && std::fabs(out) <= 3.4e38;
}

bool IsIntegerShown(Shown s) {
    return s == Shown::Integer || s == Shown::Percent || s == Shown::Millis || s == Shown::Check || s == Shown::Choice;
}

// The short decimal form of a bound: 0.1, 10, 0.0001.
std::string Short(double v) {
    const ClassicNumbers points;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Number fields are compared in single precision, so a value that rounds to the same float as a
// bound counts as in range even when its double lies a hair outside it.
bool InPageRange(const FieldRule& rule, double shown) {
    if (!rule.hasRange) return true;
    if (rule.shown == Shown::Number) {
        const float f = static_cast<float>(shown);
        return f >= static_cast<float>(rule.lo) && f <= static_cast<float>(rule.hi);
    }
    return shown >= rule.lo && shown <= rule.hi;
}

}  // namespace

std::span<const FieldRule> FieldRules() { return kRules; }

const FieldRule* FindFieldRule(std::string_view key) {
    for (const FieldRule& rule : kRules)
        if (rule.key == key) return &rule;
    return nullptr;
}

// For example, Percent rounds half up, so 0.125 gives 13 and 0.12 gives 12. Check shows any
// non-zero value as 1. proc_freq is shown divided by 1000000. Other read-only values are rounded
// to float.
double ShownValue(const FieldRule& rule, const CParam& param) {
    const double v = Get(KeyOf(rule), param);
    switch (rule.shown) {
        case Shown::Number:
        case Shown::Text:
            return static_cast<double>(static_cast<float>(v));
        case Shown::Percent:
            return std::trunc(100.0 * v + 0.5);
        case Shown::Millis:
            // A stored entry / 1000 must show as the entry again, although 1000 × (e / 1000) may
            // fall a hair below e in binary.
            return std::trunc(1000.0 * v + 1e-7);
        case Shown::Check:
            return v != 0 ? 1.0 : 0.0;
        case Shown::ReadOnly:
            return rule.key == "proc_freq" ? v / 1000000.0 : static_cast<double>(static_cast<float>(v));
        default:
            return v;
    }
}

// Text values print with two decimals (0.5 becomes "0.50"). Integer kinds and colours print with
// no fraction. Numbers print with up to six significant digits (0.0001 stays "0.0001").
std::string ShownText(const FieldRule& rule, const CParam& param) {
    const double v = ShownValue(rule, param);
    const ClassicNumbers points;
    char buf[64];
    if (rule.shown == Shown::Text) {
        std::snprintf(buf, sizeof buf, "%4.2f", v);
    } else if (IsIntegerShown(rule.shown) || rule.shown == Shown::Colour) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    } else {
        std::snprintf(buf, sizeof buf, "%.6g", v);
    }
    return buf;
}

// This is the inverse of ShownValue, for example Millis 140 becomes 0.14 and Percent 12 becomes
// 0.12. A float percent field gets the quotient computed in float. Check stores 1 for any positive
// entry and 0 otherwise. Integer, choice and colour values pass through Set's truncation.
void StoreShown(const FieldRule& rule, double shown, CParam& param) {
    const ParamKey& key = KeyOf(rule);
    switch (rule.shown) {
        case Shown::Number:
        case Shown::Text:
            // Entered in single precision; a double field keeps the widened single value.
            Set(key, static_cast<double>(static_cast<float>(shown)), param);
            break;
        case Shown::Percent:
            if (key.type == KeyType::Flt) {
                Set(key, static_cast<double>(static_cast<float>(shown) / 100.0f), param);
            } else {
                Set(key, shown / 100.0, param);
            }
            break;
        case Shown::Millis:
            Set(key, shown / 1000.0, param);
            break;
        case Shown::Check:
            Set(key, shown > 0 ? 1.0 : 0.0, param);
            break;
        case Shown::ReadOnly:
            break;  // never entered: the set keeps its exact value
        default:
            Set(key, shown, param);
            break;
    }
}

// Reads the longest leading number and ignores the rest, so "1.5abc" gives 1.5. Text with no
// number, or a result that is not finite, gives 0, so this never fails.
double LeadingNumber(std::string_view text) {
    // strtod reads by the C locale's decimal point, which would follow the user's locale in the
    // desktop program: from_chars always reads the point.
    text = Trim(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const bool negative = !text.empty() && text[0] == '-';
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(v)) return 0.0;
    (void)ptr;
    return negative ? -v : v;
}

// Only Number fields say "number"; every other kind, including Percent and Millis, asks for an
// integer.
std::string RangeMessage(const FieldRule& rule) {
    const char* kind = rule.shown == Shown::Number ? "Enter a number between " : "Enter an integer between ";
    return std::string(kind) + Short(rule.lo) + " and " + Short(rule.hi) + ".";
}

// A Text field is limited by its UTF-8 character count, not its byte count. It returns before the
// page-range check, since LeadingNumber accepts any text.
Status ReadFieldText(const FieldRule& rule, std::string_view text, double& shown) {
    switch (rule.shown) {
        case Shown::Text:
            if (Utf8Length(text) > static_cast<size_t>(kTextFieldChars)) {
                return Status::Fail("Enter no more than " + std::to_string(kTextFieldChars) + " characters.", "Blinkvale");
            }
            shown = LeadingNumber(text);
            return Status::Ok();
        case Shown::Number:
        case Shown::ReadOnly:
            if (!ParseNumber(text, shown)) return Status::Fail("Enter a number.", "Blinkvale");
            break;
        default:
            if (!ParseInteger(text, shown)) return Status::Fail("Enter an integer.", "Blinkvale");
            break;
    }
    if (!InPageRange(rule, shown)) return Status::Fail(RangeMessage(rule), "Blinkvale");
    return Status::Ok();
}

// A Check field must hold exactly 0 or 1. Other fields are checked in their shown form, so a
// stored 0.12 for fcatchbs is tested as 12 against 0 to 25. The apply range then tests the raw
// value in float, for example fasp against 0.3 to 1.
Status CheckStoredValue(const FieldRule& rule, const CParam& param) {
    const double raw = Get(KeyOf(rule), param);
    const std::string name(rule.key);
    if (rule.shown == Shown::Check && raw != 0 && raw != 1) {
        return Status::Fail("Enter an integer between 0 and 1.", "Error");
    }
    const double shown = rule.shown == Shown::Check ? raw : ShownValue(rule, param);
    if (!InPageRange(rule, shown)) {
        std::string text = RangeMessage(rule);
        if (rule.shown == Shown::Percent) text += " (" + name + " is entered in percent: 0.12 shows as 12)";
        if (rule.shown == Shown::Millis) text += " (" + name + " is entered in milliseconds: 0.14 s shows as 140)";
        return Status::Fail(text, "Error");
    }
    if (rule.hasApplyRange) {
        const float f = static_cast<float>(raw);
        if (!(f >= static_cast<float>(rule.applyLo) && f <= static_cast<float>(rule.applyHi))) {
            return Status::Fail(std::string(rule.applyMessage), "Error");
        }
    }
    return Status::Ok();
}

// An unknown name is ignored. A known one is copied through its member pointer whatever its type,
// strings included.
void CopyField(std::string_view name, const CParam& from, CParam& to) {
    const ParamKey* key = FindSettingsKey(name);
    if (key == nullptr) return;
    std::visit([&](auto member) { to.*member = from.*member; }, key->field);
}

// Copies every field of the sheet in the table, including read-only ones such as fpixpcm and
// proc_freq.
void CopySheetFields(SheetId sheet, const CParam& from, CParam& to) {
    for (const FieldRule& rule : kRules)
        if (rule.sheet == sheet) CopyField(rule.key, from, to);
}

}  // namespace bv
