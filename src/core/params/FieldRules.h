#pragma once
// The rules of every field of the three settings sheets: which sheet shows it, how it is shown
// (percent, milliseconds for seconds, single precision, "%4.2f" text), and the range the sheet
// enforces. The sheets, the command-line tool's --set and the apply steps all check values with
// this one table, so a value refused by a sheet is refused everywhere with the same message.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

enum class SheetId { Acquisition, Analysis, Graphics };

enum class Shown {
    Integer,   // an integer field shown as it is
    Number,    // single precision (a double field is narrowed); ranges compared in single precision
    Check,     // a check box: 0 or 1
    Choice,    // a radio group or list: the index lo..hi
    Percent,   // a fraction shown as the integer trunc(100 × value + 0.5), applied as entry / 100
    Millis,    // seconds shown as the integer trunc(1000 × value), applied as entry / 1000
    Text,      // a number edited as text: "%4.2f", read by its leading number, at most 10 characters
    Colour,    // 0x00BBGGRR
    ReadOnly,  // shown, never entered
};

struct FieldRule {
    std::string_view key;
    SheetId sheet;
    Shown shown;
    // The range the page enforces, in shown units; hasRange false: none.
    bool hasRange = false;
    double lo = 0, hi = 0;
    // A range the apply step requires instead (time gate, title shift, aspect), with its message.
    bool hasApplyRange = false;
    double applyLo = 0, applyHi = 0;
    std::string_view applyMessage;
};

// Characters a text field (Shown::Text) accepts.
constexpr int kTextFieldChars = 10;

// The rules in the sheets' order (acquisition, analysis, graphics).
std::span<const FieldRule> FieldRules();
const FieldRule* FindFieldRule(std::string_view key);

// The value a field shows for `param` (percent, milliseconds, single precision applied).
double ShownValue(const FieldRule& rule, const CParam& param);
// The text a text field shows: numbers in short decimal form, Text fields "%4.2f".
std::string ShownText(const FieldRule& rule, const CParam& param);
// Stores a shown value into `param` (entry / 100, entry / 1000, widened from single precision).
void StoreShown(const FieldRule& rule, double shown, CParam& param);

// Reads what the user typed into a field: the sheet's messages when it is not a number of the
// field's kind or lies outside the page's range ("Enter an integer between %1 and %2.", "Enter a
// number.", "Enter no more than %1 characters."). On success `shown` holds the value.
Status ReadFieldText(const FieldRule& rule, std::string_view text, double& shown);

// The C library's reading of a text field: the leading number, 0 when there is none.
double LeadingNumber(std::string_view text);

// Whether a value stored in `param` passes the field's checks (page range, 0/1 of a check box,
// the apply step's range), as a setting given by key on the command line must; the message is
// the sheet's, with a hint where the sheet shows the value in other units.
Status CheckStoredValue(const FieldRule& rule, const CParam& param);

// The message of a range: "Enter an integer between 10 and 400." (bounds in short decimal form).
std::string RangeMessage(const FieldRule& rule);

// Copies the fields of one sheet from `from` to `to` (the sheet's whole group of values).
void CopySheetFields(SheetId sheet, const CParam& from, CParam& to);
// Copies one field by key between two sets.
void CopyField(std::string_view key, const CParam& from, CParam& to);

}  // namespace bv
