// The document reader on arbitrary bytes: it must refuse or read, never crash, leak or read
// out of bounds. The input is tried twice: as a whole file (the header checks), and as a
// payload that gets a valid header (version and encryption from its first two bytes), so that
// the fuzzer reaches the parameter and record parsers behind the checksum. A file that reads
// is written again and must read back to the same bytes, and its `info --json` text must be
// JSON that parses. The blocks after the record (catch trials) are read and judged too.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
#include "document/ByteArchive.h"
#include "document/DocumentFile.h"
#include "InfoJson.h"
#include "nlohmann/json.hpp"

namespace {

const bv::PasswordSource kPasswords = [](int attempt) -> std::optional<std::string> {
    if (attempt == 0) return std::string("fuzz");
    return std::nullopt;
};

void Check(const std::string& file) {
    const bv::ReadOutcome out = bv::DecodeDocumentFile(file, bv::CParam{}, kPasswords);
    if (!out.status.ok) return;
    std::ostringstream json;
    bv::cli::WriteInfoJson(json, out.content);
    if (!nlohmann::json::accept(json.str())) __builtin_trap();
    // What the page and the tools compute from the catch trials, on whatever the file holds.
    const bv::Reliability reliability = bv::AssessReliability(out.content.raw);
    if (bv::ReliabilityLine(reliability).empty()) __builtin_trap();
    (void)bv::CheckBlindSpot(out.content.raw, out.content.param);
    const bool encrypted = out.content.header.encryption == 1;
    const std::string again = bv::EncodeDocumentFile(out.content.password, out.content.param, out.content.raw,
                                                     encrypted, out.content.header.tweak, nullptr);
    const bv::ReadOutcome back = bv::DecodeDocumentFile(again, bv::CParam{}, kPasswords);
    if (!back.status.ok) __builtin_trap();
    // Compared as bytes, so that NaNs read from the input compare equal too.
    const std::string twice = bv::EncodeDocumentFile(back.content.password, back.content.param, back.content.raw,
                                                     encrypted, back.content.header.tweak, nullptr);
    if (twice != again) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Check(bytes);
    if (size < 2) return 0;
    const std::string payload = bytes.substr(2);
    bv::ByteWriter header;
    header.I64(static_cast<int64_t>(payload.size()));
    header.I32(101 + data[0] % 3);
    header.I32(data[1] % 3);
    header.U32(bv::PayloadChecksum(payload));
    header.U32(0x5EED);
    Check(header.Data() + payload);
    return 0;
}
