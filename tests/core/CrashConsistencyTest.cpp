// Writers killed at random moments: a child process saves measurements (exclusively, under new
// names) and rewrites the settings file, over and over, until it is killed with SIGKILL a few
// milliseconds after it started. The three ways of an exclusive save take turns: hard link,
// exclusive rename (no hard links), and the last look before a rename (neither). Afterwards
// every measurement file and the settings file must be complete, none may be empty, and the
// next write must remove every temporary file older than a few minutes, leaving files that
// only look like ours.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <string>

#include "ScratchDir.h"
#include "document/DocumentFile.h"
#include "params/Param.h"
#include "params/SettingsFile.h"
#include "platform/SystemInfo.h"
#include "util/AtomicFile.h"
#include "util/TempFiles.h"

namespace bv {
namespace {

using testing_support::Put;
using testing_support::ScratchDir;
using testing_support::Slurp;

int NoHardLinks(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int NoExclusiveRename(const char*, const char*) {
    errno = ENOSYS;
    return -1;
}

void Age(const std::string& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A measurement of about 4 MB, so that a kill often lands inside a write.
std::string MeasurementBytes() {
    CRawdata raw;
    raw.SizeForRun(40, 30, 5, 28000);
    CParam param;
    PasswordBlock password{};
    return EncodeDocumentFile(password, param, raw, false, 12345u, nullptr);
}

[[noreturn]] void WriteUntilKilled(const std::string& folder, int round, const std::string& measurement) {
    FileCalls calls = SystemFileCalls();
    if (round % 3 >= 1) calls.link = &NoHardLinks;
    if (round % 3 == 2) calls.renameNoReplace = &NoExclusiveRename;
    const FixedSystemInfo system(std::string("u"), std::string("1.2.3.4"));
    for (int i = 0;; ++i) {
        const std::string name = folder + "/m" + std::to_string(round) + "-" + std::to_string(i) + ".vft";
        WriteFileAtomically(name, measurement, Replace::Never, calls);
        CParam param;
        SettingsFile file;
        file.Load(param, folder + "/Blinkvale.ini", system);
        param.imeassav = round * 1000 + i;
        file.Save(param, folder + "/Blinkvale.ini");
    }
}

// Checks every measurement and the settings file; removes the measurements (to bound the disk
// space the test takes) and returns how many there were.
int CheckAndRemoveTargets(const ScratchDir& dir) {
    int measurements = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (IsOurTempName(name) || entry.path().extension() != ".vft") continue;
        ++measurements;
        const std::string bytes = Slurp(entry.path().string());
        EXPECT_FALSE(bytes.empty()) << name;
        const ReadOutcome read = DecodeDocumentFile(bytes, CParam{}, nullptr);
        EXPECT_TRUE(read.status.ok) << name << ": " << read.status.message;
        std::filesystem::remove(entry.path());
    }
    const std::string settingsBytes = Slurp(dir.File("Blinkvale.ini"));
    CParam param;
    EXPECT_TRUE(SettingsFile().ReadFromBytes(param, settingsBytes));
    EXPECT_EQ(SettingsFile().WriteToBytes(param), settingsBytes) << "the settings file is cut short";
    return measurements;
}

TEST(CrashConsistency, KilledWritersLeaveEveryFileAbsentOrComplete) {
    ScratchDir dir;
    const std::string settings = dir.File("Blinkvale.ini");
    CParam initial;
    ASSERT_TRUE(SettingsFile().Save(initial, settings).ok);
    // Left by an earlier killed run, and a user's file that merely looks like ours.
    Put(dir.File(".old.vft.blinkvale-tmp.Qw3rTy"), "stale");
    Put(dir.File(".notes.blinkvale-tmp.txt"), "mine");
    Age(dir.File(".old.vft.blinkvale-tmp.Qw3rTy"), 3600);
    Age(dir.File(".notes.blinkvale-tmp.txt"), 3600);

    const std::string measurement = MeasurementBytes();
    std::mt19937 rng(4711);
    const auto start = std::chrono::steady_clock::now();
    int kills = 0;
    int measurements = 0;
    for (int round = 0; round < 300 && std::chrono::steady_clock::now() - start < std::chrono::seconds(50); ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) WriteUntilKilled(dir.path(), round, measurement);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
        ++kills;
        measurements += CheckAndRemoveTargets(dir);
        if (HasFailure()) break;
    }
    const size_t temps = dir.TempFiles().size();
    std::printf("%d writers killed, %d measurements complete, %zu temporary files left by the kills\n", kills,
                measurements, temps);
    EXPECT_GT(measurements, 0);
    EXPECT_FALSE(FileExists(dir.File(".old.vft.blinkvale-tmp.Qw3rTy"))) << "a stale temporary file survived";
    EXPECT_TRUE(FileExists(dir.File(".notes.blinkvale-tmp.txt")));

    // Minutes later the next write removes what the kills left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (IsOurTempName(entry.path().filename().string())) Age(entry.path().string(), 3600);
    }
    CParam param;
    ASSERT_TRUE(SettingsFile().Save(param, settings).ok);
    EXPECT_TRUE(dir.TempFiles().empty());
    EXPECT_TRUE(FileExists(dir.File(".notes.blinkvale-tmp.txt")));
}

}  // namespace
}  // namespace bv
