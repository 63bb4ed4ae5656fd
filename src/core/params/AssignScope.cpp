/*
 * Refuses KEY=VALUE assignments whose values would not take effect where they are given. The key
 * is the text before the first '=', and ReasonFor looks it up in a table of key and reason pairs.
 * Refused turns the reason into a failed Status titled "Error". CheckSettingsFileAssignment runs
 * after the value has been parsed into a CParam, so it can also check the parsed idnumbr and
 * icipher. CheckOneTestAssignment looks only at the key.
 */
#include "params/AssignScope.h"

#include <array>
#include <span>
#include <string>
#include <utility>

#include "util/MessageText.h"

namespace bv {
namespace {

// When there is no '=', find returns npos and substr keeps the whole text as the key.
std::string_view KeyOf(std::string_view assignment) { return assignment.substr(0, assignment.find('=')); }

// The reason a key cannot be set where it is given, or nothing.
std::string_view ReasonFor(std::string_view key, std::span<const std::pair<std::string_view, std::string_view>> table) {
    // The first match wins. An empty view means the key was not found, so every reason in a table
    // must be non-empty for its key to be refused.
    for (const auto& [name, reason] : table) {
        if (name == key) return reason;
    }
    return {};
}

// One reason is shared by isesspwd, banonym and bcommnt.
constexpr std::string_view kPrivacy =
    "it is a privacy option of the program, taken from the settings file, not a setting of one test: change "
    "it with `settings set` (BLINKVALE_CONFIG_DIR chooses another settings folder)";
constexpr std::string_view kEncryption =
    "the save enciphers as the program's settings say, not as one test is given: switch it on with `settings "
    "set iencrypt=1` (BLINKVALE_CONFIG_DIR chooses another settings folder), or encipher the saved file with "
    "`convert --encrypt`";

constexpr std::string_view kCipher =
    "the save enciphers as the program's settings say, not as one test is given: choose it with `settings "
    "set icipher=1` (BLINKVALE_CONFIG_DIR chooses another settings folder), or encipher the saved file with "
    "`convert --encrypt --cipher strong`";

// A value assigned to one of these keys would be overwritten at the next read of the file, so it
// is refused rather than silently lost.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kReplacedOnRead = {{
    {"usersave", "the program replaces it with the current user's name on every read of the settings file"},
    {"ipsavedaddr", "the program replaces it with this computer's address on every read of the settings file"},
    {"defdirectory", "the program empties it on every read of the settings file"},
}};

// defdirectory also appears in kReplacedOnRead, with its own reason for the settings-file case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNotForOneTest = {{
    {"imeasurs", "the program counts the tests it runs"},
    {"imeassav", "the save counts the measurements saved, from the settings file"},
    {"njump", "the run sets the number of prompt flashes from the grid and fdynjump"},
    {"proc_freq", "the run measures the frequency of its clock"},
    {"fpixpcm", "the run computes the resolution from the screen and fscreen"},
    {"fshrink", "the run computes the scale of the spherical correction"},
    {"idnumbr", "the file records the program's latest start, from the settings file"},
    {"blnkvers", "the file records the version of the program that wrote it"},
    {"defdirectory", "every save empties it"},
    {"iencrypt", kEncryption},
    {"icipher", kCipher},
    {"isesspwd", kPrivacy},
    {"banonym", kPrivacy},
    {"bcommnt", kPrivacy},
}};

// `where` starts with a space, giving for example "usersave cannot be set in the settings file:
// the program replaces it with the current user's name on every read of the settings file."
Status Refused(std::string_view key, std::string_view where, std::string_view reason) {
    return Status::Fail(CutForMessage(key) + " cannot be set" + std::string(where) + ": " + std::string(reason) + ".",
                        "Error");
}

}  // namespace

bool IsDateStamp(int64_t v) {
    // 0 means no program start yet and is accepted without further checks.
    if (v == 0) return true;
    if (v < 10000000000000LL || v > 99991231235959LL) return false;  // 14 digits
    // For 20260314093000: date 20260314 and time 93000 give year 2026, month 3, day 14, hour 9,
    // minute 30, second 0.
    const int64_t date = v / 1000000, time = v % 1000000;
    const int64_t year = date / 10000, month = date / 100 % 100, day = date % 100;
    const int64_t hour = time / 10000, minute = time / 100 % 100, second = time % 100;
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59 || day < 1) return false;
    // February is given 29 days here; the day-29 case is settled by the leap rule below, and day
    // 30 or 31 fails through this table.
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29) return leap;
    return day <= kDays[static_cast<size_t>(month - 1)];
}

Status CheckSettingsFileAssignment(std::string_view assignment, const CParam& assigned) {
    const std::string_view key = KeyOf(assignment);
    // Keys replaced on read are refused before any value check, so their value is never looked at.
    if (const std::string_view reason = ReasonFor(key, kReplacedOnRead); !reason.empty()) {
        return Refused(key, " in the settings file", reason);
    }
    if (key == "idnumbr" && !IsDateStamp(assigned.idnumbr)) {
        return Status::Fail(CutForMessage(assignment) +
                                ": not a date stamp. idnumbr is the date and time of the latest program start as "
                                "YYYYMMDDhhmmss (14 digits, e.g. 20260314093000), or 0.",
                            "Error");
    }
    // The value is checked after parsing, so any integer other than 0 or 1 is refused.
    if (key == "icipher" && assigned.icipher != 0 && assigned.icipher != 1) {
        return Status::Fail(CutForMessage(assignment) +
                                ": 0 (the compatible encryption of version-103 files) or 1 (the strong one) expected.",
                            "Error");
    }
    return Status::Ok();
}

Status CheckOneTestAssignment(std::string_view assignment) {
    const std::string_view key = KeyOf(assignment);
    if (const std::string_view reason = ReasonFor(key, kNotForOneTest); !reason.empty()) {
        return Refused(key, " for one test", reason);
    }
    return Status::Ok();
}

}  // namespace bv
