/*
 * Parses one KEY=VALUE text and stores it into a CParam, refusing anything that is not wholly a
 * value of the key's type. The key is looked up among the settings-file keys, and ParseWhole or
 * ParseReal reads the text according to the key's type. The value is then stored through the key's
 * member pointer. For a field of a settings sheet, the stored value must also pass the sheet's
 * checks, and a refused value is taken back out, so every failed call leaves param as it was.
 */
#include "params/ParamAssign.h"

#include <charconv>
#include <cmath>
#include <string>

#include "params/FieldRules.h"
#include "params/ParamKeys.h"
#include "util/MessageText.h"
#include "util/TextCodec.h"

namespace bv {
namespace {

// Accepts an optional '-', then a decimal or 0x/0X hex body, with no second sign and no spaces;
// magnitudes above 2^62 are refused. Example: "-0x10" gives base 16, v = 16, out = -16. "0x" alone
// stays decimal and fails at the 'x'.
bool ParseWhole(std::string_view text, int64_t& out) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || ptr != text.data() + text.size() || v > (1ull << 62)) return false;
    out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
}

// The whole text must be one number in from_chars' general form. "inf" and "nan" parse but fail
// isfinite, and out-of-range values fail through ec.
bool ParseReal(std::string_view text, double& out) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

Status AssignParamValue(CParam& param, std::string_view assignment) {
    // The first '=' splits, so a value may itself contain '='.
    const auto eq = assignment.find('=');
    if (eq == std::string_view::npos) {
        return Status::Fail("Expected KEY=VALUE, got \"" + CutForMessage(assignment) + "\".", "Error");
    }
    const std::string_view name = assignment.substr(0, eq);
    const std::string_view value = assignment.substr(eq + 1);
    const ParamKey* key = FindSettingsKey(name);
    if (key == nullptr) return Status::Fail("Unknown setting \"" + CutForMessage(name) + "\".", "Error");
    // A key with no sheet field has no FieldRule, and then only its type is checked.
    const FieldRule* rule = FindFieldRule(name);
    auto bad = [&](const char* what) {
        // A field of a settings sheet is refused with the sheet's own words.
        if (rule != nullptr) {
            const bool whole = key->type == KeyType::Int || key->type == KeyType::Lng || key->type == KeyType::Bol;
            return Status::Fail(CutForMessage(assignment) + ": " + (whole ? "Enter an integer." : "Enter a number."),
                                "Error");
        }
        return Status::Fail("Invalid value \"" + CutForMessage(value) + "\" for " + std::string(name) + ": " + what +
                                " expected.",
                            "Error");
    };
    // Kept so that a value refused by the sheet's checks can be undone for this one field.
    const CParam before = param;
    int64_t i = 0;
    double d = 0;
    switch (key->type) {
        case KeyType::Int:
        case KeyType::Lng:
            if (!ParseWhole(value, i) || i < INT32_MIN || i > INT32_MAX) return bad("a 32-bit integer");
            param.*std::get<int32_t CParam::*>(key->field) = static_cast<int32_t>(i);
            break;
        case KeyType::Ulg:
            // Negative values down to INT32_MIN wrap on the cast: -1 stores 0xFFFFFFFF.
            if (!ParseWhole(value, i) || i < INT32_MIN || i > UINT32_MAX) return bad("a 32-bit colour value");
            param.*std::get<uint32_t CParam::*>(key->field) = static_cast<uint32_t>(i);
            break;
        case KeyType::Llg:
            if (!ParseWhole(value, i)) return bad("an integer");
            param.*std::get<int64_t CParam::*>(key->field) = i;
            break;
        case KeyType::Flt:
            // Values beyond float's range are refused before narrowing; 0.1 is stored as 0.1f.
            if (!ParseReal(value, d) || std::fabs(d) > 3.4e38) return bad("a number");
            param.*std::get<float CParam::*>(key->field) = static_cast<float>(d);
            break;
        case KeyType::Dbl:
            if (!ParseReal(value, d)) return bad("a number");
            param.*std::get<double CParam::*>(key->field) = d;
            break;
        case KeyType::Bol:
            // Only the exact texts match: "01" or "true" is refused.
            if (value != "0" && value != "1") return bad("0 or 1");
            param.*std::get<uint8_t CParam::*>(key->field) = value == "1" ? 1 : 0;
            break;
        case KeyType::Chr: {
            const size_t cap = static_cast<size_t>(key->capacity - 1);
            if (Utf8Length(value) > cap) return bad(("a text of at most " + std::to_string(cap) + " characters").c_str());
            // It would start a line of its own in the settings file.
            if (value.find_first_of("\r\n") != std::string_view::npos) return bad("a text without line breaks");
            param.*std::get<std::string CParam::*>(key->field) = std::string(value);
            break;
        }
    }
    if (rule != nullptr) {
        const Status inRange = CheckStoredValue(*rule, param);
        if (!inRange) {
            // Only the named field is restored, so the rest of param is untouched whether or not
            // the check passed.
            CopyField(name, before, param);
            return Status::Fail(CutForMessage(assignment) + ": " + inRange.message, "Error");
        }
    }
    return Status::Ok();
}

}  // namespace bv
