// Readers of files a user names: a named pipe or a folder given as a file is refused at once
// with a clear reason (never waited on), and a measurement file's header is checked before the
// rest of a large file is read.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "ScratchDir.h"
#include "document/DocumentFile.h"
#include "params/SettingsFile.h"
#include "platform/SystemInfo.h"

namespace bv {
namespace {

using testing_support::FinishesWithin;
using testing_support::ScratchDir;

struct SpecialFile {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* kind;
};

class SpecialFileRead : public ::testing::TestWithParam<SpecialFile> {};

// In a child bounded by an alarm: a reader that waits on the pipe fails the test instead of
// hanging it.
TEST_P(SpecialFileRead, DocumentReaderRefusesAtOnce) {
    ScratchDir dir;
    const std::string path = dir.File("m.vft");
    ASSERT_TRUE(GetParam().make(path));
    const std::string kind = GetParam().kind;
    EXPECT_TRUE(FinishesWithin(5, [&] {
        const ReadOutcome r = ReadDocumentFile(path, CParam{}, nullptr);
        return !r.status.ok && r.status.message == "Cannot open " + path + ":\nNot a regular file: it is " + kind + ".";
    }));
}

TEST_P(SpecialFileRead, SettingsReaderKeepsTheDefaultsAndSaysWhy) {
    ScratchDir dir;
    const std::string path = dir.File("Blinkvale.ini");
    ASSERT_TRUE(GetParam().make(path));
    const std::string kind = GetParam().kind;
    EXPECT_TRUE(FinishesWithin(5, [&] {
        CParam param;
        param.nscan = 7;
        SettingsFile file;
        const bool any = file.Load(param, path, FixedSystemInfo(std::string("u"), std::string("1.2.3.4")));
        return !any && param.nscan == 7 && file.LoadError() == path + ": Not a regular file: it is " + kind + ".";
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Readers, SpecialFileRead,
    ::testing::Values(SpecialFile{"NamedPipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; },
                                  "a named pipe (FIFO)"},
                      SpecialFile{"Folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; },
                                  "a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes this process has read through read() and similar calls so far.
long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return -1;
}

// A 200 MiB file (sparse: no disk space) whose header is not a measurement's is refused after
// its first bytes.
TEST(DocumentHeaderFirst, ALargeFileIsNotReadWhenItsHeaderRulesItOut) {
    if (BytesReadSoFar() < 0) GTEST_SKIP() << "no /proc/self/io";
    ScratchDir dir;
    struct Case {
        std::string header;
        const char* message;
    };
    std::string badVersion(24, '\0');
    badVersion[8] = 'P';  // "PK..." of a zip archive in the version field
    std::string wrongLength(24, '\0');
    const int32_t version = kDocumentVersion;
    std::memcpy(wrongLength.data() + 8, &version, 4);
    wrongLength[0] = 16;  // claims a payload of 16 bytes
    for (const Case& c : {Case{badVersion, kMsgNewerVersion}, Case{wrongLength, kMsgFileSize}}) {
        const std::string path = dir.File("big.vft");
        {
            std::ofstream(path, std::ios::binary) << c.header;
        }
        ASSERT_EQ(::truncate(path.c_str(), 200ll << 20), 0);
        const long long before = BytesReadSoFar();
        const ReadOutcome r = ReadDocumentFile(path, CParam{}, nullptr);
        const long long read = BytesReadSoFar() - before;
        EXPECT_EQ(r.status.message, c.message);
        EXPECT_LT(read, 1 << 20) << "bytes read for a refused file";
    }
}

// A file over the size limit whose header fits its size is not damaged: the message names the
// limit, not "File corrupted!", and the file is not read.
TEST(DocumentHeaderFirst, AFileOverTheLimitIsNamedAsTooLarge) {
    if (BytesReadSoFar() < 0) GTEST_SKIP() << "no /proc/self/io";
    ScratchDir dir;
    const std::string path = dir.File("huge.vft");
    const uint64_t size = kMaxDocumentFileBytes + 256 + kHeaderBytes;
    std::string header(24, '\0');
    const int64_t payload = static_cast<int64_t>(size - kHeaderBytes);
    const int32_t version = kDocumentVersion;
    std::memcpy(header.data(), &payload, 8);
    std::memcpy(header.data() + 8, &version, 4);
    {
        std::ofstream(path, std::ios::binary) << header;
    }
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    const long long before = BytesReadSoFar();
    const ReadOutcome r = ReadDocumentFile(path, CParam{}, nullptr);
    EXPECT_LT(BytesReadSoFar() - before, 1 << 20) << "bytes read for a refused file";
    EXPECT_EQ(r.status.message,
              "The file has 268435736 bytes, more than the 256 MiB (268435456 bytes) a measurement file may have: "
              "it was not read.");
}

}  // namespace
}  // namespace bv
