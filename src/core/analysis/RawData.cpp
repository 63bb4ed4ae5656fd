/*
 * Reads and writes the measurement-record block of a document file and sizes a record for a new
 * run. Store always writes the current layout, padding arrays shorter than the slot counts with
 * fallback values. Load reads either the version-102 layout or the older one, filling defaults for
 * fields the older one lacks. It checks counts against the unread bytes before allocating
 * anything, and checks them against each other afterwards. Load fills a copy and assigns it only
 * at the end, so a throw leaves the record unchanged. SameStoredFields compares what a store and
 * load carry.
 */
#include "analysis/RawData.h"

#include <string>

#include "analysis/RecordCounts.h"
#include "document/ByteArchive.h"

namespace bv {
namespace {

// An index outside the array gives the fallback, so Store can write nslots entries even from
// arrays shorter than that.
template <class T>
T At(const std::vector<T>& v, int32_t i, T fallback) {
    return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : fallback;
}

}  // namespace

void CRawdata::Store(ByteWriter& out) const {
    // Negative counts are written as 0, so each count always matches the number of entries written
    // after it.
    const int32_t n = nslots > 0 ? nslots : 0;
    const int32_t m = nrespslots > 0 ? nrespslots : 0;
    out.I64(qpcstart);
    out.I64(qpcfreq);
    out.F64(dqpcstart);
    out.F64(dqpcfreq);
    out.I32(n);
    out.I32(m);
    out.I32(nflashes);
    out.I32(nresps);
    out.I32(nscans);
    // A missing gridslot entry is written as −1, the same no-flash value SizeForRun sets.
    for (int32_t i = 0; i < n; ++i) out.I32(At<int32_t>(gridslot, i, -1));
    out.I32(ilastflash);
    for (int32_t i = 0; i < n; ++i) out.I16(At<int16_t>(gridrep, i, 0));
    out.I32(imaxrep);
    out.F64(dtgate);
    out.F32(fsepsec);
    out.I32(ncols);
    out.I32(nrows);
    out.I32(nrtsum);
    for (int32_t i = 0; i < n; ++i) out.I16(At<int16_t>(promptslot, i, -1));
    for (int32_t i = 0; i < n; ++i) out.I16(At<int16_t>(promptrep, i, 0));
    for (int32_t i = 0; i < n; ++i) {
        const FlashRecord f = At<FlashRecord>(flashes, i, FlashRecord{});
        out.F64(f.dtflash);
        out.I32(f.ix);
        out.I32(f.iy);
        out.I32(f.icx);
        out.I32(f.icy);
        // reserved1 and reserved2 are always written as 0, whatever the record holds.
        out.I32(0);
        out.I32(0);
        out.F32(f.fbright);
        out.F32(f.fsize);
        out.I32(f.ihit);
        out.F64(f.drt);
        out.F32(f.fdurms);
    }
    for (int32_t i = 0; i < m; ++i) {
        const ResponseRecord r = At<ResponseRecord>(responses, i, ResponseRecord{});
        out.F64(r.dtresp);
        out.F64(r.drtresp);
        out.I32(r.islot);
    }
    out.I32(rcscreen.left);
    out.I32(rcscreen.top);
    out.I32(rcscreen.right);
    out.I32(rcscreen.bottom);
    out.F64(dsumrt);
    out.F64(davgrt);
    out.I32(noutside);
    out.I32(nhits);
    out.I32(nearly);
    out.I32(nmissed);
    out.I32(bpending);
    out.I32(bunanswered);
    out.I32(nrepeats);
    out.F64(dreactime);
    out.F64(windisc);
    out.F64(dwindow);
    out.I32(imaxdly);
    out.F64(drtref);
    out.F64(dpromptrt);
    out.F64(dcentredly);
    out.I32(irampms);
    out.I32(irampstep);
    out.F32(frampgrow);
    out.F32(frampbright);
    out.F32(fnormused);
    out.F32(ffixhor);
    out.F32(ffixver);
    out.Bytes(reserved.data(), reserved.size());
    // Load reads this marker as a 32-bit word and then expects the 64-bit time; without it, that
    // word is itself the time.
    out.U32(kTimeMarker);
    out.I64(tmeasured);
}

void CRawdata::Load(ByteReader& in, int fileVersion, bool dynamicMode) {
    // Files of version 102 or later add the grid size, the prompt arrays, the flash durations and
    // the reference and ramp fields.
    const bool v102 = fileVersion >= 102;
    // Fields that are not in the block, such as fnormmin and fvalmax, keep this record's values
    // through the copy.
    CRawdata r = *this;
    // What follows the block belongs to this file alone: ReadRecordBlocks fills it.
    r.catches = CatchRecord{};
    r.display = DisplayConditions{};
    r.frames = FrameRecord{};
    r.otherBlocks.clear();
    r.qpcstart = in.I64();
    r.qpcfreq = in.I64();
    r.dqpcstart = in.F64();
    r.dqpcfreq = in.F64();
    const int32_t n = in.I32();
    const int32_t m = in.I32();
    // Every slot and response costs bytes in the block: counts that the rest of the file cannot
    // hold are refused before any allocation.
    const uint64_t perSlot = 4 + 2 + (v102 ? 4 : 0) + (v102 ? kFlashRecordBytes : kFlashRecordBytesV101);
    if (n < 0 || m < 0) {
        throw FormatError("Unexpected file format.\nThe measurement record has a negative number of slots.");
    }
    // Both products are taken in 64 bits. For example, n = 100 and m = 200 in a 102 file need 6600
    // + 4000 = 10600 unread bytes. The fixed fields that follow are not counted, so this is a
    // lower bound.
    if (static_cast<uint64_t>(n) * perSlot + static_cast<uint64_t>(m) * kResponseRecordBytes > in.Remaining()) {
        throw FormatError("Unexpected file format.\nThe measurement record claims " + std::to_string(n) +
                          " flash slots and " + std::to_string(m) +
                          " response slots, more than the file holds.");
    }
    const auto un = static_cast<size_t>(n);
    const auto um = static_cast<size_t>(m);
    r.nslots = n;
    r.nrespslots = m;
    r.nflashes = in.I32();
    r.nresps = in.I32();
    r.nscans = in.I32();
    r.gridslot.assign(un, 0);
    for (auto& v : r.gridslot) v = in.I32();
    r.ilastflash = in.I32();
    r.gridrep.assign(un, 0);
    for (auto& v : r.gridrep) v = in.I16();
    r.imaxrep = in.I32();
    r.dtgate = in.F64();
    r.fsepsec = in.F32();
    r.promptslot.assign(un, 0);
    r.promptrep.assign(un, 0);
    if (v102) {
        r.ncols = in.I32();
        r.nrows = in.I32();
        r.nrtsum = in.I32();
        for (auto& v : r.promptslot) v = in.I16();
        for (auto& v : r.promptrep) v = in.I16();
    } else {
        // Older files have no grid size; every slot counts towards the sum, and prompt slot j is
        // slot j itself.
        r.ncols = 0;
        r.nrows = 0;
        r.nrtsum = n;
        for (size_t j = 0; j < un; ++j) r.promptslot[j] = static_cast<int16_t>(j);
    }
    r.flashes.assign(un, FlashRecord{});
    for (auto& f : r.flashes) {
        f.dtflash = in.F64();
        f.ix = in.I32();
        f.iy = in.I32();
        f.icx = in.I32();
        f.icy = in.I32();
        f.reserved1 = in.I32();
        f.reserved2 = in.I32();
        f.fbright = in.F32();
        f.fsize = in.F32();
        f.ihit = in.I32();
        f.drt = in.F64();
        // Older flash records lack the duration (52 bytes instead of 56), so it reads as 0.
        f.fdurms = v102 ? in.F32() : 0.0f;
    }
    r.responses.assign(um, ResponseRecord{});
    for (auto& resp : r.responses) {
        resp.dtresp = in.F64();
        resp.drtresp = in.F64();
        resp.islot = in.I32();
    }
    r.rcscreen.left = in.I32();
    r.rcscreen.top = in.I32();
    r.rcscreen.right = in.I32();
    r.rcscreen.bottom = in.I32();
    r.dsumrt = in.F64();
    r.davgrt = in.F64();
    r.noutside = in.I32();
    r.nhits = in.I32();
    r.nearly = in.I32();
    r.nmissed = in.I32();
    r.bpending = in.I32();
    r.bunanswered = in.I32();
    r.nrepeats = in.I32();
    r.dreactime = in.F64();
    r.windisc = in.F64();
    r.dwindow = in.F64();
    r.imaxdly = in.I32();
    if (v102) {
        r.drtref = in.F64();
        r.dpromptrt = in.F64();
        r.dcentredly = in.F64();
        r.irampms = in.I32();
        r.irampstep = in.I32();
        r.frampgrow = in.F32();
        r.frampbright = in.F32();
        r.fnormused = in.F32();
    } else {
        // Older files have no reference response time, so the average response time is taken as
        // the reference.
        r.drtref = r.davgrt;
        r.dpromptrt = 0;
        r.dcentredly = 0;
        r.irampms = 0;
        r.irampstep = 0;
        r.frampgrow = 0;
        r.frampbright = 0;
        r.fnormused = 0;
    }
    r.ffixhor = in.F32();
    r.ffixver = in.F32();
    in.Bytes(r.reserved.data(), r.reserved.size());
    const uint32_t first = in.U32();
    // A first word other than the marker is an older 32-bit time, sign-extended to 64 bits.
    r.tmeasured = first == kTimeMarker ? in.I64() : static_cast<int64_t>(static_cast<int32_t>(first));

    // Forces fixation qualities into 0.001 … 100; a NaN fails both comparisons, which is why its
    // test comes last.
    auto clampQuality = [](float& q) {
        if (q <= 0.001f) q = 0.001f;
        else if (q >= 100.0f) q = 100.0f;
        else if (q != q) q = 0.001f;  // a NaN from a damaged file reads as the lowest quality
    };
    clampQuality(r.ffixhor);
    clampQuality(r.ffixver);
    // The cross-count checks run on the fully read copy, so a failing file still leaves this
    // record unchanged.
    if (const std::optional<std::string> problem = RecordCountProblem(r)) {
        throw FormatError("Unexpected file format.\n" + *problem);
    }
    // Neither array is in the block; in dynamic mode each gets one zero per loaded slot.
    if (dynamicMode) {
        r.fsensit.assign(un, 0.0f);
        r.fpromptrt.assign(un, 0.0f);
    }
    // bpromptrt is not stored, and it is cleared on every load.
    r.bpromptrt = 0;
    *this = std::move(r);
}

void CRawdata::SizeForRun(int32_t cols, int32_t rows, int32_t scans, int32_t n) {
    // A non-positive n gives zero slots and empty arrays.
    const size_t un = n > 0 ? static_cast<size_t>(n) : 0;
    ncols = cols;
    nrows = rows;
    nscans = scans;
    nslots = static_cast<int32_t>(un);
    // Each flash slot gets two response slots.
    nrespslots = static_cast<int32_t>(2 * un);
    flashes.assign(un, FlashRecord{});
    responses.assign(2 * un, ResponseRecord{});
    // −1 in gridslot and promptslot means no flash has been shown for that index yet.
    gridslot.assign(un, -1);
    gridrep.assign(un, 0);
    promptslot.assign(un, -1);
    promptrep.assign(un, 0);
    fsensit.assign(un, 0.0f);
    fpromptrt.assign(un, 0.0f);
}

bool CRawdata::SameStoredFields(const CRawdata& o) const {
    // Besides the reserved bytes, this also leaves out fsensit, fpromptrt, bpromptrt, fnormmin,
    // fvalmax, fvalmin and fnormref, which Load does not read from the block.
    return qpcstart == o.qpcstart && qpcfreq == o.qpcfreq && dqpcstart == o.dqpcstart &&
           dqpcfreq == o.dqpcfreq && ncols == o.ncols && nrows == o.nrows && nslots == o.nslots &&
           nrespslots == o.nrespslots && nflashes == o.nflashes && nresps == o.nresps && nrtsum == o.nrtsum &&
           nscans == o.nscans && gridslot == o.gridslot && ilastflash == o.ilastflash && gridrep == o.gridrep &&
           imaxrep == o.imaxrep && promptslot == o.promptslot && promptrep == o.promptrep && dtgate == o.dtgate &&
           fsepsec == o.fsepsec && flashes == o.flashes && responses == o.responses && rcscreen == o.rcscreen &&
           dsumrt == o.dsumrt && davgrt == o.davgrt && noutside == o.noutside && nhits == o.nhits &&
           nearly == o.nearly && nmissed == o.nmissed && bpending == o.bpending && bunanswered == o.bunanswered &&
           nrepeats == o.nrepeats && dreactime == o.dreactime && windisc == o.windisc && dwindow == o.dwindow &&
           imaxdly == o.imaxdly && drtref == o.drtref && dpromptrt == o.dpromptrt && dcentredly == o.dcentredly &&
           irampms == o.irampms && irampstep == o.irampstep && frampgrow == o.frampgrow &&
           frampbright == o.frampbright && fnormused == o.fnormused && ffixhor == o.ffixhor &&
           ffixver == o.ffixver && tmeasured == o.tmeasured && catches == o.catches && display == o.display &&
           frames == o.frames && otherBlocks == o.otherBlocks;
}

}  // namespace bv
