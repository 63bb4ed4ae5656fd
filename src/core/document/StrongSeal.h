#pragma once
// The strong protection of a measurement file: the password stretched with Argon2id (a random
// salt per file) and the payload sealed with XChaCha20-Poly1305, the header authenticated with
// it. The payload inside is exactly the version-103 payload. The file carries its own version,
// so that a reader of version-103 files refuses it as newer instead of misreading it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/Status.h"

namespace bv {

constexpr int32_t kStrongVersion = 200;
// Header word at offset 12: which protection seals the payload. 2 = Argon2id + XChaCha20-Poly1305.
constexpr int32_t kStrongProtection = 2;
constexpr size_t kStrongHeaderBytes = 72;
constexpr size_t kStrongTagBytes = 16;
constexpr size_t kStrongSaltBytes = 16;
constexpr size_t kStrongNonceBytes = 24;

inline constexpr const char* kMsgSealBroken = "Wrong password, or the file was changed after it was saved.";

struct KdfLimits {
    uint32_t ops = 0;
    uint64_t memBytes = 0;
};

// The limits of new files: 2 passes over 256 MiB open a file in about 0.7 s on a two-core
// machine of 2020; libsodium's interactive limits are 2 passes over 64 MiB.
KdfLimits StrongKdfLimits();

// The range a reader accepts, so that a hostile header cannot make it allocate without bound.
#ifndef BLINKVALE_FUZZ_LIMITS
constexpr uint32_t kMaxKdfOps = 16;
constexpr uint64_t kMaxKdfMemBytes = uint64_t{1} << 30;
#else
constexpr uint32_t kMaxKdfOps = 2;
constexpr uint64_t kMaxKdfMemBytes = uint64_t{64} << 10;
#endif

struct StrongHeader {
    int64_t sealedLength = 0;  // bytes after the header: the sealed payload and its tag
    int32_t version = 0;
    int32_t protection = 0;
    int32_t kdfAlgorithm = 0;
    KdfLimits limits;
    std::array<uint8_t, kStrongSaltBytes> salt{};
    std::array<uint8_t, kStrongNonceBytes> nonce{};
};

// Fixed salt, nonce and limits, for a test vector that pins the layout.
struct SealSeam {
    std::optional<std::array<uint8_t, kStrongSaltBytes>> salt;
    std::optional<std::array<uint8_t, kStrongNonceBytes>> nonce;
    std::optional<KdfLimits> limits;
};

// The whole strong file for a payload of whole 256-byte blocks. The caller's payload is not
// changed; `password` is the Windows-1252 text without its NUL.
std::string SealDocumentPayload(std::string_view payload, std::string_view password, const SealSeam* seam = nullptr);

// Reads the 72-byte header; nothing when `file` is shorter.
std::optional<StrongHeader> ReadStrongHeader(std::string_view file);

// The checks a strong header passes before any key is derived: its protection and key
// derivation known (else the newer-version message), its limits in range, and a sealed length
// of whole blocks plus the tag that makes up `fileSize`.
Status CheckStrongHeader(const StrongHeader& header, uint64_t fileSize);

// Opens a checked file with `password` into `payload`; false, with `payload` empty, when the
// password is wrong or any byte of the file was changed: the two cannot be told apart.
bool OpenSealedPayload(std::string_view file, const StrongHeader& header, std::string_view password,
                       std::string& payload);

// Overwrites a buffer that held a key or plain health data, in a way the compiler keeps.
void Wipe(std::string& bytes);

}  // namespace bv
