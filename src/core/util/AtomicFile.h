#pragma once
// Files reach their real name only when complete: the bytes go to a temporary file in the same
// folder, are flushed to disk and then renamed, so a crash never leaves half a file behind.

#include <string>
#include <string_view>

namespace bv {

enum class Replace { Allowed, Never };

struct WriteResult {
    bool ok = false;
    bool existed = false;  // Replace::Never and the target was already there
    std::string error;     // the system's reason when !ok
};

// Who may read the file: everyone the umask allows, or its owner alone.
enum class Access { Shared, OwnerOnly };

// With Replace::Never the target is created exclusively: if it exists (or appears meanwhile)
// nothing is replaced and `existed` is set.
WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, Replace mode,
                                Access access = Access::Shared);

// Reads a whole file, at most maxBytes; false with a reason when it cannot be read or is larger.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes);

bool FileExists(const std::string& path);

}  // namespace bv
