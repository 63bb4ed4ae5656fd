#include "document/DocumentFile.h"

#include <cstring>
#include <span>

#include "document/ByteArchive.h"
#include "document/Cipher.h"
#include "document/ParamBlock.h"
#include "document/RecordBlocks.h"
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

std::string EncodeDocumentFile(const PasswordBlock& password, const CParam& paramSaved, const CRawdata& raw,
                               bool encrypted, uint32_t tweak, const std::array<uint8_t, 255>* defdirectoryTail) {
    ByteWriter payload;
    payload.Bytes(password.data(), password.size());
    WriteParamBlock(payload, paramSaved, defdirectoryTail);
    raw.Store(payload);
    WriteRecordBlocks(payload, raw);
    std::string& bytes = payload.Data();
    bytes.resize((bytes.size() + kCipherBlock - 1) / kCipherBlock * kCipherBlock, '\0');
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

ReadOutcome DecodeDocumentFile(std::string_view file, const CParam& param, const PasswordSource& passwords) {
    ReadOutcome out;
    try {
        ByteReader headerReader(file);
        FileHeader& h = out.content.header;
        h = ReadHeaderFields(headerReader);
        if (Status plausible = CheckFileHeader(h, file.size()); !plausible) {
            out.status = std::move(plausible);
            return out;
        }
        std::string payload(file.substr(kHeaderBytes));
        if (PayloadChecksum(payload) != h.checksum) {
            out.status = Status::Fail(kMsgChecksum);
            return out;
        }
        if (h.encryption == 1) {
            for (int attempt = 0;; ++attempt) {
                const std::optional<std::string> candidate = passwords ? passwords(attempt) : std::nullopt;
                if (!candidate) {
                    out.aborted = true;
                    out.status = Status::Fail("");
                    return out;
                }
                if (PasswordOpens(payload, *candidate, h.tweak)) {
                    out.acceptedPassword = candidate->substr(0, std::min<size_t>(candidate->find('\0'), 255));
                    FileCipher cipher;
                    cipher.DecipherPayload(BlockWithPassword(*out.acceptedPassword), AsBytes(payload), h.tweak);
                    break;
                }
            }
        }
        ByteReader in(payload);
        in.Bytes(out.content.password.data(), out.content.password.size());
        out.content.param = param;
        ReadParamBlock(in, out.content.param, h.version, out.warnings);
        out.content.raw.Load(in, h.version, out.content.param.idynmode != 0);
        ReadRecordBlocks(in, out.content.raw);
    } catch (const FormatError& e) {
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
    if (!ReadFileHead(path, kHeaderBytes, bytes, error, size)) return cannotOpen(error);
    if (bytes.size() == kHeaderBytes) {
        ByteReader in(bytes);
        if (Status plausible = CheckFileHeader(ReadHeaderFields(in), static_cast<uint64_t>(size)); !plausible) {
            out.status = std::move(plausible);
            return out;
        }
    }
    if (!ReadWholeFile(path, bytes, error, kMaxDocumentFileBytes)) return cannotOpen(error);
    return DecodeDocumentFile(bytes, param, passwords);
}

}  // namespace bv
