/*
 * Keeps a per-thread map from each lock file to its open descriptor and nesting depth. The
 * constructor either raises the depth of a lock this thread already holds, or opens the lock file
 * and polls a non-blocking flock every 5 ms until the deadline. The destructor lowers the depth
 * and closes the descriptor when it reaches zero.
 */
#include "params/SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "util/AtomicFile.h"

namespace bv {
namespace {

struct HeldLock {
    int fd = -1;
    int depth = 0;
};

// The locks this thread holds, by lock file.
std::map<std::string, HeldLock>& ThreadLocks() {
    thread_local std::map<std::string, HeldLock> locks;
    return locks;
}

}  // namespace

// Example: the settings path dir/Blinkvale.ini gives dir/.Blinkvale.ini.lock. Links are followed
// first, so two links to one file share a lock.
std::string SettingsLock::LockFilePath(const std::string& settingsPath) {
    const std::string target = FollowLinks(settingsPath);
    const auto slash = target.find_last_of('/');
    if (slash == std::string::npos) return "." + target + ".lock";
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".lock";
}

SettingsLock::SettingsLock(const std::string& settingsPath, std::chrono::milliseconds wait)
    : lockPath_(LockFilePath(settingsPath)) {
    auto& locks = ThreadLocks();
    if (auto it = locks.find(lockPath_); it != locks.end()) {
        ++it->second.depth;
        held_ = true;
        return;
    }
    // Read-only is enough for flock, and lets a lock file that root created serve the user too;
    // it holds nothing.
    const int fd = ::open(lockPath_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        error_ = lockPath_ + ": " + std::strerror(errno);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        // EINTR and a lock held elsewhere are retried; any other error gives up.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = lockPath_ + ": " + std::strerror(errno);
            ::close(fd);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut_ = true;
            error_ = "Another program has been changing " + settingsPath + " for too long.";
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Registered only after flock succeeds, so a failed constructor leaves held_ false and its
    // destructor does nothing.
    locks[lockPath_] = HeldLock{fd, 1};
    held_ = true;
}

SettingsLock::~SettingsLock() {
    if (!held_) return;
    auto& locks = ThreadLocks();
    const auto it = locks.find(lockPath_);
    if (it == locks.end() || --it->second.depth > 0) return;
    ::close(it->second.fd);  // closing releases the lock
    locks.erase(it);
}

}  // namespace bv
