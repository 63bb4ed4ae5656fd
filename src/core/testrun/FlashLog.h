#pragma once
// The flash log: with BLINKVALE_FLASH_LOG=FILE set, one CSV line per flash held on frames is
// appended to FILE, so that anyone can check the timing from outside the program:
//   run,flash,kind,frames_asked,frames_presented,onset_ns,offset_ns,verdict
// onset and offset in CLOCK_MONOTONIC nanoseconds (empty when the display gave none). The
// header is written when the file is new or empty. Runs are numbered on from the highest run
// already in the file, flashes from 1 within a run.

#include <cstdint>
#include <memory>
#include <string>

#include "testrun/FrameVerdict.h"

namespace bv {

inline constexpr const char* kFlashLogVariable = "BLINKVALE_FLASH_LOG";
inline constexpr const char* kFlashLogHeader = "run,flash,kind,frames_asked,frames_presented,onset_ns,offset_ns,verdict";

// The kinds of flash the log names.
enum class LoggedFlash { Grid, Prompt, Catch, Calibration, Ramp };
const char* LoggedFlashName(LoggedFlash kind);

class FlashLog {
public:
    explicit FlashLog(std::string path) : path_(std::move(path)) {}
    // The log the environment asks for; none when BLINKVALE_FLASH_LOG is unset or empty.
    static std::unique_ptr<FlashLog> FromEnvironment();

    // A new run: the next run number, flashes counted from 1 again.
    void BeginRun();
    // Appends one line; false when the file cannot be written (the run goes on).
    bool Append(LoggedFlash kind, const FlashTiming& timing);

    const std::string& path() const { return path_; }
    int64_t run() const { return run_; }

private:
    std::string path_;
    int64_t run_ = 0;
    int64_t flash_ = 0;
    bool numbered_ = false;  // the file's runs have been read
};

}  // namespace bv
