#include "document/DocumentFile.h"

#include <cstring>
#include <stdexcept>
#include <span>

#include "document/ByteArchive.h"
#include "document/Cipher.h"
#include "document/ParamBlock.h"
#include "document/RecordBlocks.h"
#include "document/StrongSeal.h"
#include "util/RegularFile.h"

namespace bv {
namespace {

std::span<uint8_t> AsBytes(std::string& s) { return {reinterpret_cast<uint8_t*>(s.data()), s.size()}; }

PasswordBlock BlockWithPassword(std::string_view password) {
    PasswordBlock block{};
    std::memcpy(block.data(), password.data(), std::min(password.size(), block.size() - 1));
    return block;
}

// True when the first block of the payload deciphers to the candidate password.
bool PasswordOpens(std::string_view payload, std::string_view candidate, uint32_t tweak) {
    if (payload.size() < kCipherBlock) return false;
    std::string first(payload.substr(0, kCipherBlock));
    FileCipher cipher;
    cipher.DecipherPayload(BlockWithPassword(candidate), AsBytes(first), tweak);
    // Compared as NUL-terminated texts of at most 255 characters.
    const size_t nul = first.find('\0');
    const std::string_view text = std::string_view(first).substr(0, std::min<size_t>(nul, 255));
    const std::string_view given = candidate.substr(0, std::min<size_t>(candidate.find('\0'), 255));
    return text == given;
}

FileHeader ReadHeaderFields(ByteReader& in) {
    FileHeader h;
    h.payloadLength = in.I64();
    h.version = in.I32();
    h.encryption = in.I32();
    h.checksum = in.U32();
    h.tweak = in.U32();
    return h;
}

}  // namespace

Status CheckFileHeader(const FileHeader& h, uint64_t fileSize) {
    if (h.version > kDocumentVersion || h.version < 101 || h.version > 1000 || h.encryption < 0 ||
        h.encryption > 100) {
        return Status::Fail(kMsgNewerVersion);
    }
    if (h.payloadLength < 0 || static_cast<uint64_t>(h.payloadLength) + kHeaderBytes != fileSize) {
        return Status::Fail(kMsgFileSize);
    }
    return Status::Ok();
}

bool IsStrongFile(const FileHeader& h) { return h.version == kStrongVersion; }

Status CheckFileHead(std::string_view head, uint64_t fileSize) {
    if (head.size() < kHeaderBytes) return Status::Fail(kMsgUnexpectedFormat);
    ByteReader in(head);
    const FileHeader h = ReadHeaderFields(in);
    if (!IsStrongFile(h)) return CheckFileHeader(h, fileSize);
    const std::optional<StrongHeader> strong = ReadStrongHeader(head);
    if (!strong) return Status::Fail(kMsgFileSize);
    return CheckStrongHeader(*strong, fileSize);
}

std::string FileTooLargeMessage(uint64_t fileSize) {
    return "The file has " + std::to_string(fileSize) + " bytes, more than the " +
           std::to_string(kMaxDocumentFileBytes >> 20) + " MiB (" + std::to_string(kMaxDocumentFileBytes) +
           " bytes) a measurement file may have: it was not read.";
}

uint32_t PayloadChecksum(std::string_view payload) {
    uint32_t sum = 0;
    for (char c : payload) sum += static_cast<uint8_t>(c);
    return sum;
}

std::string PasswordText(const PasswordBlock& block) {
    size_t n = 0;
    while (n < block.size() && block[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(block.data()), n);
}

namespace {

// The payload both kinds of file carry: password block, parameter block, raw record, the
// blocks after it, padded to whole 256-byte blocks.
std::string BuildPayload(const PasswordBlock& password, const CParam& paramSaved, const CRawdata& raw,
                         const std::array<uint8_t, 255>* defdirectoryTail) {
    ByteWriter payload;
    payload.Bytes(password.data(), password.size());
    WriteParamBlock(payload, paramSaved, defdirectoryTail);
    raw.Store(payload);
    WriteRecordBlocks(payload, raw);
    std::string bytes = std::move(payload.Data());
    bytes.resize((bytes.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, '\0');
    return bytes;
}

}  // namespace

std::string EncodeDocumentFile(const PasswordBlock& password, const CParam& paramSaved, const CRawdata& raw,
                               bool encrypted, uint32_t tweak, const std::array<uint8_t, 255>* defdirectoryTail) {
    std::string bytes = BuildPayload(password, paramSaved, raw, defdirectoryTail);
    if (encrypted) {
        FileCipher cipher;
        cipher.EncipherPayload(password, AsBytes(bytes), tweak);
    }
    ByteWriter header;
    header.I64(static_cast<int64_t>(bytes.size()));
    header.I32(kDocumentVersion);
    header.I32(encrypted ? 1 : 0);
    header.U32(PayloadChecksum(bytes));
    header.U32(tweak);
    return header.Data() + bytes;
}

std::string EncodeStrongDocumentFile(const PasswordBlock& block, const CParam& paramSaved, const CRawdata& raw,
                                     const std::array<uint8_t, 255>* defdirectoryTail, std::string_view password,
                                     const SealSeam* seam) {
    std::string payload = BuildPayload(block, paramSaved, raw, defdirectoryTail);
    try {
        std::string file = SealDocumentPayload(payload, password, seam);
        Wipe(payload);
        return file;
    } catch (...) {
        Wipe(payload);
        throw;
    }
}

namespace {

// Wipes the plain payload on every way out of the reader: it holds health data.
struct WipeOnExit {
    std::string& bytes;
    ~WipeOnExit() { Wipe(bytes); }
};

// Opens a strong file with the candidates the source gives. False with the outcome's status
// set when none opens it: silent when no password was given at all, else the message that
// names both causes, since authentication cannot tell them apart.
bool OpenStrong(std::string_view file, const StrongHeader& header, const PasswordSource& passwords, ReadOutcome& out,
                std::string& payload) {
    for (int attempt = 0;; ++attempt) {
        std::optional<std::string> candidate = passwords ? passwords(attempt) : std::nullopt;
        if (!candidate) {
            out.aborted = attempt == 0;
            out.status = Status::Fail(attempt == 0 ? "" : kMsgSealBroken);
            return false;
        }
        std::string given = candidate->substr(0, std::min<size_t>(candidate->find('\0'), 255));
        Wipe(*candidate);
        if (OpenSealedPayload(file, header, given, payload)) {
            out.acceptedPassword = std::move(given);
            out.strong = true;
            return true;
        }
        Wipe(given);
    }
}

// Deciphers a version-103 payload in place with the first candidate that fits; false with the
// outcome's status set when the source gives up.
bool OpenCompatible(const FileHeader& h, const PasswordSource& passwords, ReadOutcome& out, std::string& payload) {
    for (int attempt = 0;; ++attempt) {
        const std::optional<std::string> candidate = passwords ? passwords(attempt) : std::nullopt;
        if (!candidate) {
            out.aborted = true;
            out.status = Status::Fail("");
            return false;
        }
        if (PasswordOpens(payload, *candidate, h.tweak)) {
            out.acceptedPassword = candidate->substr(0, std::min<size_t>(candidate->find('\0'), 255));
            FileCipher cipher;
            cipher.DecipherPayload(BlockWithPassword(*out.acceptedPassword), AsBytes(payload), h.tweak);
            return true;
        }
    }
}

}  // namespace

ReadOutcome DecodeDocumentFile(std::string_view file, const CParam& param, const PasswordSource& passwords) {
    ReadOutcome out;
    std::string payload;
    WipeOnExit wipe{payload};
    try {
        ByteReader headerReader(file);
        FileHeader& h = out.content.header;
        h = ReadHeaderFields(headerReader);
        if (Status plausible = CheckFileHead(file, file.size()); !plausible) {
            out.status = std::move(plausible);
            return out;
        }
        if (IsStrongFile(h)) {
            const StrongHeader strong = *ReadStrongHeader(file);
            h.checksum = 0;
            h.tweak = 0;
            h.kdfPasses = strong.limits.ops;
            h.kdfMemoryBytes = strong.limits.memBytes;
            if (!OpenStrong(file, strong, passwords, out, payload)) return out;
        } else {
            payload.assign(file.substr(kHeaderBytes));
            if (PayloadChecksum(payload) != h.checksum) {
                out.status = Status::Fail(kMsgChecksum);
                return out;
            }
            if (h.encryption == 1 && !OpenCompatible(h, passwords, out, payload)) return out;
        }
        // The payload of both kinds is the version-103 one.
        const int32_t layout = IsStrongFile(h) ? kDocumentVersion : h.version;
        ByteReader in(payload);
        in.Bytes(out.content.password.data(), out.content.password.size());
        out.content.param = param;
        ReadParamBlock(in, out.content.param, layout, out.warnings);
        out.content.raw.Load(in, layout, out.content.param.idynmode != 0);
        ReadRecordBlocks(in, out.content.raw);
    } catch (const FormatError& e) {
        out.status = Status::Fail(e.what());
        out.content = DocumentContent{};
        return out;
    } catch (const std::runtime_error& e) {
        // The key could not be derived: nothing of the file was read.
        out.status = Status::Fail(e.what());
        out.content = DocumentContent{};
        return out;
    }
    return out;
}

ReadOutcome ReadDocumentFile(const std::string& path, const CParam& param, const PasswordSource& passwords) {
    ReadOutcome out;
    off_t size = 0;
    // The size limit is ours, not damage: a file that gets this far has a header that fits its size.
    auto cannotOpen = [&](const std::string& error) {
        out.status = Status::Fail(error == kFileTooLarge ? FileTooLargeMessage(static_cast<uint64_t>(size))
                                                         : "Cannot open " + path + ":\n" + error);
        return out;
    };
    // The header first: a large file is read whole only when its header says it can be a
    // measurement of exactly that size.
    std::string bytes;
    std::string error;
    if (!ReadFileHead(path, kStrongHeaderBytes, bytes, error, size)) return cannotOpen(error);
    if (bytes.size() >= kHeaderBytes) {
        if (Status plausible = CheckFileHead(bytes, static_cast<uint64_t>(size)); !plausible) {
            out.status = std::move(plausible);
            return out;
        }
    }
    if (!ReadWholeFile(path, bytes, error, kMaxDocumentFileBytes)) return cannotOpen(error);
    return DecodeDocumentFile(bytes, param, passwords);
}

}  // namespace bv
