// The tagged blocks after the raw record and the catch-trial block inside them: what goes in
// comes out, files without them read as before, and damaged input is refused with a message
// that says what is wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/CatchRecord.h"
#include "document/ByteArchive.h"
#include "document/RecordBlocks.h"
#include "document/TaggedBlocks.h"

namespace bv {
namespace {

// Fills every part of a catch record with values that differ from a default one, so a round trip
// that dropped or mixed up any field would fail the equality checks; the five events cover each
// CatchKind once.
CatchRecord SampleCatches() {
    CatchRecord c;
    c.present = true;
    c.blindSpotRate = 0.11f;
    c.blankRate = 0.05f;
    c.falseNegativeRate = 0.04f;
    c.minBlindSpotChecks = 12;
    c.blindSpot = {BlindSpotStatus::Found, 1, 1520.25, 601.5, 5.5, 6.75, 2};
    c.reminderPauses = 1;
    c.extraSeconds = 38.5;
    c.events = {
        {CatchKind::Locate, 1.25, 1500, 600, 0.01f, 1.0f, 50.0f, 0, 0.0, -1},
        {CatchKind::BlindSpot, 20.5, 1520, 602, 0.01f, 1.0f, 50.0f, 1, 0.43, -1},
        {CatchKind::Blank, 30.0, 0, 0, 0.0f, 0.0f, 50.0f, 0, 0.0, -1},
        {CatchKind::FalseNegative, 44.0, 300, 200, 0.04f, 1.0f, 50.0f, 1, 0.39, 17},
        {CatchKind::StrayPress, 50.0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0, -1},
    };
    return c;
}

// Serialises just the tagged blocks and returns the raw bytes; an empty list gives an empty
// string, which is what a file without blocks looks like.
std::string Written(const std::vector<TaggedBlock>& blocks) {
    ByteWriter w;
    WriteTaggedBlocks(w, blocks);
    return w.Data();
}

TEST(TaggedBlocks, RoundTripKeepsUnknownBlocksByteForByte) {
    CRawdata raw;
    raw.catches = SampleCatches();
    TaggedBlock later;
    later.tag = Tag("ABSS");
    later.version = 7;
    // The explicit length of 8 keeps the leading zero byte; built from the literal alone, the
    // string would end there and be empty.
    later.bytes = std::string("\x00\x01\xFFlater", 8);
    // A block with a tag this code does not decode goes into otherBlocks, and it must come back
    // with the same tag, version and bytes.
    raw.otherBlocks = {later};

    ByteWriter w;
    WriteRecordBlocks(w, raw);
    w.Bytes("\0\0\0\0", 4);  // padding follows the blocks in a file
    ByteReader in(w.Data());
    CRawdata back;
    ReadRecordBlocks(in, back);
    // The catch record is decoded into its own field rather than kept among the other blocks.
    EXPECT_EQ(back.catches, raw.catches);
    ASSERT_EQ(back.otherBlocks.size(), 1u);
    EXPECT_EQ(back.otherBlocks[0], later);
    EXPECT_EQ(in.Remaining(), 4u);  // the padding is left alone
}

TEST(TaggedBlocks, NothingIsWrittenOrReadWithoutBlocks) {
    EXPECT_TRUE(Written({}).empty());
    // Zero padding, and padding that merely starts like the magic, are padding.
    for (const std::string& padding : {std::string(200, '\0'), std::string("BVXT\r\n\x1a", 7), std::string()}) {
        ByteReader in(padding);
        EXPECT_TRUE(ReadTaggedBlocks(in).empty());
        // Nothing is consumed: the reader stays where it was, so the caller can go on to the
        // padding.
        EXPECT_EQ(in.Remaining(), padding.size());
    }
}

TEST(TaggedBlocks, LaterVersionOfOurBlockIsKeptUnread) {
    TaggedBlock future = EncodeCatchRecord(SampleCatches());
    // A version above kCatchBlockVersion, with extra bytes appended, is one this code cannot
    // decode; it must be kept as an opaque block and not be read as catches.
    future.version = kCatchBlockVersion + 1;
    future.bytes += "more";
    const std::string bytes = Written({future});
    ByteReader in(bytes);
    CRawdata raw;
    ReadRecordBlocks(in, raw);
    EXPECT_FALSE(raw.catches.present);
    ASSERT_EQ(raw.otherBlocks.size(), 1u);
    EXPECT_EQ(raw.otherBlocks[0], future);
    // Written again as it came.
    EXPECT_EQ(Written(RecordBlocks(raw)), bytes);
}

// Damaged containers: each case changes the bytes of a valid one.
TEST(TaggedBlocks, DamagedContainersAreRefusedWithTheirReason) {
    const std::string good = Written({EncodeCatchRecord(SampleCatches())});
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    // Overwrites part.size() bytes of the good container starting at at, so the length stays the
    // same and only the chosen field changes.
    auto with = [&](size_t at, std::string part) {
        std::string s = good;
        s.replace(at, part.size(), part);
        return s;
    };
    // The offsets follow from the cases: a 2-byte container version at 8, a 2-byte block count at
    // 10, a 4-byte tag at 12 and a 4-byte block length at 20. Cutting 3 bytes from the end leaves
    // a block shorter than its stated length.
    const std::vector<Case> cases = {
        {"cut in a block", good.substr(0, good.size() - 3), "more than the file holds"},
        {"cut in a block header", good.substr(0, 15), "ends early"},
        {"too many blocks", with(10, std::string("\xFF\x00", 2)), "blocks, more than"},
        {"tag not text", with(12, std::string("\x01\x02\x03\x04", 4)), "no readable tag"},
        {"length beyond the file", with(20, std::string("\xFF\xFF\xFF\x7F", 4)), "more than the file holds"},
        {"later container", with(8, std::string("\x02\x00", 2)), "Newer File Version"},
    };
    for (const Case& c : cases) {
        ByteReader in(c.bytes);
        try {
            ReadTaggedBlocks(in);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& e) {
            // Each refusal must name its cause, so the message is searched for a phrase rather
            // than only checked for being thrown.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Two blocks with the same tag are refused even though each one is valid on its own.
    TaggedBlock a = EncodeCatchRecord(SampleCatches());
    const std::string twice = Written({a, a});
    ByteReader in(twice);
    EXPECT_THROW(ReadTaggedBlocks(in), FormatError);
}

TEST(CatchBlock, BadFieldsAreRefusedWithTheirReason) {
    const TaggedBlock good = EncodeCatchRecord(SampleCatches());
    EXPECT_EQ(DecodeCatchRecord(good), SampleCatches());
    constexpr size_t kEvents = 76;  // first event, after the fixed part and the count
    // Copies the in-memory bytes of a value over n bytes of the block's payload, so each case
    // damages exactly one field of an otherwise valid record.
    auto with = [&](size_t at, const void* data, size_t n) {
        TaggedBlock b = good;
        b.bytes.replace(at, n, static_cast<const char*>(data), n);
        return b;
    };
    // Each value lies outside the range its field accepts: an unknown kind, an answer flag other
    // than 0 or 1, a status or side beyond their enumerations, and a negative grid position.
    const int32_t kind9 = 9, answered2 = 2, status3 = 3, side5 = 5, gridBad = -7;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float rate2 = 2.0f;
    const uint32_t count99 = 99;
    struct Case {
        const char* name;
        TaggedBlock block;
        const char* expected;
    };
    // The other offsets are inside the fixed part: status at 0, side at 4, a rate at 44 and the
    // event count at 72; a count of 99 claims more events than the bytes hold.
    const std::vector<Case> cases = {
        {"kind", with(kEvents, &kind9, 4), "unknown kind"},
        {"answer flag", with(kEvents + 32, &answered2, 4), "answer flag"},
        {"onset", with(kEvents + 4, &nan, 8), "not a number"},
        {"status", with(0, &status3, 4), "status"},
        {"side", with(4, &side5, 4), "side"},
        {"rate", with(44, &rate2, 4), "rate outside"},
        {"count", with(72, &count99, 4), "events in"},
        {"grid position", with(kEvents + 44, &gridBad, 4), "grid position"},
        {"cut", TaggedBlock{good.tag, good.version, good.bytes.substr(0, 30)}, "ends early"},
    };
    for (const Case& c : cases) {
        try {
            DecodeCatchRecord(c.block);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
            // rfind with position 0 only matches at the start, so this checks that every decoding
            // error opens with the common prefix and then names its own reason.
            EXPECT_EQ(std::string(e.what()).rfind("Unexpected file format.", 0), 0u) << c.name;
        }
    }
}

}  // namespace
}  // namespace bv
