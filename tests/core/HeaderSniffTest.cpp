// Telling a damaged or newer measurement file from a file that is none at all.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/ByteArchive.h"
#include "document/HeaderSniff.h"

namespace bv {
namespace {

// Builds a 24-byte header. The fields are written in order: an int64 length, an int32 version, an
// int32 encryption flag and two zero uint32 words (8 + 4 + 4 + 4 + 4). The "shorter than a header"
// case cuts this to 23 bytes.
std::string Header(int64_t length, int32_t version, int32_t encryption) {
    ByteWriter w;
    w.I64(length);
    w.I32(version);
    w.I32(encryption);
    w.U32(0);
    w.U32(0);
    return w.Data();
}

// Per these rows, versions 101, 103 and 104 pass while 100 and 1001 fail, and encryption flags 0
// and 1 pass. A length of 5 still counts as plausible, so only a negative length is rejected on
// that field.
TEST(HeaderSniff, PlausibleHeaders) {
    const struct {
        const char* what;
        std::string bytes;
        bool plausible;
    } cases[] = {
        {"version 103, plain", Header(256, 103, 0), true},
        {"version 101, enciphered", Header(512, 101, 1), true},
        {"a later version", Header(256, 104, 0), true},
        {"wrong length only (damaged)", Header(5, 103, 0), true},
        {"empty", "", false},
        {"shorter than a header", Header(256, 103, 0).substr(0, 23), false},
        {"version 100", Header(256, 100, 0), false},
        {"version 1001", Header(256, 1001, 0), false},
        {"negative length", Header(-1, 103, 0), false},
        {"encryption flag 101", Header(256, 103, 101), false},
        {"text", "Dear diary, this is not a measurement.", false},
        {"PNG", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0'), false},
    };
    // Each row's label is streamed into the failure message, so a failing row is named rather than
    // shown only by its index.
    for (const auto& c : cases) EXPECT_EQ(PlausibleHeader(c.bytes), c.plausible) << c.what;
}

TEST(HeaderSniff, FilesAndWhatIsNoFile) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "header-sniff";
    std::filesystem::create_directories(dir);
    auto put = [&](const char* name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        // The temporary ofstream is flushed and closed at the end of this full expression, so the
        // file is complete before SniffHeader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    EXPECT_EQ(SniffHeader(put("ok.vft", Header(0, 103, 0))), HeaderSniff::Plausible);
    EXPECT_EQ(SniffHeader(put("text.vft", "hello\n")), HeaderSniff::NotOurs);
    // A missing path and a directory both come back Unreadable, not NotOurs: nothing was read to
    // judge.
    EXPECT_EQ(SniffHeader((dir / "missing.vft").string()), HeaderSniff::Unreadable);
    EXPECT_EQ(SniffHeader(dir.string()), HeaderSniff::Unreadable);
    // A FIFO with no writer: answered at once, not waited on.
    const std::string fifo = (dir / "fifo.vft").string();
    // mkfifo fails on an existing path, and the remove_all below is skipped when an earlier ASSERT
    // fails. Removing any leftover FIFO first lets a rerun succeed.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SniffHeader(fifo), HeaderSniff::Unreadable);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bv
