#pragma once
// Where the tool's results go, and the one rule for the files it writes.
//
// Standard output passes through a buffer of ours that keeps the system's reason for the first
// failed write, so a full disk or a closed descriptor is reported at the end and the command
// exits non-zero instead of reporting success over lost output.
//
// Files: every command creates its output file new and never replaces anything (a measurement,
// its own input, an earlier report): an existing name ends the command with status 4.

#include <cstdint>
#include <string>
#include <string_view>

namespace bv {
struct CRawdata;
}

namespace bv::cli {

// Exit statuses shared by the commands.
inline constexpr int kExitUsage = 1;
inline constexpr int kExitFailed = 2;  // refused file, failed write, test that could not run
inline constexpr int kExitWrongPassword = 3;
inline constexpr int kExitExists = 4;  // OUT already exists

// Puts our buffer under std::cout; called once, first thing in main.
void InstallStdoutBuffer();
// Flushes standard output. False, with the reason on standard error, when any write failed.
bool FinishStdout();

// printf-style text to std::cout (and so through the checked buffer).
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The page's statistics under the page's names, one "Label:  value" line each.
void PrintPageFigures(int32_t idynmode, int32_t irepeatm, const CRawdata& raw);
// The catch trials' line and verdict, as the page shows them.
void PrintReliability(const CRawdata& raw);
// How the flashes were shown ("Flash timing:  120 of 120 exact (virtual, 60.0 Hz)").
void PrintFrameTiming(const CRawdata& raw);

// A message about a file, as it goes to standard error: every line "FILE: line", so that no
// line of it stands alone. A line that names the file already ("FILE: reason", "Cannot open
// FILE:", "INI-File FILE could not be saved!") is kept as it is.
std::string FileMessageText(const std::string& path, std::string_view message);
// FileMessageText on standard error.
void FileMessage(const std::string& path, std::string_view message);

// Before any work: 0 when `path` is free for a new file; else kExitExists with a message that
// says what is there (a file, a directory, a device, a named pipe).
int CheckNewOutput(const std::string& path);
// 0 when `path` is free or a file; kExitExists, with a message, when it names a folder, a device
// or anything else no output may be written as or beside (`simulate -o DIR` would write DIR.vft).
int CheckNotFolderOrDevice(const std::string& path);
// Creates `path` with `bytes` (never replacing); 0, kExitExists or kExitFailed, messages printed.
int WriteNewFile(const std::string& path, std::string_view bytes);

// True, with a message, when standard output is the file `input` itself (`export m.vft >> m.vft`).
bool StdoutIsInput(const std::string& input);

}  // namespace bv::cli
