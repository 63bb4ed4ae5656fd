/*
 * Builds and recognises temporary file names made of a dot, the target's name, a marker and six
 * random letters or digits, and deletes such files left behind. RemoveStaleTempFiles picks
 * candidates with IsOurTempName, then checks type, owner and age before unlinking.
 */
#include "util/TempFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace bv {
namespace {

constexpr size_t kRandomChars = 6;  // mkstemp's XXXXXX

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsTempRandomChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string TempFilePattern(const std::string& folder, const std::string& targetName) {
    const size_t overhead = 1 + std::strlen(kTempMarker) + kRandomChars;
    std::string stem = targetName;
    // Only the target's name is shortened, so that the whole name fits NAME_MAX; it steps back
    // past continuation bytes so that no UTF-8 sequence is split.
    if (stem.size() + overhead > NAME_MAX) {
        size_t keep = NAME_MAX - overhead;
        while (keep > 0 && IsContinuationByte(stem[keep])) --keep;
        stem.resize(keep);
    }
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    return pattern + "." + stem + kTempMarker + std::string(kRandomChars, 'X');
}

bool IsOurTempName(const std::string& name) {
    const size_t marker = std::strlen(kTempMarker);
    if (name.size() < 1 + marker + kRandomChars || name[0] != '.') return false;
    // The marker must end exactly six characters before the end of the name, and those six must be
    // ASCII letters or digits.
    const size_t at = name.size() - kRandomChars - marker;
    if (name.compare(at, marker, kTempMarker) != 0) return false;
    for (size_t i = name.size() - kRandomChars; i < name.size(); ++i) {
        if (!IsTempRandomChar(name[i])) return false;
    }
    return true;
}

int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds age) {
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    // Files modified at or after now minus age are kept, since a write may still be using them.
    const time_t limit = std::time(nullptr) - static_cast<time_t>(age.count());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsOurTempName(name)) continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only regular files owned by this user are removed; a link or folder with such a name
        // stays.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime >= limit) continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace bv
