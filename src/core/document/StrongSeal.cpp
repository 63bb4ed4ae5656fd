/*
 * Seals and opens a document payload with libsodium's XChaCha20-Poly1305, under a key derived from
 * the password by Argon2id. The clear header that HeaderBytes builds is also the associated data,
 * so any changed header byte, salt, nonce or limit makes opening fail. Sealing takes a fresh
 * random salt and nonce unless a SealSeam supplies them. Reading goes through ReadStrongHeader,
 * then CheckStrongHeader, which bounds the derivation's cost, then OpenSealedPayload.
 */
#include "document/StrongSeal.h"

#include <sodium.h>

#include <stdexcept>

#include "document/ByteArchive.h"

namespace bv {
namespace {

constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// The header's fixed sizes must equal libsodium's, or sealing and opening would disagree on every
// offset.
static_assert(kStrongSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(kStrongNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kStrongTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);
constexpr size_t kPayloadBlock = 256;

void EnsureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("The cryptography library could not be started.");
}

// The derived key, kept out of swap where the system lets us lock it, and wiped on every path.
class DerivedKey {
public:
    DerivedKey() : locked_(sodium_mlock(bytes_, sizeof bytes_) == 0) {}
    ~DerivedKey() {
        if (locked_) {
            sodium_munlock(bytes_, sizeof bytes_);  // wipes too
        } else {
            sodium_memzero(bytes_, sizeof bytes_);
        }
    }
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;

    // A false result is reported by both callers as a lack of memory.
    bool Derive(std::string_view password, const StrongHeader& h) {
        return crypto_pwhash(bytes_, sizeof bytes_, password.data(), password.size(), h.salt.data(), h.limits.ops,
                             static_cast<size_t>(h.limits.memBytes), crypto_pwhash_ALG_ARGON2ID13) == 0;
    }
    const unsigned char* Data() const { return bytes_; }

private:
    unsigned char bytes_[kKeyBytes]{};
    bool locked_;
};

// The field order must match ReadStrongHeader byte for byte, because these bytes are also what the
// tag authenticates.
std::string HeaderBytes(const StrongHeader& h) {
    ByteWriter w;
    w.I64(h.sealedLength);
    w.I32(h.version);
    w.I32(h.protection);
    w.I32(h.kdfAlgorithm);
    w.U32(h.limits.ops);
    w.I64(static_cast<int64_t>(h.limits.memBytes));
    w.Bytes(h.salt.data(), h.salt.size());
    w.Bytes(h.nonce.data(), h.nonce.size());
    return w.Data();
}

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

KdfLimits StrongKdfLimits() { return {2, uint64_t{256} << 20}; }

void Wipe(std::string& bytes) {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

std::string SealDocumentPayload(std::string_view payload, std::string_view password, const SealSeam* seam) {
    EnsureSodium();
    StrongHeader h;
    // The stored length counts the payload plus the 16-byte tag. A 512-byte payload gives 528, and
    // with the 72-byte header a 600-byte file.
    h.sealedLength = static_cast<int64_t>(payload.size() + kStrongTagBytes);
    h.version = kStrongVersion;
    h.protection = kStrongProtection;
    h.kdfAlgorithm = crypto_pwhash_ALG_ARGON2ID13;
    h.limits = seam && seam->limits ? *seam->limits : StrongKdfLimits();
    if (seam && seam->salt) {
        h.salt = *seam->salt;
    } else {
        randombytes_buf(h.salt.data(), h.salt.size());
    }
    if (seam && seam->nonce) {
        h.nonce = *seam->nonce;
    } else {
        randombytes_buf(h.nonce.data(), h.nonce.size());
    }
    DerivedKey key;
    if (!key.Derive(password, h)) throw std::runtime_error("Not enough memory to derive the file's key.");
    // The ciphertext and tag are written into the same buffer, directly after the header.
    std::string file = HeaderBytes(h);
    file.resize(kStrongHeaderBytes + payload.size() + kStrongTagBytes);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(file.data()) + kStrongHeaderBytes,
                                               &sealed, Bytes(payload), payload.size(), Bytes(file),
                                               kStrongHeaderBytes, nullptr, h.nonce.data(), key.Data());
    return file;
}

std::optional<StrongHeader> ReadStrongHeader(std::string_view file) {
    // Only the size is checked here. Every value is taken as stored and must pass
    // CheckStrongHeader before a key is derived from it.
    if (file.size() < kStrongHeaderBytes) return std::nullopt;
    ByteReader in(file);
    StrongHeader h;
    h.sealedLength = in.I64();
    h.version = in.I32();
    h.protection = in.I32();
    h.kdfAlgorithm = in.I32();
    h.limits.ops = in.U32();
    h.limits.memBytes = static_cast<uint64_t>(in.I64());
    in.Bytes(h.salt.data(), h.salt.size());
    in.Bytes(h.nonce.data(), h.nonce.size());
    return h;
}

Status CheckStrongHeader(const StrongHeader& h, uint64_t fileSize) {
    if (h.version != kStrongVersion || h.protection != kStrongProtection ||
        h.kdfAlgorithm != crypto_pwhash_ALG_ARGON2ID13) {
        return Status::Fail("Newer File Version Error.\nTake new Program Version to open!");
    }
    if (h.limits.ops < crypto_pwhash_OPSLIMIT_MIN || h.limits.ops > kMaxKdfOps ||
        h.limits.memBytes < crypto_pwhash_MEMLIMIT_MIN || h.limits.memBytes > kMaxKdfMemBytes) {
        return Status::Fail("Unexpected file format.\nThe key derivation's limits are out of range.");
    }
    const uint64_t sealed = static_cast<uint64_t>(h.sealedLength);
    // The sealed part must hold at least one 256-byte block plus the tag, a whole number of
    // blocks, and exactly the rest of the file. A length of 528 gives (528 - 16) % 256 = 0 and
    // needs a 600-byte file; a length of 200 fails the minimum of 272.
    if (h.sealedLength < static_cast<int64_t>(kPayloadBlock + kStrongTagBytes) ||
        (sealed - kStrongTagBytes) % kPayloadBlock != 0 || sealed + kStrongHeaderBytes != fileSize) {
        return Status::Fail("File Size Error.\nFile corrupted!");
    }
    return Status::Ok();
}

bool OpenSealedPayload(std::string_view file, const StrongHeader& h, std::string_view password, std::string& payload) {
    EnsureSodium();
    payload.clear();
    const std::string_view sealed = file.substr(kStrongHeaderBytes);
    if (sealed.size() < kStrongTagBytes) return false;
    DerivedKey key;
    if (!key.Derive(password, h)) throw std::runtime_error("Not enough memory to derive the file's key.");
    payload.resize(sealed.size() - kStrongTagBytes);
    unsigned long long opened = 0;
    // A wrong password and a changed byte fail the same way. The output buffer is wiped before
    // returning false.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(payload.data()), &opened, nullptr,
                                                   Bytes(sealed), sealed.size(), Bytes(file), kStrongHeaderBytes,
                                                   h.nonce.data(), key.Data()) != 0) {
        Wipe(payload);
        payload.clear();
        return false;
    }
    return true;
}

}  // namespace bv
