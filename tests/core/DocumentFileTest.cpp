// The .vft file: layout at its offsets, the three versions' load rules, every refusal, and a
// property test that random parameter sets and raw records survive a write and a read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "document/ByteArchive.h"
#include "document/Cipher.h"
#include "document/DocumentFile.h"
#include "document/ParamBlock.h"
#include "document/TaggedBlocks.h"
#include "params/ParamKeys.h"

namespace bv {
namespace {

// Copies four bytes starting at offset into an int32_t, so the read needs no alignment; offset
// plus four must lie within bytes, and the value is taken in host byte order.
int32_t I32At(const std::string& bytes, size_t offset) {
    int32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
// Same as I32At but over eight bytes, used for the 64-bit length field at the head of the file and
// for 64-bit values inside the blocks.
int64_t I64At(const std::string& bytes, size_t offset) {
    int64_t v;
    std::memcpy(&v, bytes.data() + offset, 8);
    return v;
}
float F32At(const std::string& bytes, size_t offset) {
    float v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}
double F64At(const std::string& bytes, size_t offset) {
    double v;
    std::memcpy(&v, bytes.data() + offset, 8);
    return v;
}

// Fills every byte of the block with i*7+3 kept to 8 bits (byte 40 gets 283 mod 256 = 27), so the
// bytes after the text are not zero, then copies the text over the start. The text must be shorter
// than the block, since its terminator goes at text.size().
PasswordBlock Password(const std::string& text) {
    PasswordBlock b{};
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
    std::memcpy(b.data(), text.data(), text.size());
    // Only this one zero ends the text; everything after it stays the pattern.
    b[text.size()] = 0;
    return b;
}

// A small but complete record: 3 slots, 6 response slots, one prompt flash.
CRawdata SmallRecord() {
    // The counts agree with one another and with the vectors below: nslots 3 matches the three
    // grid, prompt and flash entries, and nrespslots 6 matches the six responses. The refusal
    // tests depend on that agreement.
    CRawdata r;
    r.qpcstart = 123456789012345LL;
    r.qpcfreq = 1000000000;
    r.dqpcstart = 123456789012345.0;
    r.dqpcfreq = 1e9;
    r.ncols = 2;
    r.nrows = 1;
    r.nslots = 3;
    r.nrespslots = 6;
    r.nflashes = 3;
    r.nresps = 2;
    r.nrtsum = 1;
    r.nscans = 1;
    r.gridslot = {0, 2, -1};
    r.ilastflash = -2;
    r.gridrep = {0, 1, 0};
    r.imaxrep = 1;
    r.promptslot = {-1, 1, -1};
    r.promptrep = {0, 0, 0};
    r.dtgate = 0.95;
    r.fsepsec = 2.0f;
    for (int i = 0; i < 3; ++i) {
        FlashRecord f;
        f.dtflash = 1.25 * (i + 1);
        f.ix = 100 + i;
        f.iy = -200 - i;
        f.icx = 110 + i;
        f.icy = 210 + i;
        f.fbright = 0.3f + i;
        f.fsize = 0.01f * (i + 1);
        f.ihit = i % 2;
        f.drt = i % 2 ? 0.4123 : 0.0;
        f.fdurms = i == 1 ? -50.0f : 50.0f;
        r.flashes.push_back(f);
    }
    // All six response slots are stored, used or not, so the vector must hold exactly nrespslots
    // entries; only the first two, one per counted response, get values.
    r.responses.assign(6, ResponseRecord{});
    r.responses[0] = {1.66, 0.41, 0};
    r.responses[1] = {4.1, 0.35, 1};
    r.rcscreen = {0, 0, 1920, 1080};
    r.dsumrt = 0.41;
    r.davgrt = 0.41;
    // The counts sit at their limits: hits 1 plus outside 1 equals the 2 responses; 3 flashes plus
    // 1 repeat give 4 presentations; 2 responses plus 1 miss is 3, within 4; and 1 repeat is
    // within 3 flashes times imaxrep 1.
    r.noutside = 1;
    r.nhits = 1;
    r.nearly = 2;
    r.nmissed = 1;
    r.bpending = 1;
    r.bunanswered = 1;
    r.nrepeats = 1;
    r.dreactime = 0.14;
    r.windisc = 3.0;
    r.dwindow = 1.23;
    r.imaxdly = 9999;
    r.drtref = 0.52;
    r.dpromptrt = 0.38;
    r.dcentredly = 0.2;
    r.irampms = 1200;
    r.irampstep = 50;
    r.frampgrow = 1.1f;
    r.frampbright = 0.033f;
    r.fnormused = 0.004f;
    r.ffixhor = 87.5f;
    r.ffixver = 91.25f;
    // Stored at the end of the raw block as a marker followed by a 64-bit value; see
    // RawBlockRecordSizes.
    r.tmeasured = 1700000000;
    return r;
}

std::string Encode(const CParam& p, const CRawdata& r, bool encrypted = false, const std::string& pw = "secret",
                   uint32_t tweak = 0x01020304) {
    // The tweak goes into the header unchanged (offset 20 in the layout test), and no tail array
    // is passed.
    return EncodeDocumentFile(Password(pw), p, r, encrypted, tweak, nullptr);
}

ReadOutcome Decode(const std::string& bytes, std::vector<std::string> passwords = {}) {
    // The decoder calls the callback with attempt 0, 1, 2 and so on. The list is handed out in
    // order, and std::nullopt once it runs out, which the decoder reports as an abort. The list is
    // captured by value, so the lambda does not depend on the argument's lifetime.
    return DecodeDocumentFile(bytes, CParam{}, [passwords](int attempt) -> std::optional<std::string> {
        if (attempt < static_cast<int>(passwords.size())) return passwords[static_cast<size_t>(attempt)];
        return std::nullopt;
    });
}

// Recomputes length and checksum after a test has edited a payload.
std::string Reseal(std::string payload, int32_t version, int32_t encryption = 0, uint32_t tweak = 0) {
    // Builds the 24-byte header in the order the layout test checks: length at 0, version at 8,
    // encryption flag at 12, checksum at 16, tweak at 20. Tests can then edit a payload, or set a
    // version or flag, and still get past the size and checksum checks.
    ByteWriter h;
    h.I64(static_cast<int64_t>(payload.size()));
    h.I32(version);
    h.I32(encryption);
    h.U32(PayloadChecksum(payload));
    h.U32(tweak);
    return h.Data() + payload;
}

TEST(DocumentFileLayout, HeaderAndParameterBlockOffsets) {
    CParam p;
    p.imeasurs = 17;
    p.imeassav = 9;
    p.nflashy = 7;
    p.ncrcol = 23;
    p.fdynjump = 0.5f;
    p.icolset = 2;
    p.irespjmode = 0;
    p.infovers = 104;
    p.ipaddr = "10.1.2.3";
    p.usernow = "M\xC3\xBCller";  // "Müller"
    p.idnumbr = 20141005123456LL;
    p.blnkvers = "Blinkvale II, Version 2.3.2";
    const std::string file = Encode(p, SmallRecord(), false, "x", 0xA1B2C3D4u);

    // The payload is padded to a multiple of 256 and the header adds 24, so any sound file's size
    // leaves remainder 24.
    ASSERT_EQ(file.size() % 256, 24u);
    // The length field counts the payload only, not the header.
    EXPECT_EQ(I64At(file, 0), static_cast<int64_t>(file.size() - 24));
    EXPECT_EQ(I32At(file, 8), 103);
    EXPECT_EQ(I32At(file, 12), 0);
    // The checksum covers everything after the header.
    EXPECT_EQ(static_cast<uint32_t>(I32At(file, 16)), PayloadChecksum(std::string_view(file).substr(24)));
    EXPECT_EQ(static_cast<uint32_t>(I32At(file, 20)), 0xA1B2C3D4u);

    // The offsets below count from the start of the parameter block; the 1744-byte comment check
    // and the raw block both follow from it.
    const size_t b = 24 + 256;  // the parameter block follows the password block
    EXPECT_EQ(I32At(file, b + 4), 17);
    EXPECT_EQ(I32At(file, b + 8), 9);
    EXPECT_EQ(I32At(file, b + 28), 7);
    // Fields the test never sets carry their CParam defaults, so these expectations fix both the
    // offset and the default.
    EXPECT_EQ(F32At(file, b + 64), 0.8f);
    EXPECT_EQ(static_cast<uint32_t>(I32At(file, b + 120)), 0xFF4040u);
    EXPECT_EQ(F64At(file, b + 136), 0.1);
    EXPECT_EQ(file[b + 172], 1);  // blegflg
    EXPECT_EQ(F64At(file, b + 204), 3500000.0);
    EXPECT_EQ(I32At(file, b + 212), 23);
    // This is the colour maximum; the load-rule test writes 40 here and gets the "40 vs. 50"
    // warning.
    EXPECT_EQ(I32At(file, b + 216), 50);
    EXPECT_EQ(I32At(file, b + 220), 10);
    EXPECT_EQ(I32At(file, b + 268), 0);  // ifoclinewidth
    // The expected value is 0.1f widened to double, which differs from 0.1 in its low bits, so the
    // field's value came from a float.
    EXPECT_EQ(F64At(file, b + 384), static_cast<double>(0.1f));
    EXPECT_EQ(F32At(file, b + 420), 0.5f);
    EXPECT_EQ(I32At(file, b + 424), 2);
    // Colour sets start at 428 as 32-bit entries; entry six is ucolflash3.
    EXPECT_EQ(static_cast<uint32_t>(I32At(file, b + 428 + 4 * 6)), 0x0000FFu);  // ucolflash3
    EXPECT_EQ(I32At(file, b + 484), 5);
    EXPECT_EQ(I32At(file, b + 528), 5);
    EXPECT_EQ(I32At(file, b + 552), 3);
    EXPECT_EQ(I32At(file, b + 568), 5);
    EXPECT_EQ(I32At(file, b + 612), 256);
    EXPECT_EQ(I32At(file, b + 872), 0);
    EXPECT_EQ(I32At(file, b + 876), 104);
    // Each string is read up to its first zero byte; the gaps between offsets (44 bytes for
    // ipaddr, 512 for usernow) are the fixed sizes of their fields.
    EXPECT_EQ(std::string(file.data() + b + 880), "10.1.2.3");
    // The UTF-8 pair for ü is written as the single byte 0xFC, so the field on disk is narrower
    // than the string in memory.
    EXPECT_EQ(std::string(file.data() + b + 924), "M\xFCller");  // Windows-1252 on disk
    EXPECT_EQ(I64At(file, b + 1436), 20141005123456LL);
    EXPECT_EQ(std::string(file.data() + b + 1444), "Blinkvale II, Version 2.3.2");
    // An empty comment in the wide archive form.
    EXPECT_EQ(file.substr(b + 1740, 4), std::string("\xFF\xFE\xFF\x00", 4));
    // The raw-record block starts right after it.
    EXPECT_EQ(I64At(file, b + 1744), 123456789012345LL);
}

TEST(DocumentFileLayout, RawBlockRecordSizes) {
    ByteWriter w;
    const CRawdata r = SmallRecord();
    // Store writes only the raw record, without header, password block or parameter block, so the
    // size can be checked on its own.
    r.Store(w);
    // Fixed items plus 3 slots (4 + 2 + 2 + 2 + 56 bytes) and 6 responses of 20 bytes.
    const size_t fixed = 32 + 20 + 4 + 4 + 8 + 4 + 12 + 16 + 16 + 28 + 28 + 44 + 8 + kRawReservedBytes + 12;
    // The fixed part adds up to 236 bytes plus kRawReservedBytes. Each slot costs 66 bytes: the
    // grid slot, three 16-bit values and a 56-byte flash (8 + 6*4 + 4 + 4 + 4 + 8 + 4). Each
    // response costs 20 (8 + 8 + 4), so this record is 554 bytes plus the reserved bytes.
    EXPECT_EQ(w.Size(), fixed + 3 * (4 + 2 + 2 + 2 + 56) + 6 * 20);
    // The time at the end in the 64-bit encoding.
    EXPECT_EQ(static_cast<uint32_t>(I32At(w.Data(), w.Size() - 12)), kTimeMarker);
    EXPECT_EQ(I64At(w.Data(), w.Size() - 8), 1700000000);
}

TEST(DocumentFileRoundTrip, PlainAndEncipheredReadBackEqual) {
    CParam p;
    // The € sign needs a UTF-16 comment on disk, so this round trip covers the wide comment form
    // as well as the empty one.
    p.comment = "Links: Glaukom? \xE2\x82\xAC 12";  // non-ASCII in UTF-16 on disk
    const CRawdata r = SmallRecord();
    // The same content goes through both paths; header.encryption tells them apart after the read.
    for (const bool encrypted : {false, true}) {
        // 0xF6 is a single byte, not UTF-8, so the password is carried byte for byte, not as text.
        const std::string file = Encode(p, r, encrypted, "passw\xF6rt-long-enough");
        const ReadOutcome out = Decode(file, {"passw\xF6rt-long-enough"});
        ASSERT_TRUE(out.status.ok) << out.status.message;
        EXPECT_EQ(out.content.header.encryption, encrypted ? 1 : 0);
        EXPECT_TRUE(out.content.param == p);
        EXPECT_TRUE(out.content.raw.SameStoredFields(r));
        if (encrypted) {
            // For an enciphered file the stored password comes back in the content, and
            // acceptedPassword records which attempt opened it.
            EXPECT_EQ(PasswordText(out.content.password), "passw\xF6rt-long-enough");
            EXPECT_EQ(out.acceptedPassword, "passw\xF6rt-long-enough");
        }
    }
}

TEST(DocumentFileRoundTrip, EncipheredPayloadHidesTheData) {
    CParam p;
    p.usernow = "VisibleUserName";
    const std::string plain = Encode(p, SmallRecord(), false);
    const std::string enciphered = Encode(p, SmallRecord(), true);
    // The plain file shows the user name in clear; the enciphered one shows neither the name nor
    // the password text.
    EXPECT_NE(plain.find("VisibleUserName"), std::string::npos);
    EXPECT_EQ(enciphered.find("VisibleUserName"), std::string::npos);
    EXPECT_EQ(enciphered.find("secret"), std::string::npos);
}

TEST(DocumentFileRoundTrip, PasswordAttemptsUntilRightOrAbort) {
    const std::string file = Encode(CParam{}, SmallRecord(), true, "right");
    // The first two attempts are rejected, and the third, "right", opens the file.
    const ReadOutcome second = Decode(file, {"wrong", "also wrong", "right"});
    EXPECT_TRUE(second.status.ok);
    // After "wrong", the callback returns nullopt on attempt 1. That ends the read as aborted with
    // an empty message, unlike the refusals, which all carry text.
    const ReadOutcome aborted = Decode(file, {"wrong"});
    EXPECT_FALSE(aborted.status.ok);
    EXPECT_TRUE(aborted.aborted);
    EXPECT_EQ(aborted.status.message, "");
}

TEST(DocumentFileRoundTrip, EncryptionFlagOtherThanOneMeansPlain) {
    const std::string file = Encode(CParam{}, SmallRecord());
    // Only flag 1 deciphers: 0, 2 and 100 read as plain, while 101 and -1 are refused as newer in
    // the refusal test. The flag read is kept in the header as found.
    for (const int32_t flag : {0, 2, 100}) {
        // file.substr(24) drops the old header; Reseal writes a new one with the edited flag and a
        // fresh checksum.
        std::string edited = Reseal(file.substr(24), 103, flag);
        const ReadOutcome out = Decode(edited);
        ASSERT_TRUE(out.status.ok) << flag;
        EXPECT_EQ(out.content.header.encryption, flag);
        EXPECT_TRUE(out.content.raw.SameStoredFields(SmallRecord()));
    }
}

TEST(DocumentFileRefusal, EachBrokenFileGetsItsMessage) {
    const std::string good = Encode(CParam{}, SmallRecord());
    // The payload without its header, reused by Reseal to build files with other versions and
    // flags.
    const std::string payload = good.substr(24);
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::string flipped = good;
    // File offset 300 is payload offset 276, inside the parameter block. The size stays correct,
    // and the sum changes by 16, so only the checksum can catch it.
    flipped[300] = static_cast<char>(flipped[300] ^ 0x10);
    // Each case breaks a single check, and the expected message shows which check comes first:
    // size before checksum, checksum before version, and a truncated payload only during parsing.
    const std::vector<Case> cases = {
        {"one byte more", good + "x", kMsgFileSize},
        {"one byte less", good.substr(0, good.size() - 1), kMsgFileSize},
        {"flipped payload byte", flipped, kMsgChecksum},
        {"version 104", Reseal(payload, 104), kMsgNewerVersion},
        {"version 100", Reseal(payload, 100), kMsgNewerVersion},
        {"encryption flag 101", Reseal(payload, 103, 101), kMsgNewerVersion},
        {"encryption flag -1", Reseal(payload, 103, -1), kMsgNewerVersion},
        {"short header", good.substr(0, 10), kMsgUnexpectedFormat},
        {"empty file", std::string(), kMsgUnexpectedFormat},
        {"payload cut inside the parameter block", Reseal(payload.substr(0, 512), 103), kMsgUnexpectedFormat},
        {"payload cut inside the raw block", Reseal(payload.substr(0, 256 + 1744 + 100), 103),
         kMsgUnexpectedFormat},
    };
    // The password is offered in case a file is read as enciphered; all cases here are plain
    // files.
    for (const Case& c : cases) {
        const ReadOutcome out = Decode(c.bytes, {"secret"});
        // rfind with position 0 finds a match only at the start, so each message must begin with
        // its standard text; any further lines are allowed.
        EXPECT_FALSE(out.status.ok) << c.what;
        // A cut record may add what it found missing after the standard text.
        EXPECT_EQ(out.status.message.rfind(c.message, 0), 0u) << c.what << ": " << out.status.message;
    }
}

// The checksum is a sum of bytes kept to 32 bits.
TEST(DocumentFileRefusal, ChecksumComparesModulo2To32) {
    // 17 MiB of 0xFF sum to more than 2^32.
    const std::string payload(17u * 1024 * 1024, '\xFF');
    const uint64_t sum = 255ull * payload.size();
    ASSERT_GT(sum, 0xFFFFFFFFull);
    EXPECT_EQ(PayloadChecksum(payload), static_cast<uint32_t>(sum));
    // The file passes the checksum and fails only later, on its content.
    const ReadOutcome out = Decode(Reseal(payload, 103));
    EXPECT_EQ(out.status.message.rfind(kMsgUnexpectedFormat, 0), 0u);
}

TEST(DocumentFileRefusal, AbsurdCountsAreRefusedBeforeAllocation) {
    const std::string good = Encode(CParam{}, SmallRecord());
    std::string payload = good.substr(24);
    // In payload terms, the raw block begins after the 256-byte password block and the 1744-byte
    // parameter block; its slot count is at 32, after four 8-byte values, and the response slot
    // count follows at 36.
    const size_t raw = 256 + 1744;
    // INT32_MAX and -1 cannot be sizes, and 2^24 slots at 66 bytes each would need over a
    // gigabyte, far more than the payload holds. Each must be refused as unexpected format, not by
    // trying to allocate.
    for (const int32_t n : {INT32_MAX, -1, 1 << 24}) {
        std::string edited = payload;
        std::memcpy(edited.data() + raw + 32, &n, 4);  // N
        const ReadOutcome out = Decode(Reseal(edited, 103));
        EXPECT_FALSE(out.status.ok) << n;
        EXPECT_EQ(out.status.message.rfind(kMsgUnexpectedFormat, 0), 0u) << out.status.message;
    }
    std::string edited = payload;
    const int32_t m = INT32_MAX;
    std::memcpy(edited.data() + raw + 36, &m, 4);  // M
    EXPECT_FALSE(Decode(Reseal(edited, 103)).status.ok);
    // An archive string claiming 2^32-1 characters.
    std::string comment = payload;
    // Four bytes are replaced by eleven, so the payload grows by seven. Reseal writes the new
    // length, so only the string's huge claimed length can cause the refusal.
    const std::string huge("\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 11);
    comment.replace(256 + 1740, 4, huge);
    EXPECT_FALSE(Decode(Reseal(comment, 103)).status.ok);
}

// Counts that do not fit the record's slots, its flashes or each other: the file is damaged,
// and the line after the standard text names the counts.
TEST(DocumentFileRefusal, CountsThatDoNotFitAreNamed) {
    // Each case edits one count of a sound record; the writer stores the counts as given, so only
    // the reader refuses them.
    struct Case {
        const char* what;
        std::function<void(CRawdata&)> edit;
        const char* named;
    };
    // The named texts come from the record's other counts: 2 responses, 3 flash slots, 6 response
    // slots, imaxrep 1, and 3 flashes plus 1 repeat giving the 4 presentations.
    const std::vector<Case> cases = {
        {"hits beyond any response", [](CRawdata& r) { r.nhits = 1071371454; },
         "1071371454 valid hits (nhits) and 1 responses outside the window (noutside), more than its 2 responses"},
        {"negative misses", [](CRawdata& r) { r.nmissed = -1752346657; },
         "-1752346657 missed flashes (nmissed): a count cannot be negative"},
        {"negative early presses", [](CRawdata& r) { r.nearly = -3; }, "-3 too early responses (nearly)"},
        {"more flashes than slots", [](CRawdata& r) { r.nflashes = 4; }, "4 flashes shown (nflashes) in 3 flash slots"},
        {"more responses than slots", [](CRawdata& r) { r.nresps = 7; }, "7 responses (nresps) in 6 response slots"},
        {"more repeats than the limit allows", [](CRawdata& r) { r.nrepeats = 4; },
         "4 repeats (nrepeats), more than 3 flashes shown (nflashes) repeated at most 1 times"},
        {"answered and missed beyond the presentations", [](CRawdata& r) { r.nmissed = 3; },
         "2 responses (nresps) and 3 missed flashes (nmissed), more than the 4 presentations"},
    };
    for (const Case& c : cases) {
        CRawdata r = SmallRecord();
        c.edit(r);
        const ReadOutcome out = Decode(Encode(CParam{}, r));
        EXPECT_FALSE(out.status.ok) << c.what;
        // The message has two parts: the standard text, then a line starting "The measurement
        // record counts" that names the counts at fault.
        EXPECT_EQ(out.status.message.rfind(std::string(kMsgUnexpectedFormat) + "\nThe measurement record counts ", 0), 0u)
            << c.what << ": " << out.status.message;
        EXPECT_NE(out.status.message.find(c.named), std::string::npos) << c.what << ": " << out.status.message;
    }
    // At the limits the record is sound.
    CRawdata full = SmallRecord();
    // At the limits: hits 2 plus outside 1 equals the 3 responses, 3 responses plus 1 miss equals
    // the 4 presentations, and 3 responses fit the 6 slots. Every bound is reached and none is
    // exceeded.
    full.nresps = 3;
    full.nhits = 2;
    full.nmissed = 1;
    full.nrepeats = 1;
    EXPECT_TRUE(Decode(Encode(CParam{}, full)).status.ok);
}

// A version-103 file whose header claims 101 is read in the older, shorter layouts: what lands
// in the counts is no count of this record.
TEST(DocumentFileRefusal, AVersion103FileReadAs101IsDamaged) {
    // The tail written after the record is filled with non-zero bytes. When a 101 reader lands in
    // the wrong place, it then picks up non-zero garbage as counts, not zeros that might still
    // look sound.
    std::array<uint8_t, 255> tail{};
    for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string good = EncodeDocumentFile(Password("x"), CParam{}, SmallRecord(), false, 7, &tail);
    // The 101 layout lacks the newer fields, so it reads the same bytes at shifted offsets, and
    // the count checks must catch it.
    const ReadOutcome out = Decode(Reseal(good.substr(24), 101));
    EXPECT_FALSE(out.status.ok);
    EXPECT_EQ(out.status.message.rfind(kMsgUnexpectedFormat, 0), 0u) << out.status.message;
}

TEST(DocumentFileLoadRules, ColourMaximumWarningAndClamps) {
    CParam p;
    p.icolset = 9;
    p.idynmode = 0;
    p.irespjmode = 0;
    CRawdata r = SmallRecord();
    r.ffixhor = 0.0f;
    r.ffixver = 250.0f;
    // The record's clamp values and icolset 9 are written as given; the reader applies the load
    // rules.
    std::string payload = Encode(p, r).substr(24);
    const int32_t forty = 40;
    // The colour maximum at payload offset 256+216 is changed to 40. The load still succeeds with
    // a warning, and the current values are taken.
    std::memcpy(payload.data() + 256 + 216, &forty, 4);
    const ReadOutcome out = Decode(Reseal(payload, 103));
    ASSERT_TRUE(out.status.ok);
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0].title, "Warning");
    EXPECT_EQ(out.warnings[0].message,
              "Max Colors differ: 40 vs. 50 (saved) or\nMax Pens differ: 10 vs 10 (save)\nTaking new values!");
    // icolset 9 is clamped to 4, ffixhor 0 is raised to 0.001, and ffixver 250 is lowered to 100.
    EXPECT_EQ(out.content.param.icolset, 4);
    EXPECT_EQ(out.content.param.irespjmode, 1);  // static mode: the prompt-time map is the only one
    EXPECT_EQ(out.content.raw.ffixhor, 0.001f);
    EXPECT_EQ(out.content.raw.ffixver, 100.0f);
}

TEST(DocumentFileLoadRules, IrespjmodeOtherThanOneBecomesZeroInDynamicMode) {
    CParam p;
    p.idynmode = 1;
    p.irespjmode = 7;
    // In dynamic mode, any irespjmode other than 1 is read as 0, so 7 becomes 0.
    const ReadOutcome out = Decode(Encode(p, SmallRecord()));
    ASSERT_TRUE(out.status.ok);
    EXPECT_EQ(out.content.param.irespjmode, 0);
    // Dynamic mode allocates the evaluation arrays, all zero.
    EXPECT_EQ(out.content.raw.fsensit, std::vector<float>(3, 0.0f));
    EXPECT_EQ(out.content.raw.fpromptrt, std::vector<float>(3, 0.0f));
}

TEST(DocumentFileLoadRules, NarrowCommentAndBareTime) {
    std::string payload = Encode(CParam{}, SmallRecord()).substr(24);
    // Replace the empty wide comment by the narrow form "Gr\xFC\xDF" (Windows-1252 "Grüß").
    payload.replace(256 + 1740, 4, std::string("\x04Gr\xFC\xDF", 5));
    // Replace the 12-byte time by a bare 32-bit one (the padding absorbs the shorter block).
    const size_t timeAt = payload.rfind(std::string("\x0A\x00\x00\x80", 4));
    ASSERT_NE(timeAt, std::string::npos);
    const int32_t t = 1700000000;
    // The 32-bit time overwrites the marker. The reader then reads a bare time, and the eight
    // bytes left over are passed over as padding.
    std::memcpy(payload.data() + timeAt, &t, 4);
    const ReadOutcome out = Decode(Reseal(payload, 103));
    ASSERT_TRUE(out.status.ok) << out.status.message;
    // The narrow comment is read as Windows-1252 and converted to UTF-8: 0xFC becomes ü and 0xDF
    // becomes ß.
    EXPECT_EQ(out.content.param.comment, "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(out.content.raw.tmeasured, 1700000000);
}

// Builds an older file by removing what the older layouts do not have.
std::string OlderPayload(const CParam& p, const CRawdata& r, int version) {
    // The parameter block is first written in the current layout and then shortened, so the fields
    // that remain keep their values.
    ByteWriter params;
    WriteParamBlock(params, p, nullptr);
    std::string block = params.Data();
    if (version < 103) {
        // The later offset is erased first, so 268 still refers to its place in the full layout.
        block.erase(424, 60);  // icolset, colour sets, reserved 64-bit value
        block.erase(268, 4);   // ifoclinewidth
    }
    if (version < 102) {
        // These offsets refer to the block already shortened above: 396 here is 400 in the full
        // layout, because the four bytes at 268 are gone. 72 and 40 lie before 268 and are
        // unaffected.
        block.erase(396, 28);  // the seven dynamic-mode values
        block.erase(72, 4);    // idynmode
        block.erase(40, 4);    // njump
    }
    // The raw record is written by hand in the order the older layouts read it. Grid slots and
    // repeats come before imaxrep, and from 102 on, prompt slots and repeats are added.
    ByteWriter raw;
    raw.I64(r.qpcstart);
    raw.I64(r.qpcfreq);
    raw.F64(r.dqpcstart);
    raw.F64(r.dqpcfreq);
    raw.I32(r.nslots);
    raw.I32(r.nrespslots);
    raw.I32(r.nflashes);
    raw.I32(r.nresps);
    raw.I32(r.nscans);
    for (int32_t v : r.gridslot) raw.I32(v);
    raw.I32(r.ilastflash);
    for (int16_t v : r.gridrep) raw.I16(v);
    raw.I32(r.imaxrep);
    raw.F64(r.dtgate);
    raw.F32(r.fsepsec);
    if (version >= 102) {
        raw.I32(r.ncols);
        raw.I32(r.nrows);
        raw.I32(r.nrtsum);
        for (int16_t v : r.promptslot) raw.I16(v);
        for (int16_t v : r.promptrep) raw.I16(v);
    }
    for (const FlashRecord& f : r.flashes) {
        raw.F64(f.dtflash);
        // Each flash holds six 32-bit values; the two after the four coordinates are written as
        // zero.
        for (int32_t v : {f.ix, f.iy, f.icx, f.icy, 0, 0}) raw.I32(v);
        raw.F32(f.fbright);
        raw.F32(f.fsize);
        raw.I32(f.ihit);
        raw.F64(f.drt);
        if (version >= 102) raw.F32(f.fdurms);
    }
    for (const ResponseRecord& x : r.responses) {
        raw.F64(x.dtresp);
        raw.F64(x.drtresp);
        raw.I32(x.islot);
    }
    for (int32_t v : {r.rcscreen.left, r.rcscreen.top, r.rcscreen.right, r.rcscreen.bottom}) raw.I32(v);
    raw.F64(r.dsumrt);
    raw.F64(r.davgrt);
    for (int32_t v : {r.noutside, r.nhits, r.nearly, r.nmissed, r.bpending, r.bunanswered, r.nrepeats}) raw.I32(v);
    raw.F64(r.dreactime);
    raw.F64(r.windisc);
    raw.F64(r.dwindow);
    raw.I32(r.imaxdly);
    if (version >= 102) {
        raw.F64(r.drtref);
        raw.F64(r.dpromptrt);
        raw.F64(r.dcentredly);
        raw.I32(r.irampms);
        raw.I32(r.irampstep);
        raw.F32(r.frampgrow);
        raw.F32(r.frampbright);
        raw.F32(r.fnormused);
    }
    raw.F32(r.ffixhor);
    raw.F32(r.ffixver);
    // The reserved bytes are filled with a non-zero value, so a reader that works only on zero
    // padding would misread the time that follows.
    raw.Data().append(kRawReservedBytes, '\x5A');
    raw.U32(kTimeMarker);
    raw.I64(r.tmeasured);
    // The payload is a zeroed password block, the parameter block and the raw record, padded with
    // zeros to a multiple of 256 (2100 bytes would become 2304).
    std::string payload = std::string(256, '\0') + block + raw.Data();
    payload.resize((payload.size() + 255) / 256 * 256, '\0');
    return payload;
}

TEST(DocumentFileVersions, Version102TakesTheColourDefaults) {
    CParam p;
    p.ifoclinewidth = 7;
    p.icolset = 3;
    p.ucolflash1 = 0x123456;
    p.njump = 11;
    p.fdynbrmin = 0.7f;
    const CRawdata r = SmallRecord();
    // p holds non-default values in exactly the fields a 102 file lacks, so the defaults below
    // must come from the reader and not from p.
    const ReadOutcome out = Decode(Reseal(OlderPayload(p, r, 102), 102));
    ASSERT_TRUE(out.status.ok) << out.status.message;
    const CParam& q = out.content.param;
    EXPECT_EQ(q.ifoclinewidth, 1);
    EXPECT_EQ(q.icolset, 0);
    // A 102 file has no colour sets, so every colour takes the reader's 102 defaults: ucolflash3
    // comes out 0xFFFFFF, not its factory value, and ucolbackg2 comes out 0xFF0000.
    EXPECT_EQ(q.ucolflash1, 0xFFFFFFu);
    EXPECT_EQ(q.ucolflash3, 0xFFFFFFu);  // not the factory red
    EXPECT_EQ(q.ucolbackg3, 0x000000u);
    EXPECT_EQ(q.iflashwidth3, 1);
    EXPECT_EQ(q.ucolbackg2, 0xFF0000u);
    // njump and fdynbrmin exist in the 102 layout, so they come back as written.
    EXPECT_EQ(q.njump, 11);
    EXPECT_EQ(q.fdynbrmin, 0.7f);
    EXPECT_TRUE(out.content.raw.SameStoredFields(r));

    // Written again it is version 103, and its parameter block 64 bytes longer.
    const std::string again = EncodeDocumentFile(out.content.password, q, out.content.raw, false, 1, nullptr);
    // Saving always writes version 103, whatever version was read.
    EXPECT_EQ(I32At(again, 8), 103);
    ByteWriter older;
    WriteParamBlock(older, q, nullptr);
    // Without the four comment bytes, the parameter block is 1740 bytes. 102's is 1680, 64 bytes
    // shorter.
    EXPECT_EQ(older.Size() - 4, 1740u);
}

TEST(DocumentFileVersions, Version101TakesTheDynamicAndRecordDefaults) {
    CParam p;
    p.njump = 11;
    p.idynmode = 1;
    p.fdynbrmin = 0.7f;
    p.fdynjump = 0.9f;
    const CRawdata r = SmallRecord();
    const ReadOutcome out = Decode(Reseal(OlderPayload(p, r, 101), 101));
    ASSERT_TRUE(out.status.ok) << out.status.message;
    const CParam& q = out.content.param;
    // Without the dynamic-mode fields, njump, idynmode and the dynamic values take the reader's
    // defaults. Static mode then forces irespjmode to 1.
    EXPECT_EQ(q.njump, 0);
    EXPECT_EQ(q.idynmode, 0);
    EXPECT_EQ(q.fdynbrmin, 0.3f);
    EXPECT_EQ(q.fdynjump, 0.25f);
    EXPECT_EQ(q.lfldytime, 1200);
    EXPECT_EQ(q.irespjmode, 1);
    const CRawdata& x = out.content.raw;
    EXPECT_EQ(x.ncols, 0);
    EXPECT_EQ(x.nrows, 0);
    // A 101 record has no prompt data: promptslot is filled as 0, 1, 2 over the three slots, with
    // zero repeats, and nrtsum is 3.
    EXPECT_EQ(x.nrtsum, 3);
    EXPECT_EQ(x.promptslot, (std::vector<int16_t>{0, 1, 2}));
    EXPECT_EQ(x.promptrep, (std::vector<int16_t>{0, 0, 0}));
    for (const FlashRecord& f : x.flashes) EXPECT_EQ(f.fdurms, 0.0f);
    // The missing reference time is taken from davgrt, so an old record keeps a usable reference.
    EXPECT_EQ(x.drtref, r.davgrt);
    EXPECT_EQ(x.dpromptrt, 0.0);
    EXPECT_EQ(x.irampms, 0);
    EXPECT_EQ(x.fnormused, 0.0f);
    // Fields present in both layouts keep their values across the shift.
    EXPECT_EQ(x.flashes[2].drt, r.flashes[2].drt);
    EXPECT_EQ(x.responses, r.responses);
    EXPECT_EQ(x.tmeasured, r.tmeasured);
}

TEST(DocumentFileVersions, EmptyRecordHoldsNoEntries) {
    CRawdata r;
    // With zero slots and zero response slots, no entries are written or read, and the vectors
    // stay empty.
    r.nslots = 0;
    r.nrespslots = 0;
    const ReadOutcome out = Decode(Encode(CParam{}, r));
    ASSERT_TRUE(out.status.ok);
    EXPECT_TRUE(out.content.raw.flashes.empty());
    EXPECT_TRUE(out.content.raw.gridslot.empty());
}

// Random parameter sets and records, written and read back, equal field by field.
TEST(DocumentFileProperty, RandomContentRoundTrips) {
    // A fixed seed makes every round the same on every run, so a failing round number can be run
    // again.
    std::mt19937 gen(20261212);
    auto i32 = [&] { return static_cast<int32_t>(gen()); };
    auto f32 = [&] { return std::uniform_real_distribution<float>(-1e6f, 1e6f)(gen); };
    auto f64 = [&] { return std::uniform_real_distribution<double>(-1e9, 1e9)(gen); };
    auto text = [&](size_t maxLen) {
        // The alphabet's first 14 bytes are ASCII; é and € are only appended whole, never byte by
        // byte.
        const std::string alphabet = "abcXYZ 0123.-_\xC3\xA9\xE2\x82\xAC";  // includes é and €
        std::string s;
        const size_t n = gen() % (maxLen + 1);
        while (s.size() < n) {
            const size_t k = gen() % 18;
            // k from 0 to 13 takes an ASCII byte, 14 and 15 take é, and 16 and 17 take €. A string
            // can therefore exceed n by up to two bytes.
            if (k < 14) s += alphabet[k];
            else if (k < 16) s += "\xC3\xA9";
            else s += "\xE2\x82\xAC";
        }
        return s;
    };
    for (int round = 0; round < 40; ++round) {
        CParam p;
        for (const ParamGroup& group : SettingsGroups()) {
            if (!group.inDocument) continue;  // settings the parameter block does not carry
            for (const ParamKey& key : group.keys) {
                // key.field is a variant of pointers to members; visit draws a value suited to the
                // member's type.
                std::visit(
                    [&](auto field) {
                        using T = std::remove_reference_t<decltype(p.*field)>;
                        if constexpr (std::is_same_v<T, std::string>) {
                            // Half the capacity minus two, plus the overshoot of at most two
                            // bytes, stays below the capacity.
                            p.*field = text(static_cast<size_t>(key.capacity) / 2 - 2);
                        } else if constexpr (std::is_same_v<T, float>) {
                            p.*field = f32();
                        } else if constexpr (std::is_same_v<T, double>) {
                            p.*field = f64();
                        } else if constexpr (std::is_same_v<T, uint8_t>) {
                            // uint8_t fields are flags, so they get only 0 or 1.
                            p.*field = static_cast<uint8_t>(gen() % 2);
                        } else if constexpr (std::is_same_v<T, int64_t>) {
                            p.*field = static_cast<int64_t>(gen()) * 1000003;
                        } else {
                            p.*field = static_cast<T>(gen());
                        }
                    },
                    key.field);
            }
        }
        p.defdirectory.clear();  // a save always stores it empty
        // These come after the loop and replace its draws. icolset stays in 0..4, which the load
        // rule would clamp anyway. Dynamic mode with irespjmode 0 or 1 keeps both unchanged on
        // reading.
        p.icolset = static_cast<int32_t>(gen() % 5);
        p.idynmode = 1;
        p.irespjmode = static_cast<int32_t>(gen() % 2);
        p.nflashx = i32();
        p.iseptime = i32();
        p.crsused = f32();
        p.ipaddr = text(8);
        p.ipaddrlen = i32();
        p.usernow = text(60);
        p.comment = text(round * 10);
        for (auto& b : p.reservedBytes) b = static_cast<uint8_t>(gen());
        p.reserved64 = static_cast<int64_t>(gen()) << 20;

        CRawdata r;
        // n from 0 to 39 sets the slots. The response slots are twice as many, so nresps may
        // exceed the flash count when there are repeats.
        const int32_t n = static_cast<int32_t>(gen() % 40);
        r.nslots = n;
        r.nrespslots = 2 * n;
        r.qpcstart = static_cast<int64_t>(gen()) << 12;
        r.dqpcfreq = f64();
        // Counts that fit the record (a record whose counts do not is refused as damaged).
        r.nflashes = static_cast<int32_t>(gen() % static_cast<uint32_t>(n + 1));
        r.imaxrep = static_cast<int32_t>(gen() % 4);
        r.nrepeats = static_cast<int32_t>(gen() % static_cast<uint32_t>(r.nflashes * r.imaxrep + 1));
        r.nresps = static_cast<int32_t>(gen() % static_cast<uint32_t>(std::min(2 * n, r.nflashes + r.nrepeats) + 1));
        r.nhits = static_cast<int32_t>(gen() % static_cast<uint32_t>(r.nresps + 1));
        r.noutside = static_cast<int32_t>(gen() % static_cast<uint32_t>(r.nresps - r.nhits + 1));
        // Misses are bounded by the presentations left after the responses, so responses plus
        // misses never exceed flashes plus repeats.
        r.nmissed = static_cast<int32_t>(gen() % static_cast<uint32_t>(r.nflashes + r.nrepeats - r.nresps + 1));
        // Early presses are checked only for sign, so any value below 1000 fits.
        r.nearly = static_cast<int32_t>(gen() % 1000);
        r.ilastflash = i32();
        r.fsepsec = f32();
        for (int32_t k = 0; k < n; ++k) {
            r.gridslot.push_back(i32());
            r.gridrep.push_back(static_cast<int16_t>(gen()));
            r.promptslot.push_back(static_cast<int16_t>(gen()));
            r.promptrep.push_back(static_cast<int16_t>(gen()));
            FlashRecord f;
            f.dtflash = f64();
            f.ix = i32();
            f.icy = i32();
            f.fbright = f32();
            f.fsize = f32();
            f.ihit = i32();
            f.drt = f64();
            f.fdurms = f32();
            r.flashes.push_back(f);
        }
        for (int32_t k = 0; k < 2 * n; ++k) r.responses.push_back({f64(), f64(), i32()});
        r.rcscreen = {i32(), i32(), i32(), i32()};
        r.dwindow = f64();
        r.fnormused = f32();
        // Drawn inside 0.01 to 99, within the clamps of 0.001 and 100, so the reader leaves them
        // unchanged.
        r.ffixhor = std::uniform_real_distribution<float>(0.01f, 99.0f)(gen);
        r.ffixver = std::uniform_real_distribution<float>(0.01f, 99.0f)(gen);
        r.tmeasured = static_cast<int64_t>(gen()) * 3;

        // Odd rounds are enciphered; the password carries the non-UTF-8 byte 0xE9, and the tweak
        // is random.
        const bool encrypted = round % 2 == 1;
        const std::string pw = "pw" + std::to_string(round) + "\xE9";
        const std::string file = EncodeDocumentFile(Password(pw), p, r, encrypted, static_cast<uint32_t>(gen()), nullptr);
        const ReadOutcome out = Decode(file, {pw});
        ASSERT_TRUE(out.status.ok) << round << ": " << out.status.message;
        EXPECT_TRUE(out.content.param == p) << "round " << round;
        EXPECT_TRUE(out.content.raw.SameStoredFields(r)) << "round " << round;
    }
}

}  // namespace
}  // namespace bv

namespace bv {
namespace {

// The catch-trial block rides after the raw record: it reads back whole, plain and enciphered,
// and the bytes up to the end of the raw record are exactly those of the file without it, so a
// version-103 reader reads the same measurement from both.
TEST(DocumentFileRoundTrip, CatchBlockAfterTheRecordLeavesThe103PartAlone) {
    CParam p;
    p.comment = "rechts";
    CRawdata without = SmallRecord();
    CRawdata with = without;
    with.catches.present = true;
    with.catches.blindSpotRate = 0.11f;
    with.catches.blindSpot = {BlindSpotStatus::Found, -1, 400.5, 560.25, 5.0, 6.0, 1};
    with.catches.events = {{CatchKind::BlindSpot, 12.5, 400, 560, 0.01f, 1.0f, 50.0f, 1, 0.41, -1},
                           {CatchKind::StrayPress, 13.0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0, -1}};
    for (const bool encrypted : {false, true}) {
        // The same password and content, with and without the catch-trial block, so any byte
        // difference before the block would come from the block.
        const std::string a = Encode(p, without, encrypted, "pw");
        const std::string b = Encode(p, with, encrypted, "pw");
        const ReadOutcome outA = Decode(a, {"pw"});
        const ReadOutcome outB = Decode(b, {"pw"});
        ASSERT_TRUE(outA.status.ok) << outA.status.message;
        ASSERT_TRUE(outB.status.ok) << outB.status.message;
        EXPECT_FALSE(outA.content.raw.catches.present);
        EXPECT_TRUE(outB.content.raw.SameStoredFields(with));
        // The catch-trial data is compared whole, beyond what SameStoredFields checks.
        EXPECT_EQ(outB.content.raw.catches, with.catches);
        // The byte comparison is made only on plain files, where the payload is stored as written.
        if (!encrypted) {
            // Same bytes up to the end of the raw record; the block starts with its magic there.
            ByteWriter record;
            without.Store(record);
            // The block's eight-byte magic marks where the raw record ends; this is its file
            // offset, found by searching the whole file.
            const size_t rawEnd = b.find(std::string(reinterpret_cast<const char*>(kTaggedBlocksMagic.data()), 8));
            ASSERT_NE(rawEnd, std::string::npos);
            EXPECT_EQ(a.substr(kHeaderBytes, rawEnd - kHeaderBytes), b.substr(kHeaderBytes, rawEnd - kHeaderBytes));
            // The record written alone by Store sits directly before the magic, so the block is
            // appended and the record is not rewritten.
            EXPECT_EQ(a.substr(rawEnd - record.Size(), record.Size()), record.Data());
        }
    }
}

// The frame-timing block likewise: a 103 reader (the raw record alone) reads the same
// measurement with or without it, and it reads back whole.
TEST(DocumentFileRoundTrip, FrameBlockAfterTheRecordLeavesThe103PartAlone) {
    CRawdata without = SmallRecord();
    CRawdata with = without;
    with.frames.present = true;
    with.frames.system = DisplaySystem::X11Present;
    with.frames.periodNs = 16'683'350;
    // One more held flash than flashes shown; the block stores this as given, without checking it
    // against the record.
    with.frames.heldFlashes = with.nflashes + 1;
    with.frames.invalidFlashes = 1;
    // One frame entry per slot, three here; only the first is filled in.
    with.frames.entries.assign(static_cast<size_t>(with.nslots), FrameSlot{});
    with.frames.entries[0] = {FrameVerdict::Exact, 3, 3, 1'000'000, 51'050'050, 50.05005f};
    const std::string a = Encode(CParam{}, without, false, "pw");
    const std::string b = Encode(CParam{}, with, false, "pw");
    const ReadOutcome outB = Decode(b, {"pw"});
    ASSERT_TRUE(outB.status.ok) << outB.status.message;
    EXPECT_EQ(outB.content.raw.frames, with.frames);
    EXPECT_TRUE(outB.content.raw.SameStoredFields(with));
    // The 103 part: the same bytes, and a reader of the raw record alone gets the same record.
    const size_t rawEnd = b.find(std::string(reinterpret_cast<const char*>(kTaggedBlocksMagic.data()), 8));
    ASSERT_NE(rawEnd, std::string::npos);
    EXPECT_EQ(a.substr(kHeaderBytes, rawEnd - kHeaderBytes), b.substr(kHeaderBytes, rawEnd - kHeaderBytes));
    ByteWriter record;
    without.Store(record);
    const std::string stored = b.substr(rawEnd - record.Size(), record.Size());
    EXPECT_EQ(stored, a.substr(rawEnd - record.Size(), record.Size()));
    // The raw record alone, read as a 103 reader reads it, ends where the block begins.
    ByteReader reader103(stored);
    CRawdata read103;
    read103.Load(reader103, 103, false);
    EXPECT_EQ(reader103.Remaining(), 0u);
    EXPECT_FALSE(read103.frames.present);
    EXPECT_EQ(read103.flashes, outB.content.raw.flashes);
    EXPECT_EQ(read103.nflashes, with.nflashes);
}

// A damaged block is a damaged file: nothing of it is opened.
TEST(DocumentFileRefusal, DamagedCatchBlockRefusesTheFile) {
    CRawdata r = SmallRecord();
    r.catches.present = true;
    r.catches.events = {{CatchKind::Blank, 3.0, 0, 0, 0.0f, 0.0f, 50.0f, 0, 0.0, -1}};
    const std::string good = Encode(CParam{}, r);
    // The magic's file offset; subtracting kHeaderBytes turns it into a payload offset for the
    // edit.
    const size_t magic = good.find(std::string(reinterpret_cast<const char*>(kTaggedBlocksMagic.data()), 8));
    ASSERT_NE(magic, std::string::npos);
    std::string payload = good.substr(kHeaderBytes);
    // One byte is set, counted from the magic, where the existing comment places the event's kind.
    payload[magic - kHeaderBytes + 12 + 12 + 76] = 9;  // the event's kind
    // Reseal writes a fresh checksum, so the refusal comes from reading the block, not from the
    // checksum.
    const ReadOutcome out = Decode(Reseal(payload, 103));
    EXPECT_FALSE(out.status.ok);
    // The message names the damaged block, and no content is returned.
    EXPECT_NE(out.status.message.find("catch-trial block is damaged"), std::string::npos) << out.status.message;
}

}  // namespace
}  // namespace bv
