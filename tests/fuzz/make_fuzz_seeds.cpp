// Writes the seed inputs of fuzz_document into a folder: small valid payloads (plain and
// enciphered, with and without records, with and without the catch-trial block after the record)
// in the form the target takes them.

#include <cstdio>
#include <string>

#include "document/DocumentFile.h"
#include "document/StrongSeal.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    bv::PasswordBlock pw{};
    const std::string fuzz = "fuzz";
    std::copy(fuzz.begin(), fuzz.end(), pw.begin());
    for (int n : {0, 2, 3}) {
        bv::CParam p;
        p.comment = n ? "seed" : "";
        bv::CRawdata r;
        r.nslots = n;
        r.nrespslots = 2 * n;
        for (int i = 0; i < n; ++i) {
            r.gridslot.push_back(i);
            r.gridrep.push_back(0);
            r.promptslot.push_back(-1);
            r.promptrep.push_back(0);
            r.flashes.push_back(bv::FlashRecord{});
        }
        r.responses.assign(static_cast<size_t>(2 * n), bv::ResponseRecord{});
        if (n == 3) {
            // The tagged blocks: our catch trials and display conditions, and one of a later version,
            // kept unread.
            r.catches.present = true;
            r.catches.blindSpot = {bv::BlindSpotStatus::Found, 1, 1500.5, 600.25, 4.0, 5.0, 1};
            r.catches.events = {{bv::CatchKind::BlindSpot, 1.5, 1500, 600, 0.01f, 1.0f, 50.0f, 1, 0.4, -1},
                                {bv::CatchKind::FalseNegative, 2.5, 10, 20, 0.04f, 1.0f, 50.0f, 0, 0.0, 1},
                                {bv::CatchKind::StrayPress, 3.0, 0, 0, 0.0f, 0.0f, 0.0f, 0, 0.0, -1}};
            // The display conditions, with every text field in use.
            r.display.present = true;
            r.display.connector = "eDP-1";
            r.display.maker = "DEL";
            r.display.productCode = 41200;
            r.display.model = "DELL U2720Q";
            r.display.serialNumber = 12345;
            r.display.serial = "CN0ABC";
            r.display.backlight = "intel_backlight";
            r.display.brightness = 400;
            r.display.maxBrightness = 1000;
            r.display.nightLightFrom = "gsettings";
            r.display.autoBrightnessFrom = "gsettings";
            bv::TaggedBlock later;
            later.tag = bv::Tag("ZZZZ");
            later.version = 3;
            later.bytes = "later";
            r.otherBlocks.push_back(later);
        }
        // A strong file, sealed as the fuzz target seals: the cheapest limits, "fuzz".
        const bv::SealSeam seam{std::array<uint8_t, bv::kStrongSaltBytes>{},
                                std::array<uint8_t, bv::kStrongNonceBytes>{}, bv::KdfLimits{1, 8192}};
        const std::string strong = bv::EncodeStrongDocumentFile(pw, p, r, nullptr, "fuzz", &seam);
        Write(dir + "/strong_n" + std::to_string(n), strong);
        // The payload form that the target seals itself (first byte 3).
        const std::string plain = bv::EncodeDocumentFile(pw, p, r, false, 0x5EED, nullptr);
        Write(dir + "/payload_strong_n" + std::to_string(n),
              std::string{static_cast<char>(3), static_cast<char>(0)} + plain.substr(bv::kHeaderBytes));
        for (int encrypted : {0, 1}) {
            const std::string file = bv::EncodeDocumentFile(pw, p, r, encrypted == 1, 0x5EED, nullptr);
            // As a whole file, and as "version byte, encryption byte, payload".
            Write(dir + "/file_n" + std::to_string(n) + "_e" + std::to_string(encrypted), file);
            const std::string prefix{static_cast<char>(2), static_cast<char>(encrypted)};
            Write(dir + "/payload_n" + std::to_string(n) + "_e" + std::to_string(encrypted),
                  prefix + file.substr(bv::kHeaderBytes));
        }
    }
    return 0;
}
