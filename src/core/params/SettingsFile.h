#pragma once
// The settings file "Blinkvale.ini": one key table drives reading and writing, so the file
// always lists every key in a fixed order under its group comments. Reading is tolerant:
// unknown lines are ignored and missing keys keep their values.

#include <string>
#include <string_view>
#include <vector>

#include "params/ParamKeys.h"
#include "util/Status.h"

namespace bv {

class SystemInfo;

enum class Direction { Write, Read };

constexpr const char* kSettingsFileName = "Blinkvale.ini";
// The in-memory table holds at most this many lines; later lines of a longer file are ignored.
constexpr size_t kMaxIniLines = 256;
// A line of this many characters or more ends the reading and is dropped itself.
constexpr size_t kMaxIniLineLength = 255;

class SettingsFile {
public:
    // Reads the file at `path` into `param` and then refreshes the account values; true when at
    // least one key was taken over. A missing or unreadable file is no error.
    bool Load(CParam& param, const std::string& path, const SystemInfo& system);
    // The two halves of Load: the file's keys as they stand in it, then what every read sets
    // whatever the file says (user name and address, an empty defdirectory, ilangge 0 or 1).
    bool ReadFile(CParam& param, const std::string& path);
    static void TakeAccountValues(CParam& param, const SystemInfo& system);

    // Why the last Load read nothing from a file that is there (not a regular file, no
    // permission...); empty when it was read or is missing. Save then leaves that file alone.
    const std::string& LoadError() const { return loadError_; }

    // Writes every key of `param` to `path` atomically under the settings lock (SettingsLock.h),
    // through a symbolic link to its target, keeping the file's permissions. A text value's
    // line breaks are written as spaces. On failure the status carries "INI-File <path> could
    // not be saved!" and the system's reason, titled "Warning". A read-modify-write holds its
    // own SettingsLock around Load, the change and Save. A file the last Load could not read is
    // not replaced: it holds settings this set never saw, the calibration among them.
    Status Save(CParam& param, const std::string& path);

    // The two halves without a file, over the raw bytes (Windows-1252, CR LF line ends).
    bool ReadFromBytes(CParam& param, std::string_view bytes);
    std::string WriteToBytes(CParam& param);

    // Walks the key table in file order for one direction; true when any key was exchanged.
    bool ExchangeSettings(CParam& param, Direction direction);
    // Writes one key line into the table, or finds and parses it.
    bool ExchangeKey(CParam& param, const ParamKey& key, Direction direction);

    const std::vector<std::string>& Lines() const { return inilines_; }

private:
    void SplitLines(std::string_view bytes);
    std::vector<std::string> inilines_;  // Windows-1252 bytes, no line ends
    std::string loadError_;
    std::string unreadPath_;  // the path of loadError_
};

// The write rule of each type tag, without the key: "%-i", "%-1.4g", ...
std::string FormatSettingsValue(const CParam& param, const ParamKey& key);
// The read rule of each type tag applied to the text after the key's spaces; false when the
// value does not start as the tag requires ("+" and "." are not read).
bool ParseSettingsValue(CParam& param, const ParamKey& key, std::string_view value);

}  // namespace bv
