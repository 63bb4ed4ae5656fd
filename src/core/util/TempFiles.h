#pragma once
// Our temporary files: ".<name>.blinkvale-tmp.<6 random characters>" beside the file they will
// become, so that anyone can tell them apart from the user's files, and we can remove the ones a
// killed write left behind without touching anything else.

#include <chrono>
#include <string>

namespace bv {

inline constexpr const char* kTempMarker = ".blinkvale-tmp.";
// A temporary file this old belongs to no write that is still running.
inline constexpr std::chrono::minutes kStaleTempAge{10};

// The mkstemp pattern (ending in XXXXXX) of a temporary file for `targetName` (a name without
// folder) in `folder`. The target's name is shortened, at a UTF-8 character boundary, so the
// temporary name fits the file system's name limit whatever the target's length.
std::string TempFilePattern(const std::string& folder, const std::string& targetName);

// True when `name` (without folder) has the form of our temporary files.
bool IsOurTempName(const std::string& name);

// Removes our own temporary files in `folder`: regular files (never links), owned by this user,
// named as ours and last changed more than `age` ago. Returns how many were removed; errors
// are ignored (a folder we cannot clean is still written).
int RemoveStaleTempFiles(const std::string& folder, std::chrono::seconds age = kStaleTempAge);

}  // namespace bv
