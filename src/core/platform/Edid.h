#pragma once
// The monitor's own identity from its EDID (the 128-byte base block every monitor sends): the
// maker's three-letter PNP id, the product code, the serial number and the name and serial
// texts of its descriptors. Bytes from the kernel or a file are not trusted: anything short,
// malformed or with a wrong checksum gives no identity at all rather than a wrong one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv {

struct EdidIdentity {
    std::string maker;        // PNP id, "DEL"
    int32_t productCode = 0;  // 0 … 65535
    int64_t serialNumber = 0; // 0 … 2³²−1 (0: the monitor gives none)
    std::string name;         // descriptor 0xFC, trimmed; empty when absent
    std::string serial;       // descriptor 0xFF, trimmed; empty when absent
};

// Nothing unless `bytes` holds at least a whole base block with the EDID header, a sum of 0 mod
// 256 over its 128 bytes, and a maker id of three letters A … Z.
std::optional<EdidIdentity> ParseEdid(std::string_view bytes);

}  // namespace bv
