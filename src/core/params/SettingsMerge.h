#pragma once
// What the desktop program writes back to the settings file, and what it takes from it while it
// runs. The program remembers the file as it last read or wrote it (the base): a key whose value
// differs from the base is one this program changed. A save writes only those keys, over a fresh
// read of the file under the settings lock, so a setting that `blinkvale-cli settings set` or a
// second program changed meanwhile is not reverted; a pick-up takes such settings in.

#include <string>
#include <vector>

#include "params/Param.h"
#include "params/ParamKeys.h"
#include "util/Status.h"

namespace bv {

class SettingsFile;

// Whether `param` and `base` differ in `key` as the file would show it.
bool KeyDiffers(const ParamKey& key, const CParam& param, const CParam& base);
// The keys this program changed: those in which `param` differs from `base`.
std::vector<const ParamKey*> ChangedKeys(const CParam& param, const CParam& base);

// Takes the file as it stands now (`disk`) into `param`: a key this program did not change takes
// the file's value, a changed one keeps ours. The counters imeasurs and imeassav are counts, so
// they take the file's count plus the runs and saves this program added to its base. Returns
// the keys whose value in `param` changed.
std::vector<const ParamKey*> MergeSettings(CParam& param, const CParam& base, const CParam& disk);

// The save of the desktop program: under the settings lock, the file is read again, `param`
// takes what others changed (MergeSettings), and the whole file is written with `file`. Then
// `base` is the file as written (or, when the write failed, as read). A file that is there but
// cannot be read now is not replaced: the message says why.
Status SaveChangedSettings(SettingsFile& file, CParam& param, CParam& base, const std::string& path);

// Reads the file again and takes into `param` what another program changed there since `base`;
// our own unsaved changes stay on top. `base` becomes the file as read. Returns the keys taken;
// none when the file cannot be read (the save will say why).
std::vector<const ParamKey*> PickUpSettings(CParam& param, CParam& base, const std::string& path);

}  // namespace bv
