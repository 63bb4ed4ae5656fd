// The strong protection: what it seals opens only with its password, any change to the file is
// refused with the message that names both causes, and the layout is pinned by a vector that is
// also opened here with libsodium directly, from the documented offsets alone.

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <string>

#include "document/ByteArchive.h"
#include "document/DocumentFile.h"
#include "document/StrongSeal.h"

namespace bv {
namespace {

// The smallest limits the reader takes, so that the many opens below stay fast; the limits of
// new files are checked separately.
const SealSeam kFastSeam{std::array<uint8_t, kStrongSaltBytes>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                         std::array<uint8_t, kStrongNonceBytes>{}, KdfLimits{1, 8192}};

CRawdata Record() {
    CRawdata r;
    r.nslots = 2;
    r.nrespslots = 4;
    for (int i = 0; i < 2; ++i) {
        r.gridslot.push_back(i);
        r.gridrep.push_back(0);
        r.promptslot.push_back(-1);
        r.promptrep.push_back(0);
        r.flashes.push_back(FlashRecord{});
    }
    r.responses.assign(4, ResponseRecord{});
    return r;
}

CParam Param() {
    CParam p;
    p.comment = "OD, left eye covered";
    p.nflashy = 7;
    p.iencrypt = 1;
    return p;
}

std::string StrongFile(const std::string& password = "long horse battery") {
    return EncodeStrongDocumentFile(PasswordBlock{}, Param(), Record(), nullptr, password, &kFastSeam);
}

ReadOutcome Open(const std::string& file, const std::string& password) {
    return DecodeDocumentFile(file, CParam{}, [password](int attempt) -> std::optional<std::string> {
        if (attempt == 0) return password;
        return std::nullopt;
    });
}

TEST(StrongFile, OpensWithItsPasswordToTheSameContentAsTheCompatibleFile) {
    const std::string file = StrongFile();
    const ReadOutcome strong = Open(file, "long horse battery");
    ASSERT_TRUE(strong.status.ok) << strong.status.message;
    EXPECT_TRUE(strong.strong);
    EXPECT_EQ(strong.acceptedPassword, "long horse battery");
    const ReadOutcome plain = DecodeDocumentFile(EncodeDocumentFile(PasswordBlock{}, Param(), Record(), false, 7, nullptr),
                                                 CParam{}, nullptr);
    ASSERT_TRUE(plain.status.ok);
    EXPECT_EQ(strong.content.param, plain.content.param);
    EXPECT_EQ(strong.content.raw.nslots, 2);
    EXPECT_EQ(strong.content.param.comment, "OD, left eye covered");
    // The password is not kept in the file, not even under the seal.
    EXPECT_EQ(file.find("long horse"), std::string::npos);
}

TEST(StrongFile, HeaderIsReadAsNewerByAVersion103Reader) {
    const std::string file = StrongFile();
    ByteReader in(file);
    EXPECT_EQ(in.I64(), static_cast<int64_t>(file.size() - kStrongHeaderBytes));
    const int32_t version = in.I32();
    EXPECT_GT(version, kDocumentVersion);
    EXPECT_EQ(version, kStrongVersion);
    // A reader that knows only version 103 takes the first 24 bytes as its header.
    FileHeader as103;
    as103.payloadLength = static_cast<int64_t>(file.size() - kHeaderBytes);
    as103.version = version;
    EXPECT_EQ(CheckFileHeader(as103, file.size()).message, kMsgNewerVersion);
}

TEST(StrongFile, WrongPasswordAndEveryChangedByteAreRefusedAlike) {
    const std::string file = StrongFile();
    const ReadOutcome wrong = Open(file, "long horse batterY");
    EXPECT_FALSE(wrong.status.ok);
    EXPECT_EQ(wrong.status.message, kMsgSealBroken);
    EXPECT_FALSE(wrong.aborted);
    EXPECT_EQ(wrong.content.raw.nslots, 0);  // nothing of the file is handed out
    // Every byte of the file, one bit flipped: the header's checks or the seal refuse it.
    for (size_t i = 0; i < file.size(); ++i) {
        std::string changed = file;
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        const ReadOutcome out = Open(changed, "long horse battery");
        ASSERT_FALSE(out.status.ok) << "byte " << i;
        ASSERT_FALSE(out.status.message.empty()) << "byte " << i;
        ASSERT_EQ(out.content.param.comment, "") << "byte " << i;
    }
}

TEST(StrongFile, TruncatedOrExtendedFilesAreRefusedBySize) {
    const std::string file = StrongFile();
    for (const std::string& changed : {file.substr(0, file.size() - 1), file + '\0', file.substr(0, 40)}) {
        const ReadOutcome out = Open(changed, "long horse battery");
        EXPECT_FALSE(out.status.ok);
        EXPECT_EQ(out.status.message, kMsgFileSize);
    }
}

TEST(StrongFile, NoPasswordGivenIsAQuietAbort) {
    const ReadOutcome out = DecodeDocumentFile(StrongFile(), CParam{}, nullptr);
    EXPECT_FALSE(out.status.ok);
    EXPECT_TRUE(out.aborted);
    EXPECT_EQ(out.status.message, "");
}

TEST(StrongFile, ASecondCandidateStillOpensIt) {
    const ReadOutcome out = DecodeDocumentFile(StrongFile("b"), CParam{}, [](int attempt) -> std::optional<std::string> {
        if (attempt == 0) return std::string("a");
        if (attempt == 1) return std::string("b");
        return std::nullopt;
    });
    EXPECT_TRUE(out.status.ok) << out.status.message;
}

TEST(StrongFile, HostileLimitsAreRefusedBeforeAnyKeyIsDerived) {
    const std::string file = StrongFile();
    struct Case {
        size_t offset;
        int64_t value;
        size_t width;
        const char* message;
    };
    const Case cases[] = {
        {12, 3, 4, kMsgNewerVersion},                                       // unknown protection
        {16, 1, 4, kMsgNewerVersion},                                       // Argon2i, not Argon2id
        {20, 0, 4, "Unexpected file format."},                              // no pass
        {20, kMaxKdfOps + 1, 4, "Unexpected file format."},                 // too many passes
        {24, static_cast<int64_t>(kMaxKdfMemBytes) * 2, 8, "Unexpected file format."},  // 2 GiB
        {24, 1024, 8, "Unexpected file format."},                           // below Argon2's minimum
    };
    for (const Case& c : cases) {
        std::string changed = file;
        std::memcpy(changed.data() + c.offset, &c.value, c.width);
        const ReadOutcome out = Open(changed, "long horse battery");
        EXPECT_FALSE(out.status.ok) << c.offset;
        EXPECT_EQ(out.status.message.substr(0, std::string(c.message).size()), c.message) << c.offset;
    }
}

TEST(StrongFile, NewFilesUseAtLeastTheInteractiveLimits) {
    const KdfLimits limits = StrongKdfLimits();
    EXPECT_GE(limits.ops, crypto_pwhash_OPSLIMIT_INTERACTIVE);
    EXPECT_GE(limits.memBytes, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    EXPECT_LE(limits.ops, kMaxKdfOps);
    EXPECT_LE(limits.memBytes, kMaxKdfMemBytes);
}

// A fixed salt, nonce and payload: the bytes of the file are pinned, and the file is opened here
// without our reader, from the offsets of docs/file-format.md.
TEST(StrongFile, TestVectorPinsTheLayout) {
    std::string payload(256, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i);
    SealSeam seam = kFastSeam;
    seam.nonce = std::array<uint8_t, kStrongNonceBytes>{};
    for (size_t i = 0; i < kStrongNonceBytes; ++i) (*seam.nonce)[i] = static_cast<uint8_t>(0xA0 + i);
    const std::string file = SealDocumentPayload(payload, "vector", &seam);
    ASSERT_EQ(file.size(), 72u + 256u + 16u);

    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                       nullptr, 0);
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    EXPECT_STREQ(hex, "215062ad7b4a00e19265088590d23c3f");

    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    unsigned char key[32];
    uint32_t ops = 0;
    uint64_t mem = 0;
    std::memcpy(&ops, bytes + 20, 4);
    std::memcpy(&mem, bytes + 24, 8);
    ASSERT_EQ(crypto_pwhash(key, sizeof key, "vector", 6, bytes + 32, ops, mem, crypto_pwhash_ALG_ARGON2ID13), 0);
    std::string opened(256, '\0');
    unsigned long long n = 0;
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(opened.data()), &n, nullptr,
                                                         bytes + 72, 256 + 16, bytes, 72, bytes + 48, key),
              0);
    EXPECT_EQ(opened, payload);
}

}  // namespace
}  // namespace bv
