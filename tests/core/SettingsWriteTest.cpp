// Writing the settings file: through a link to its target, keeping its permissions, never
// losing a change of another program writing at the same time, saying why a write failed, and
// never letting a text value start a line of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlainIntKeys.h"
#include "ScratchDir.h"
#include "params/Param.h"
#include "params/ParamAssign.h"
#include "params/ParamKeys.h"
#include "params/SettingsFile.h"
#include "params/SettingsLock.h"
#include "platform/SystemInfo.h"

namespace bv {
namespace {

using testing_support::ModeOf;
using testing_support::Put;
using testing_support::ScratchDir;
using testing_support::Slurp;

const FixedSystemInfo kSystem(std::string("anna"), std::string("192.168.1.20"));

TEST(SettingsWrite, ThroughALinkTheLinkStaysAndTheTargetKeepsItsMode) {
    ScratchDir dir;
    ::mkdir(dir.File("real").c_str(), 0700);
    // The link holds the relative path "real/Blinkvale.ini", which the system resolves against the
    // link's own folder, the scratch folder, so it reaches this file.
    const std::string real = dir.File("real/Blinkvale.ini");
    const std::string link = dir.File("Blinkvale.ini");
    CParam param;
    SettingsFile file;
    ASSERT_TRUE(file.Save(param, real).ok);
    // The mode is set by hand after the first save, so the later save through the link must leave
    // it on the target.
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real/Blinkvale.ini", link.c_str()), 0);

    param.nscan = 9;
    ASSERT_TRUE(file.Save(param, link).ok);

    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    // The mask 07777 drops the file-type bits and keeps the permission, set-id and sticky bits, so
    // only 0600 passes.
    EXPECT_EQ(ModeOf(real) & 07777, 0600u);
    CParam read;
    ASSERT_TRUE(SettingsFile().Load(read, link, kSystem));
    EXPECT_EQ(read.nscan, 9);
}

// The keys the concurrent writers change.
std::vector<const ParamKey*> TwentyKeys() { return testing_support::PlainIntKeys(20); }

// One writer's read-modify-write, as `blinkvale-cli settings set` does it, with a pause that
// widens the window in which another writer could slip in.
void ChangeOneKey(const std::string& path, const ParamKey& key) {
    // The lock is held from before Load until after Save and is released when it goes out of
    // scope. Without it, two writers could read the same old file, and the later Save would wipe
    // out the earlier change.
    const SettingsLock lock(path);
    CParam param;
    SettingsFile file;
    file.Load(param, path, kSystem);
    // The field is taken out as an int32_t member pointer, which the keys from PlainIntKeys are
    // expected to hold.
    param.*std::get<int32_t CParam::*>(key.field) += 17;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    file.Save(param, path);
}

void ExpectEveryChangeKept(const std::string& path, const std::vector<const ParamKey*>& keys) {
    CParam read;
    ASSERT_TRUE(SettingsFile().Load(read, path, kSystem));
    const CParam defaults;
    for (const ParamKey* key : keys) {
        const auto field = std::get<int32_t CParam::*>(key->field);
        // Each key must be raised exactly once. For example, a default of 5 must read back as 22,
        // and a lost update would leave it at 5.
        EXPECT_EQ(read.*field, defaults.*field + 17) << key->key;
    }
}

TEST(SettingsWrite, TwentyConcurrentProcessesKeepAllTwentyChanges) {
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam param;
    ASSERT_TRUE(SettingsFile().Save(param, path).ok);
    const std::vector<const ParamKey*> keys = TwentyKeys();
    ASSERT_EQ(keys.size(), 20u);
    std::vector<pid_t> children;
    for (const ParamKey* key : keys) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child does its one write and leaves with _exit, which skips the test framework's
            // teardown and exit handlers in the copy.
            ChangeOneKey(path, *key);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that ends by a signal or with a non-zero code fails here, one check per writer.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectEveryChangeKept(path, keys);
}

TEST(SettingsWrite, TwentyConcurrentThreadsKeepAllTwentyChanges) {
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    CParam param;
    ASSERT_TRUE(SettingsFile().Save(param, path).ok);
    const std::vector<const ParamKey*> keys = TwentyKeys();
    {
        // The jthreads join when this block ends, so every write is done before the check. All
        // writers here share one process, so the lock must keep out threads as well as processes.
        std::vector<std::jthread> threads;
        for (const ParamKey* key : keys) threads.emplace_back([&path, key] { ChangeOneKey(path, *key); });
    }
    ExpectEveryChangeKept(path, keys);
}

TEST(SettingsWrite, WaitingForAHungWriterEndsAfterTheLimit) {
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    std::thread holder([&] {
        const SettingsLock lock(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    // This 100 ms head start lets the holder take the lock first. The 50 ms wait then ends at
    // about 150 ms, well inside the holder's 400 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const SettingsLock waiting(path, std::chrono::milliseconds(50));
    EXPECT_FALSE(waiting.held());
    EXPECT_TRUE(waiting.timedOut());
    holder.join();
    // After join the holder's lock is gone, so the same 50 ms limit is now enough.
    const SettingsLock later(path, std::chrono::milliseconds(50));
    EXPECT_TRUE(later.held());
}

TEST(SettingsWrite, AFailedWriteGivesTheSystemsReason) {
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);  // a folder where the file should be
    CParam param;
    const Status s = SettingsFile().Save(param, path);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, "INI-File " + path + " could not be saved!\nNot a regular file: it is a folder.");

    // A 300-character path part exceeds the usual 255-byte limit on a name, so the message must
    // carry the system's own text for that error.
    const std::string tooLong = dir.File(std::string(300, 'x') + "/Blinkvale.ini");
    const Status s2 = SettingsFile().Save(param, tooLong);
    EXPECT_FALSE(s2.ok);
    EXPECT_NE(s2.message.find("File name too long"), std::string::npos) << s2.message;
}

// A line break in a text value would let the value write keys of its own.
TEST(SettingsWrite, TextValuesNeverStartALine) {
    // Each value carries a different line break: CR LF, a lone LF and a lone CR.
    for (const char* value : {"defdirectory=/data\r\nnscan 3", "usersave=a\nnscan 3", "blnkvers=a\rb"}) {
        CParam param;
        const CParam before = param;
        EXPECT_FALSE(AssignParamValue(param, value).ok) << value;
        // A refused assignment must change none of the three text fields.
        EXPECT_EQ(param.defdirectory, before.defdirectory);
        EXPECT_EQ(param.usersave, before.usersave);
        EXPECT_EQ(param.blnkvers, before.blnkvers);
    }
    // This is the control case: the same key without a break is accepted.
    EXPECT_TRUE(AssignParamValue(*std::make_unique<CParam>(), "defdirectory=/data").ok);
    CParam param;
    param.nscan = 2;
    // The value is set directly, skipping AssignParamValue, so the writer itself must stop the
    // break.
    param.defdirectory = "/data\r\nnscan 9\nx";
    SettingsFile writer;
    const std::string bytes = writer.WriteToBytes(param);
    CParam read;
    SettingsFile reader;
    reader.ReadFromBytes(read, bytes);
    // If the embedded "nscan 9" had become a line of its own, it would have replaced 2 here.
    EXPECT_EQ(read.nscan, 2);
    // Each CR and each LF becomes one space, so "\r\n" turns into two spaces and "\nx" into " x".
    EXPECT_EQ(read.defdirectory, "/data  nscan 9 x");
    EXPECT_EQ(reader.Lines().size(), writer.Lines().size());
}

}  // namespace
}  // namespace bv
