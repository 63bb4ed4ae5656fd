#include "document/AppState.h"

#include "params/SettingsLocation.h"
#include "platform/Prompt.h"

namespace bv {

AppState::AppState(Prompt& p, const SystemInfo& s, std::string path, std::unique_ptr<RandomByteSource> random)
    : prompt(p), system(s), settingsPath(std::move(path)), random_(std::move(random)) {}

bool AppState::LoadSettings() { return settingsFile.Load(theParam, settingsPath, system); }

bool AppState::SaveSettings() {
    EnsureParentDirectory(settingsPath);
    const Status status = settingsFile.Save(theParam, settingsPath);
    if (!status) prompt.ShowMessage(status.message, status.title, MessageIcon::Warning);
    return status.ok;
}

}  // namespace bv
