#pragma once
// What the whole program shares: the current parameter set theParam, the counters of empty
// and existing documents, the session password, the open documents, and the services the core
// reaches the world through. One instance per program run; nothing of it lives in globals.

#include <memory>
#include <string>
#include <vector>

#include "params/Param.h"
#include "params/SettingsFile.h"
#include "util/MsvcRandom.h"
#include "util/Status.h"

namespace bv {

class CBlinkvaleDoc;
class Prompt;
class SystemInfo;

class AppState {
public:
    AppState(Prompt& prompt, const SystemInfo& system, std::string settingsPath,
             std::unique_ptr<RandomByteSource> random = std::make_unique<FileRandom>());

    // Reads the settings file into theParam (a missing file keeps the defaults).
    bool LoadSettings();
    // Writes the settings this program changed since it last read or wrote the file, over the
    // file as it stands now (params/SettingsMerge.h); theParam takes what other programs changed.
    // On failure shows "INI-File ... could not be saved!" and returns false.
    bool SaveSettings();
    // Takes in what another program changed in the settings file since this one last read or
    // wrote it, keeping this program's own changes; documents without a measurement that still
    // hold the old value take the new one too. Run before a settings window shows theParam.
    void PickUpSettings();

    CParam theParam;
    int emptyDocCount = 0;
    int docCount = 0;
    // Windows-1252 bytes, at most 255; never written to any file.
    std::string sessionPassword;

    Prompt& prompt;
    const SystemInfo& system;
    std::string settingsPath;
    SettingsFile settingsFile;
    RandomByteSource& random() { return *random_; }

    // The documents alive now, for the changes that reach all of them.
    std::vector<CBlinkvaleDoc*> documents;

    void LowerEmptyDocCount() {
        if (emptyDocCount > 0) --emptyDocCount;
    }

private:
    std::unique_ptr<RandomByteSource> random_;
    // The settings file as this program last read or wrote it.
    CParam settingsBase_;
};

}  // namespace bv
