// Atomic writes under faults: a full disk, a file system without hard links (and without an
// exclusive rename), a named pipe where the file should be, a read-only folder. Whatever
// fails, the target is either untouched or complete, the reason is the system's, and no
// temporary file stays behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "ScratchDir.h"
#include "util/AtomicFile.h"
#include "util/TempFiles.h"

namespace bv {
namespace {

using testing_support::ModeOf;
using testing_support::Put;
using testing_support::ScratchDir;
using testing_support::Slurp;

ssize_t FullDiskWrite(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}
int NoHardLinks(const char*, const char*) {
    errno = EPERM;
    return -1;
}
int NoExclusiveRename(const char*, const char*) {
    errno = EINVAL;
    return -1;
}

const std::string kOld = "old complete content\n";
const std::string kNew(300000, 'n');  // larger than the small tmpfs below

struct FaultCase {
    const char* name;
    // Prepares the folder; returns false when this machine cannot give the fault (skipped).
    std::function<bool(ScratchDir&, FileCalls&)> setUp;
    Replace mode;
    bool targetExists;     // a file with kOld is at the target before the write
    bool ok;               // the write succeeds
    const char* reason;    // part of the error when it fails
    bool existed = false;  // refused because the name is taken
};

class WriteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WriteFault, TargetIsUntouchedOrCompleteAndNoTempStays) {
    const FaultCase& c = GetParam();
    ScratchDir dir;
    FileCalls calls = SystemFileCalls();
    if (!c.setUp(dir, calls)) GTEST_SKIP() << "this machine cannot give the fault";
    const std::string target = dir.File("m.vft");
    if (c.targetExists && !FileExists(target)) Put(target, kOld);
    const bool wasFile = FileExists(target);
    const mode_t modeBefore = ModeOf(target);

    const WriteResult r = WriteFileAtomically(target, kNew, c.mode, calls);

    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.existed, c.existed);
    if (!c.ok) {
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
    if (c.ok) {
        EXPECT_EQ(Slurp(target), kNew);
    } else if (wasFile) {
        EXPECT_EQ(ModeOf(target), modeBefore);
        if (S_ISREG(modeBefore)) {
            EXPECT_EQ(Slurp(target), kOld);
        }
    } else {
        EXPECT_FALSE(FileExists(target));
    }
    EXPECT_TRUE(dir.TempFiles().empty());
}

bool Nothing(ScratchDir&, FileCalls&) { return true; }

bool FullDisk(ScratchDir& dir, FileCalls& calls) {
    // A real full disk where we may mount one, else the write fails as on one.
    if (!dir.MountTmpfs("size=64k")) calls.write = &FullDiskWrite;
    return true;
}

bool ReadOnlyFolder(ScratchDir& dir, FileCalls&) {
    if (::geteuid() != 0) return ::chmod(dir.path().c_str(), 0555) == 0;
    // root writes into any folder whatever its mode: only a read-only file system stops it.
    return dir.MountTmpfs("ro");
}

bool NamedPipe(ScratchDir& dir, FileCalls&) { return ::mkfifo(dir.File("m.vft").c_str(), 0644) == 0; }

bool WithoutLinks(ScratchDir&, FileCalls& calls) {
    calls.link = &NoHardLinks;
    return true;
}

bool WithoutLinksOrExclusiveRename(ScratchDir&, FileCalls& calls) {
    calls.link = &NoHardLinks;
    calls.renameNoReplace = &NoExclusiveRename;
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFile, WriteFault,
    ::testing::Values(
        FaultCase{"FullDiskReplacing", FullDisk, Replace::Allowed, true, false, "No space left"},
        FaultCase{"FullDiskNew", FullDisk, Replace::Never, false, false, "No space left"},
        FaultCase{"ReadOnlyFolder", ReadOnlyFolder, Replace::Allowed, false, false, ""},
        FaultCase{"NamedPipeIsNotReplaced", NamedPipe, Replace::Allowed, false, false, "named pipe"},
        FaultCase{"NamedPipeNameIsTaken", NamedPipe, Replace::Never, false, false, "exists", true},
        FaultCase{"NoHardLinksNew", WithoutLinks, Replace::Never, false, true, ""},
        FaultCase{"NoHardLinksExisting", WithoutLinks, Replace::Never, true, false, "exists", true},
        FaultCase{"NoExclusiveRenameNew", WithoutLinksOrExclusiveRename, Replace::Never, false, true, ""},
        FaultCase{"NoExclusiveRenameExisting", WithoutLinksOrExclusiveRename, Replace::Never, true, false, "exists", true},
        FaultCase{"PlainReplace", Nothing, Replace::Allowed, true, true, ""},
        FaultCase{"ExclusiveExisting", Nothing, Replace::Never, true, false, "exists", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFile, ReplacingWritesThroughALinkAndKeepsTheMode) {
    ScratchDir dir;
    const std::string real = dir.File("real.ini");
    Put(real, kOld);
    ::chmod(real.c_str(), 0600);
    ASSERT_EQ(::symlink("real.ini", dir.File("link.ini").c_str()), 0);

    ASSERT_TRUE(WriteFileAtomically(dir.File("link.ini"), kNew, Replace::Allowed).ok);

    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.ini"))));
    EXPECT_EQ(Slurp(real), kNew);
    EXPECT_EQ(ModeOf(real) & 07777, 0600u);
}

TEST(AtomicFile, ANewFileGetsTheModeTheUmaskAllows) {
    ScratchDir dir;
    const mode_t previous = ::umask(027);
    const bool ok = WriteFileAtomically(dir.File("new.vft"), kOld, Replace::Never).ok;
    ::umask(previous);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ModeOf(dir.File("new.vft")) & 07777, 0640u);
}

TEST(AtomicFile, ADanglingLinkCreatesItsTarget) {
    ScratchDir dir;
    ASSERT_EQ(::symlink("sub/../made.ini", dir.File("link.ini").c_str()), 0);
    ::mkdir(dir.File("sub").c_str(), 0755);
    ASSERT_TRUE(WriteFileAtomically(dir.File("link.ini"), kNew, Replace::Allowed).ok);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("link.ini"))));
    EXPECT_EQ(Slurp(dir.File("made.ini")), kNew);
}

