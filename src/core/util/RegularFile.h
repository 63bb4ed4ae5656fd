#pragma once
// Reading files that a user names: a named pipe, a device or a folder given as a file must give
// a clear message at once, never block the program or be read.

#include <sys/types.h>

#include <string>

namespace bv {

// What a file of mode `mode` is, for messages: "a folder", "a named pipe (FIFO)", ...
std::string FileKindText(mode_t mode);

// Opens `path` for reading without ever blocking (a FIFO is not waited on) and checks that it is
// a regular file. Returns the descriptor, or -1 with the reason in `error`. `size` gets the
// file's size.
int OpenRegularFileForReading(const std::string& path, std::string& error, off_t& size);

// Reads exactly `count` bytes from the start of the file at `path` (fewer when the file is
// shorter; `bytes` then holds what is there). False with a reason when it cannot be read.
bool ReadFileHead(const std::string& path, size_t count, std::string& bytes, std::string& error, off_t& fileSize);

// Reads a whole regular file, at most maxBytes; false with a reason when it cannot be read or is
// larger ("File too large").
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes);

inline constexpr const char* kFileTooLarge = "File too large";

}  // namespace bv
