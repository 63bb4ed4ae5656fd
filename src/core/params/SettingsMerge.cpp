/*
 * Compares and merges settings key by key through the text each key would have in the file.
 * ReadFresh reads the file over a base copy, using a SettingsFile of its own. MergeSettings lays
 * that copy over param, and SaveChangedSettings does the read, merge and Save under one re-entrant
 * lock.
 */
#include "params/SettingsMerge.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <variant>

#include "params/SettingsFile.h"
#include "params/SettingsLock.h"

namespace bv {
namespace {

bool IsCounter(std::string_view key) { return key == "imeasurs" || key == "imeassav"; }

void CopyKey(const ParamKey& key, const CParam& from, CParam& to) {
    std::visit([&](auto member) { to.*member = from.*member; }, key.field);
}

// The file as it stands, over `base` (keys missing in the file keep the base's values); false
// with `error` when the file is there but cannot be read.
bool ReadFresh(const CParam& base, const std::string& path, CParam& disk, std::string& error) {
    // Starting from base makes a key missing from the file read as unchanged. It calls ReadFile,
    // not Load, so account values are not reapplied.
    disk = base;
    SettingsFile fresh;
    fresh.ReadFile(disk, path);
    error = fresh.LoadError();
    return error.empty();
}

}  // namespace

bool KeyDiffers(const ParamKey& key, const CParam& param, const CParam& base) {
    // Only differences visible in the file count: 0.12341 and 0.12342 both write as 0.1234.
    return FormatSettingsValue(param, key) != FormatSettingsValue(base, key);
}

std::vector<const ParamKey*> ChangedKeys(const CParam& param, const CParam& base) {
    std::vector<const ParamKey*> changed;
    for (const ParamGroup& group : SettingsGroups())
        for (const ParamKey& key : group.keys)
            if (KeyDiffers(key, param, base)) changed.push_back(&key);
    return changed;
}

std::vector<const ParamKey*> MergeSettings(CParam& param, const CParam& base, const CParam& disk) {
    std::vector<const ParamKey*> taken;
    for (const ParamGroup& group : SettingsGroups()) {
        for (const ParamKey& key : group.keys) {
            const std::string before = FormatSettingsValue(param, key);
            if (IsCounter(key.key)) {
                auto field = std::get<int32_t CParam::*>(key.field);
                // Example: param 105, base 100 and disk 103 give 103 + 5 = 108, clamped to the
                // int32 range.
                const int64_t added = static_cast<int64_t>(param.*field) - base.*field;
                param.*field = static_cast<int32_t>(std::clamp<int64_t>(disk.*field + added, INT32_MIN, INT32_MAX));
            } else if (!KeyDiffers(key, param, base)) {
                CopyKey(key, disk, param);
            }
            // Compared as file text, so a copy that changes nothing visible is not reported.
            if (FormatSettingsValue(param, key) != before) taken.push_back(&key);
        }
    }
    return taken;
}

Status SaveChangedSettings(SettingsFile& file, CParam& param, CParam& base, const std::string& path) {
    const SettingsLock lock(path);  // read, merge and write as one step
    if (lock.timedOut()) {
        return Status::Fail("INI-File " + path + " could not be saved!\n" + lock.error(), "Warning");
    }
    CParam disk;
    std::string error;
    if (!ReadFresh(base, path, disk, error)) {
        // Writing now would put our copy in place of settings we cannot see.
        return Status::Fail("INI-File " + path + " could not be saved!\nIt could not be read again (" + error + ").",
                            "Warning");
    }
    MergeSettings(param, base, disk);
    // Set before the write, so a failed save leaves base as the file was read.
    base = disk;
    const Status saved = file.Save(param, path);
    if (saved) base = param;
    return saved;
}

std::vector<const ParamKey*> PickUpSettings(CParam& param, CParam& base, const std::string& path) {
    CParam disk;
    std::string error;
    // An unreadable file leaves param and base as they were.
    if (!ReadFresh(base, path, disk, error)) return {};
    std::vector<const ParamKey*> taken = MergeSettings(param, base, disk);
    base = disk;
    return taken;
}

}  // namespace bv
