// The document reader on arbitrary bytes: it must refuse or read, never crash, leak or read
// out of bounds. The input is tried twice: as a whole file (the header checks), and as a
// payload that gets a valid header (version and encryption from its first two bytes), so that
// the fuzzer reaches the parameter and record parsers behind the checksum. A file that reads
// is written again and must read back to the same bytes, and its `info --json` text must be
// JSON that parses. The blocks after the record (catch trials) are read and judged too. A
// third form seals the payload under the strong protection, so that the fuzzer reaches what
// lies behind its authentication as well as the strong header's checks.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
#include "document/ByteArchive.h"
#include "document/DocumentFile.h"
#include "document/StrongSeal.h"
#include "InfoJson.h"
#include "nlohmann/json.hpp"

namespace {

const bv::PasswordSource kPasswords = [](int attempt) -> std::optional<std::string> {
    if (attempt == 0) return std::string("fuzz");
    return std::nullopt;
};

// The cheapest key derivation the reader takes, with a fixed salt and nonce.
const bv::SealSeam kFuzzSeam{std::array<uint8_t, bv::kStrongSaltBytes>{}, std::array<uint8_t, bv::kStrongNonceBytes>{},
                             bv::KdfLimits{1, 8192}};

std::string Rewrite(const bv::ReadOutcome& out) {
    const bv::DocumentContent& c = out.content;
    if (out.strong) return bv::EncodeStrongDocumentFile(c.password, c.param, c.raw, nullptr, "fuzz", &kFuzzSeam);
    return bv::EncodeDocumentFile(c.password, c.param, c.raw, c.header.encryption == 1, c.header.tweak, nullptr);
}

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
    const std::string again = Rewrite(out);
    const bv::ReadOutcome back = bv::DecodeDocumentFile(again, bv::CParam{}, kPasswords);
    if (!back.status.ok) __builtin_trap();
    // Compared as bytes, so that NaNs read from the input compare equal too.
    const std::string twice = Rewrite(back);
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
    if (data[0] % 4 == 3) {
        std::string blocks = payload;
        blocks.resize((blocks.size() / 256 + 1) * 256, '\0');
        Check(bv::SealDocumentPayload(blocks, "fuzz", &kFuzzSeam));
    }
    return 0;
}
