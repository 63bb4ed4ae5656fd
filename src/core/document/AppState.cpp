#include "document/AppState.h"

#include <variant>

#include "document/Document.h"
#include "params/SettingsLocation.h"
#include "params/SettingsMerge.h"
#include "platform/Prompt.h"

namespace bv {

AppState::AppState(Prompt& p, const SystemInfo& s, std::string path, std::unique_ptr<RandomByteSource> random)
    : prompt(p), system(s), settingsPath(std::move(path)), random_(std::move(random)) {}

bool AppState::LoadSettings() {
    const bool any = settingsFile.ReadFile(theParam, settingsPath);
    // The base is the file as it stands: the values every read sets (the user's name...) are
    // changes of this program, written back as before.
    settingsBase_ = theParam;
    SettingsFile::TakeAccountValues(theParam, system);
    return any;
}

bool AppState::SaveSettings() {
    EnsureParentDirectory(settingsPath);
    const Status status = SaveChangedSettings(settingsFile, theParam, settingsBase_, settingsPath);
    if (!status) prompt.ShowMessage(status.message, status.title, MessageIcon::Warning);
    return status.ok;
}

void AppState::PickUpSettings() {
    // A file that could not be read at start is left alone for good.
    if (!settingsFile.LoadError().empty()) return;
    const CParam before = theParam;
    const std::vector<const ParamKey*> taken = bv::PickUpSettings(theParam, settingsBase_, settingsPath);
    if (taken.empty()) return;
    for (CBlinkvaleDoc* doc : documents) {
        // A measurement keeps the settings it was made and evaluated with.
        if (doc->m_noMeasurement == 0) continue;
        bool changed = false;
        for (const ParamKey* key : taken) {
            if (KeyDiffers(*key, doc->m_param, before)) continue;  // the document's own value
            std::visit([&](auto member) { doc->m_param.*member = theParam.*member; }, key->field);
            changed = true;
        }
        if (changed) doc->RefreshRunCopies(false);
    }
}

}  // namespace bv
