#pragma once
// An advisory lock (flock) around every read-modify-write of the settings file, so that
// programs changing it at the same time (the desktop program, `blinkvale-cli settings set`)
// each keep their changes. The lock is on a file beside the settings file,
// ".Blinkvale.ini.lock", because the settings file itself is replaced on every write and a
// lock on the replaced file would protect nothing. The lock file is never removed: removing it
// while another program waits on it would let two writers in.
//
// The lock is re-entrant within one thread (a save inside a locked read-modify-write does not
// wait on itself); other threads and processes wait.

#include <chrono>
#include <string>

namespace bv {

class SettingsLock {
public:
    // Waits for the lock at most `wait`; a writer that holds it longer has hung.
    explicit SettingsLock(const std::string& settingsPath, std::chrono::milliseconds wait = std::chrono::seconds(10));
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    // False when the lock could not be taken; error() says why. A lock file that cannot be
    // created (a missing or read-only folder) is no lock, but a write there fails with its own
    // reason; a writer that creates the folder does so before taking the lock.
    bool held() const { return held_; }
    bool timedOut() const { return timedOut_; }
    const std::string& error() const { return error_; }

    // The lock file of a settings file at `settingsPath` (links followed).
    static std::string LockFilePath(const std::string& settingsPath);

private:
    std::string lockPath_;
    bool held_ = false;
    bool timedOut_ = false;
    std::string error_;
};

}  // namespace bv
