#pragma once
// Files reach their real name only when complete: the bytes go to a temporary file in the same
// folder (see TempFiles.h), are flushed to disk and then renamed, so a crash never leaves half a
// file, or an empty one, under a real name.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "util/RegularFile.h"

namespace bv {

enum class Replace { Allowed, Never };

struct WriteResult {
    bool ok = false;
    bool existed = false;  // Replace::Never and the target was already there
    std::string error;     // the system's reason when !ok
};

// Who may read the file: everyone the umask allows, or its owner alone.
enum class Access { Shared, OwnerOnly };

// The system calls whose failures depend on the file system. Tests replace them to imitate a
// file system without hard links or a full disk; the program always uses SystemFileCalls().
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*link)(const char* from, const char* to);
    // rename that refuses an existing target (renameat2 with RENAME_NOREPLACE)
    int (*renameNoReplace)(const char* from, const char* to);
};
const FileCalls& SystemFileCalls();

// Replace::Allowed writes through a symbolic link to the file it names (the link stays) and
// keeps an existing file's permissions and owner; a target that exists but is not a regular
// file (a folder, a named pipe, a device) is refused.
// Replace::Never creates the target exclusively: if the name exists (or appears meanwhile)
// nothing is replaced and `existed` is set.
// Either way our stale temporary files in the target's folder are removed first.
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, Replace mode,
                                Access access = Access::Shared, const FileCalls& calls = SystemFileCalls());
inline WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, Replace mode,
                                       const FileCalls& calls) {
    return WriteFileAtomically(path, bytes, mode, Access::Shared, calls);
}

// The file a write to `path` reaches: symbolic links followed to their last target, which may
// not exist yet.
std::string FollowLinks(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace bv
