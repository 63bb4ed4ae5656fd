/*
 * Works out the settings file's path from the environment and the executable's folder, and creates
 * the folders that a new file needs.
 */
#include "params/SettingsLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "params/SettingsFile.h"

namespace bv {
namespace {

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ProgramDirectory() {
    char buffer[4096];
    // readlink adds no NUL, so the length n bounds the text; n <= 0 means failure.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

bool SettingsFolderFromEnvironment() {
    const char* dir = std::getenv("BLINKVALE_CONFIG_DIR");
    return dir != nullptr && dir[0] != '\0';
}

std::string SettingsFilePath(const std::string& programDir) {
    if (SettingsFolderFromEnvironment()) return WithSlash(std::getenv("BLINKVALE_CONFIG_DIR")) + kSettingsFileName;
    if (!programDir.empty()) {
        const std::string portable = WithSlash(programDir) + kSettingsFileName;
        // access(W_OK) succeeds only for an existing file this user may write. A missing or
        // read-only file beside the program therefore falls through to the config folder.
        if (::access(portable.c_str(), W_OK) == 0) return portable;
    }
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored; with no HOME either, the file goes to
    // /tmp/Blinkvale/Blinkvale.ini.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return WithSlash(base) + "Blinkvale/" + kSettingsFileName;
}

bool EnsureParentDirectory(const std::string& filePath) {
    const auto slash = filePath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string dir = filePath.substr(0, slash);
    // Creates each prefix in turn: "/a/b/f" gives "/a" then "/a/b". EEXIST is accepted for any
    // existing entry, so the final stat checks that a directory is really there.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos == dir.size() || dir[pos] == '/') {
            const std::string part = dir.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace bv
