/*
 * Implements "settings show" and "settings set" on the settings file in the program directory.
 * Show loads the file and prints every key of SettingsGroups, either as one JSON object or as
 * key-value lines under each group's comment; a load error ends it with status 2 instead. Set
 * loads the file under a lock, applies each KEY=VALUE in order, and saves only when all of them
 * are accepted, so one bad assignment leaves the file as it was.
 */
#include <iostream>
#include <memory>

#include "Commands.h"
#include "JsonDump.h"
#include "Output.h"
#include "params/AssignScope.h"
#include "params/ParamAssign.h"
#include "params/SettingsFile.h"
#include "params/SettingsLocation.h"
#include "params/SettingsLock.h"
#include "platform/SystemInfo.h"

namespace bv::cli {
namespace {

struct SettingsOptions {
    bool json = false;
    std::vector<std::string> assignments;
};

int Show(const SettingsOptions& o) {
    const std::string path = SettingsFilePath(ProgramDirectory());
    CParam param;
    SettingsFile file;
    file.Load(param, path, PosixSystemInfo{});
    // Factory values shown as the file's would mislead: say why it was not read instead.
    if (!file.LoadError().empty()) {
        std::cerr << "Settings not read: " << file.LoadError() << '\n';
        return 2;
    }
    if (o.json) {
        Json j = Json::object();
        for (const ParamGroup& group : SettingsGroups()) {
            // Keys of all groups share one object; a key listed twice keeps its last value.
            for (const ParamKey& key : group.keys) j[std::string(key.key)] = ParamValueJson(param, key);
        }
        std::cout << j.dump(2) << '\n';
        return 0;
    }
    std::cout << "# " << path << '\n';
    for (const ParamGroup& group : SettingsGroups()) {
        std::cout << group.comment << '\n';
        for (const ParamKey& key : group.keys) {
            const Json v = ParamValueJson(param, key);
            // Strings are printed bare, without quotes; every other value is printed in JSON form.
            std::cout << key.key << ' ' << (v.is_string() ? v.get<std::string>() : v.dump()) << '\n';
        }
    }
    return 0;
}

int Set(const SettingsOptions& o) {
    const std::string path = SettingsFilePath(ProgramDirectory());
    if (!EnsureParentDirectory(path)) {
        // Failing to create the folder is reported in the same words as a failed save.
        FileMessage(path, "INI-File " + path + " could not be saved!");
        return 2;
    }
    const SettingsLock lock(path);  // read, change and write as one step
    CParam param;
    SettingsFile file;
    // Unlike Show, Set does not stop on a load error: it goes on with whatever Load left in param.
    file.Load(param, path, PosixSystemInfo{});
    for (const std::string& assignment : o.assignments) {
        Status s = AssignParamValue(param, assignment);
        // The assignment changes param first and is then checked against the settings file's
        // rules; the first failure returns 1 before anything is saved.
        if (s) s = CheckSettingsFileAssignment(assignment, param);
        if (!s) {
            std::cerr << s.message << '\n';
            return 1;
        }
    }
    const Status saved = file.Save(param, path);
    if (!saved) {
        FileMessage(path, saved.message);
        return 2;
    }
    return 0;
}

}  // namespace

void AddSettingsCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<SettingsOptions>();
    CLI::App* cmd = app.add_subcommand("settings", "Show or change the settings file Blinkvale.ini");
    // Exactly one of show or set must follow.
    cmd->require_subcommand(1);
    CLI::App* show = cmd->add_subcommand("show", "Print every key as the program reads it");
    // show and set share one options object, and each reads only its own field.
    show->add_flag("--json", options->json, "One JSON object by key");
    show->callback([options, &status] { status = Show(*options); });
    CLI::App* set = cmd->add_subcommand("set", "Change keys and write the file back");
    set->add_option("ASSIGNMENT", options->assignments, "KEY=VALUE")->required();
    set->callback([options, &status] { status = Set(*options); });
}

}  // namespace bv::cli
