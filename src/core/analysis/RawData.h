#pragma once
// CRawdata: everything one test run leaves behind, and its stored block in document files.

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/CatchRecord.h"
#include "analysis/DisplayRecord.h"
#include "analysis/FrameRecord.h"
#include "document/TaggedBlocks.h"

namespace bv {

class ByteReader;
class ByteWriter;

struct FlashRecord {
    double dtflash = 0;  // seconds since qpcstart
    int32_t ix = 0, iy = 0;
    int32_t icx = 0, icy = 0;
    int32_t reserved1 = 0, reserved2 = 0;  // always written as 0
    float fbright = 0;
    float fsize = 0;
    int32_t ihit = 0;
    double drt = 0;
    float fdurms = 0;  // negative: a prompt flash of dynamic flash mode
    bool operator==(const FlashRecord&) const = default;
};

struct ResponseRecord {
    double dtresp = 0;
    double drtresp = 0;
    int32_t islot = 0;
    bool operator==(const ResponseRecord&) const = default;
};

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};

// Bytes of one flash record in the stored block.
constexpr int kFlashRecordBytes = 56;
constexpr int kFlashRecordBytesV101 = 52;
constexpr int kResponseRecordBytes = 20;
constexpr int kRawReservedBytes = 164;
// Marker of the 64-bit time encoding.
constexpr uint32_t kTimeMarker = 0x8000000A;

class CRawdata {
public:
    // Stores the block in the current layout, whatever version the caller names.
    void Store(ByteWriter& out) const;
    // Loads the layout of `fileVersion`. Counts are checked against the bytes present before
    // anything is allocated, and the run's counts against each other (RecordCounts.h); a block
    // that cannot be valid throws FormatError and leaves this record unchanged. `dynamicMode` is idynmode of the parameter set loaded with the record.
    void Load(ByteReader& in, int fileVersion, bool dynamicMode);

    // Sizes the record for a run of `n` flash slots (2·n response slots) over the given grid and
    // scans, with the arrays in their run-start state: no flash shown for any index (slots −1),
    // no repeats, no evaluation results.
    void SizeForRun(int32_t cols, int32_t rows, int32_t scans, int32_t n);

    // Comparison of the stored fields (for round-trip checks); reserved bytes excluded.
    bool SameStoredFields(const CRawdata& other) const;

    int64_t qpcstart = 0;
    int64_t qpcfreq = 0;
    double dqpcstart = 0;
    double dqpcfreq = 0;
    int32_t ncols = 0;
    int32_t nrows = 0;
    int32_t nslots = 0;      // N
    int32_t nrespslots = 0;  // M
    int32_t nflashes = 0;
    int32_t nresps = 0;
    int32_t nrtsum = 0;
    int32_t nscans = 0;
    std::vector<int32_t> gridslot;
    int32_t ilastflash = 0;
    std::vector<int16_t> gridrep;
    int32_t imaxrep = 0;
    std::vector<int16_t> promptslot;
    std::vector<int16_t> promptrep;
    std::vector<float> fsensit;
    std::vector<float> fpromptrt;
    int32_t bpromptrt = 0;
    double dtgate = 0;
    float fsepsec = 0;
    float fnormmin = 1e-5f;
    float fvalmax = 0;
    float fvalmin = 0;
    float fnormref = 0;
    std::vector<FlashRecord> flashes;
    std::vector<ResponseRecord> responses;
    ScreenRect rcscreen;
    double dsumrt = 0;
    double davgrt = 0;
    int32_t noutside = 0;
    int32_t nhits = 0;
    int32_t nearly = 0;
    int32_t nmissed = 0;
    int32_t bpending = 0;
    int32_t bunanswered = 0;
    int32_t nrepeats = 0;
    double dreactime = 0;
    double windisc = 0;
    double dwindow = 0;
    int32_t imaxdly = 0;
    double drtref = 0;
    double dpromptrt = 0;
    double dcentredly = 0;
    int32_t irampms = 0;
    int32_t irampstep = 0;
    float frampgrow = 0;
    float frampbright = 0;
    float fnormused = 0;
    float ffixhor = 0;
    float ffixver = 0;
    std::array<uint8_t, kRawReservedBytes> reserved{};  // random fill before every store
    int64_t tmeasured = 0;  // seconds since 1970-01-01 00:00 UTC

    // Stored after the 103 block, in the tagged blocks (document/RecordBlocks.h).
    CatchRecord catches;
    // The display and stimulus conditions the run was taken under.
    DisplayConditions display;
    // How each flash was shown, frame by frame; not present for a run held on the flash timer.
    FrameRecord frames;
    // Blocks of later program versions, kept byte for byte.
    std::vector<TaggedBlock> otherBlocks;
};

}  // namespace bv
