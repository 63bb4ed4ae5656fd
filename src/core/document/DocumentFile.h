#pragma once
// A .vft file: a 24-byte header (payload length, version, encryption flag, checksum, tweak)
// and a payload of whole 256-byte blocks: the password block, the parameter block, the raw-
// record block and padding, enciphered when the flag is 1.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RawData.h"
#include "params/Param.h"
#include "util/Status.h"

namespace bv {

constexpr int32_t kDocumentVersion = 103;
constexpr size_t kHeaderBytes = 24;
constexpr size_t kPasswordBlockBytes = 256;
// Real measurements are below a few megabytes; a larger file is not read into memory.
constexpr size_t kMaxDocumentFileBytes = 256u << 20;

using PasswordBlock = std::array<uint8_t, kPasswordBlockBytes>;
struct SealSeam;

// The messages of a refused file, word for word.
inline constexpr const char* kMsgNewerVersion = "Newer File Version Error.\nTake new Program Version to open!";
inline constexpr const char* kMsgFileSize = "File Size Error.\nFile corrupted!";
// A file whose header fits its size but that is larger than any measurement we read.
std::string FileTooLargeMessage(uint64_t fileSize);
inline constexpr const char* kMsgChecksum = "File Check Sum Error.\nFile corrupted!";
inline constexpr const char* kMsgUnexpectedFormat = "Unexpected file format.";
inline constexpr const char* kMsgWrongPassword = " WRONG PASSWORD ! ! ! ";
inline constexpr const char* kMsgFileExists =
    "File already exists!\nOverwriting is not allowed!\n(It may delete important reference data\nfor future "
    "comparison.)";
inline constexpr const char* kMsgSaveFailed = "Failed to save document.";
inline constexpr const char* kMsgOpenFailed = "Failed to open document.";

struct FileHeader {
    int64_t payloadLength = 0;
    int32_t version = 0;
    int32_t encryption = 0;
    uint32_t checksum = 0;
    uint32_t tweak = 0;
    // Version 200 only (no checksum, no tweak there): the key derivation's passes and memory.
    uint32_t kdfPasses = 0;
    uint64_t kdfMemoryBytes = 0;
};

// What a file holds, as the reader's load rules leave it.
struct DocumentContent {
    FileHeader header;
    PasswordBlock password{};
    CParam param;
    CRawdata raw;
};

// Assembles a whole version-103 file in memory: payload, padding to whole blocks, the cipher
// when `encrypted`, the checksum over the bytes as stored, then the header.
std::string EncodeDocumentFile(const PasswordBlock& password, const CParam& paramSaved, const CRawdata& raw,
                               bool encrypted, uint32_t tweak, const std::array<uint8_t, 255>* defdirectoryTail);

// The same payload sealed under the strong protection (StrongSeal.h) with `password`, the
// Windows-1252 text without its NUL. `block` takes the payload's password block, which in a
// strong file is only filler: the password is not stored. Throws std::runtime_error when the
// key cannot be derived (out of memory).
std::string EncodeStrongDocumentFile(const PasswordBlock& block, const CParam& paramSaved, const CRawdata& raw,
                                     const std::array<uint8_t, 255>* defdirectoryTail, std::string_view password,
                                     const SealSeam* seam = nullptr);

// Supplies password candidates for an enciphered file: attempt 0 is the first try (no warning),
// later attempts follow a wrong password. Returns the Windows-1252 bytes of the password, or
// nothing when the user gives up.
using PasswordSource = std::function<std::optional<std::string>(int attempt)>;

struct ReadOutcome {
    Status status;                  // failed: the message to show ("" when the user aborted)
    bool aborted = false;           // the password request was abandoned
    std::vector<Status> warnings;   // shown, but the file is read
    std::optional<std::string> acceptedPassword;  // the password that opened an enciphered file
    bool strong = false;            // the file was sealed under the strong protection
    DocumentContent content;        // valid only when status.ok
};

// Reads and verifies a whole file. `param` supplies the values of fields the file does not
// carry (the document's working set before the read). Nothing outside the outcome is changed.
ReadOutcome DecodeDocumentFile(std::string_view fileBytes, const CParam& param, const PasswordSource& passwords);

// Reads the file at `path` and decodes it; a file that cannot be read gives its reason. The
// header is checked before the rest of the file is read.
ReadOutcome ReadDocumentFile(const std::string& path, const CParam& param, const PasswordSource& passwords);

// The checks a header passes before anything else of a file is looked at: a version this
// program reads (else kMsgNewerVersion) and a payload length that makes up `fileSize` (else
// kMsgFileSize). A strong file's longer header is checked by CheckFileHead.
Status CheckFileHeader(const FileHeader& header, uint64_t fileSize);

// The same checks on the first bytes of a file, for both kinds: a strong file (version 200)
// needs its first 72 bytes, a version-103 one its first 24.
Status CheckFileHead(std::string_view head, uint64_t fileSize);

// True when the file's version says it is sealed under the strong protection.
bool IsStrongFile(const FileHeader& header);

// Byte sum of the payload modulo 2^32.
uint32_t PayloadChecksum(std::string_view payload);

// The password text at the start of a password block, NUL excluded.
std::string PasswordText(const PasswordBlock& block);

}  // namespace bv
