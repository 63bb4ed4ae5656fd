/*
 * Keeps a CSV log of held flashes in the file at path_, one line per flash, and reopens the file
 * for each line so no handle stays open between flashes. BeginRun reads the file once, on the
 * first run of this object, to number on from the highest run already there. Append starts a run
 * by itself when none has begun, so a caller may log without calling BeginRun first.
 */
#include "testrun/FlashLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bv {

const char* LoggedFlashName(LoggedFlash kind) {
    switch (kind) {
        case LoggedFlash::Grid: return "grid";
        case LoggedFlash::Prompt: return "prompt";
        case LoggedFlash::Catch: return "catch";
        case LoggedFlash::Calibration: return "calibration";
        case LoggedFlash::Ramp: return "ramp";
    }
    return "?";
}

std::unique_ptr<FlashLog> FlashLog::FromEnvironment() {
    const char* path = std::getenv(kFlashLogVariable);
    if (path == nullptr || *path == '\0') return nullptr;
    return std::make_unique<FlashLog>(path);
}

void FlashLog::BeginRun() {
    if (!numbered_) {
        // Another program run may have logged to the same file: go on after its last run.
        numbered_ = true;
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            const size_t comma = line.find(',');
            // Lines with no comma, or with one in first place, cannot carry a run number.
            if (comma == 0 || comma == std::string::npos) continue;
            char* end = nullptr;
            const long long r = std::strtoll(line.c_str(), &end, 10);
            // Only a whole decimal number before the first comma counts: for "12,3,grid,…" strtoll
            // stops at the comma and r = 12, while the header "run,…" parses nothing, leaves end
            // at the line start and is skipped.
            if (end == line.c_str() + comma && r > run_) run_ = r;
        }
    }
    ++run_;
    flash_ = 0;
}

bool FlashLog::Append(LoggedFlash kind, const FlashTiming& t) {
    // run_ is 0 only before any run, so the first flash logged begins run 1, or the number after
    // the highest run in the file.
    if (run_ == 0) BeginRun();
    ++flash_;
    std::ostringstream line;
    line << run_ << ',' << flash_ << ',' << LoggedFlashName(kind) << ',' << t.asked << ',' << t.presented << ',';
    if (t.onsetNs) line << *t.onsetNs;
    line << ',';
    if (t.offsetNs) line << *t.offsetNs;
    line << ',' << FrameVerdictName(t.verdict) << '\n';

    std::error_code error;
    // The test comes before opening, since opening in append mode creates the file. The error_code
    // overloads keep a filesystem failure from throwing.
    const bool fresh = !std::filesystem::exists(path_, error) || std::filesystem::file_size(path_, error) == 0;
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    if (!out) return false;
    if (fresh) out << kFlashLogHeader << '\n';
    out << line.str();
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace bv