TEST(AtomicFile, ExclusiveWriteNeverFollowsALink) {
    ScratchDir dir;
    ASSERT_EQ(::symlink("elsewhere.vft", dir.File("m.vft").c_str()), 0);
    const WriteResult r = WriteFileAtomically(dir.File("m.vft"), kNew, Replace::Never);
    EXPECT_TRUE(r.existed);
    EXPECT_FALSE(FileExists(dir.File("elsewhere.vft")));
}

// Names up to the file system's limit of 255 bytes are written, the temporary name being
// shortened (at a character boundary) instead.
TEST(AtomicFile, TargetNamesUpToTheNameLimitAreWritten) {
    ScratchDir dir;
    for (size_t length : {200u, 233u, 234u, 246u, 255u}) {
        std::string name(length - 4, 'a');
        if (length > 240) name.replace(232, 2, "\xC3\xA9");  // a two-byte character where the cut falls
        name += ".vft";
        ASSERT_EQ(name.size(), length);
        const WriteResult r = WriteFileAtomically(dir.File(name), kOld, Replace::Never);
        EXPECT_TRUE(r.ok) << length << ": " << r.error;
        EXPECT_EQ(Slurp(dir.File(name)), kOld);
    }
    // 255 - 22 bytes of the name are kept; the character across the cut goes whole.
    const std::string name = std::string(232, 'a') + "\xC3\xA9" + std::string(17, 'b') + ".vft";
    EXPECT_EQ(TempFilePattern(dir.path(), name), dir.path() + "/." + std::string(232, 'a') + ".blinkvale-tmp.XXXXXX");
    EXPECT_TRUE(IsOurTempName("." + std::string(232, 'a') + ".blinkvale-tmp.Ab3dE9"));
    EXPECT_TRUE(dir.TempFiles().empty());
}

// Sets the file's (or link's) times `seconds` into the past.
void Age(const std::string& path, int seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Only our own stale temporary files go: not young ones (a write in progress), not files that
// merely look similar, not links.
TEST(AtomicFile, TheNextWriteRemovesOurStaleTemporaryFilesOnly) {
    ScratchDir dir;
    const char* stale[] = {".m.vft.blinkvale-tmp.Ab12Cd", ".Blinkvale.ini.blinkvale-tmp.zzzzzz"};
    const char* kept[] = {".young.vft.blinkvale-tmp.Ab12Cd", "m.vft.tmpAb12Cd", ".m.vft.blinkvale-tmp.Ab12Cd.bak",
                          "m.vft.blinkvale-tmp.Ab12Cd", ".m.vft.blinkvale-tmp.Ab-2Cd", "notes.txt"};
    for (const char* name : stale) {
        Put(dir.File(name), "x");
        Age(dir.File(name), 3600);
    }
    for (const char* name : kept) {
        Put(dir.File(name), "x");
        if (std::strncmp(name, ".young", 6) != 0) Age(dir.File(name), 3600);
    }
    ASSERT_EQ(::symlink("notes.txt", dir.File(".l.blinkvale-tmp.Ab12Cd").c_str()), 0);
    Age(dir.File(".l.blinkvale-tmp.Ab12Cd"), 3600);

    ASSERT_TRUE(WriteFileAtomically(dir.File("other.vft"), kOld, Replace::Never).ok);

    for (const char* name : stale) EXPECT_FALSE(FileExists(dir.File(name))) << name;
    for (const char* name : kept) EXPECT_TRUE(FileExists(dir.File(name))) << name;
    EXPECT_TRUE(FileExists(dir.File(".l.blinkvale-tmp.Ab12Cd")));
}

}  // namespace
}  // namespace bv
