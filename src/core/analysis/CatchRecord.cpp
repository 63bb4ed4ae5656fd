/*
 * Writes a run's catch record as a tagged block and reads one back, checking every value as it is
 * read. Both sides use one fixed order: the blind spot, the three rates, the two counts, the extra
 * time, then an event count and the events. Any change to a field must be made in both functions
 * and reflected in kCatchEventBytes. Every invalid value, and an early end of data, ends decoding
 * with a FormatError.
 */
#include "analysis/CatchRecord.h"

#include <cmath>

#include "document/ByteArchive.h"
#include "document/TaggedBlocks.h"

namespace bv {
namespace {

// Every failure shares one prefix, so the reader sees one form of message whichever check fails.
[[noreturn]] void Bad(const std::string& what) {
    throw FormatError("Unexpected file format.\nThe catch-trial block is damaged: " + what);
}

// Returns the value it checked, so a read and its check fit in one expression. NaN and infinities
// are rejected.
double Finite(double v, const char* what) {
    if (!std::isfinite(v)) Bad(std::string(what) + " is not a number.");
    return v;
}

}  // namespace

const char* CatchKindName(CatchKind kind) {
    switch (kind) {
        case CatchKind::Locate: return "locate";
        case CatchKind::BlindSpot: return "blind_spot";
        case CatchKind::Blank: return "blank";
        case CatchKind::FalseNegative: return "false_negative";
        case CatchKind::StrayPress: return "stray_press";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

TaggedBlock EncodeCatchRecord(const CatchRecord& r) {
    ByteWriter out;
    out.I32(static_cast<int32_t>(r.blindSpot.status));
    out.I32(r.blindSpot.side);
    out.F64(r.blindSpot.x);
    out.F64(r.blindSpot.y);
    out.F64(r.blindSpot.sdX);
    out.F64(r.blindSpot.sdY);
    out.I32(r.blindSpot.locations);
    out.F32(r.blindSpotRate);
    out.F32(r.blankRate);
    out.F32(r.falseNegativeRate);
    out.I32(r.minBlindSpotChecks);
    out.I32(r.reminderPauses);
    out.F64(r.extraSeconds);
    // The count comes before the events so the decoder can check the block's length against it.
    out.U32(static_cast<uint32_t>(r.events.size()));
    // Each event writes 4+8+4+4+4+4+4+4+8+4 = 48 bytes, which must equal kCatchEventBytes.
    for (const CatchEvent& e : r.events) {
        out.I32(static_cast<int32_t>(e.kind));
        out.F64(e.onset);
        out.I32(e.x);
        out.I32(e.y);
        out.F32(e.size);
        out.F32(e.brightness);
        out.F32(e.durationMs);
        out.I32(e.answered);
        out.F64(e.rt);
        out.I32(e.gridIndex);
    }
    TaggedBlock block;
    block.tag = Tag(kCatchBlockTag);
    block.version = kCatchBlockVersion;
    block.bytes = std::move(out.Data());
    return block;
}

CatchRecord DecodeCatchRecord(const TaggedBlock& block) {
    CatchRecord r;
    // A record decoded from a block counts as measured, even when it holds no events.
    r.present = true;
    ByteReader in(block.bytes);
    try {
        const int32_t status = in.I32();
        // 0 to 2 are the three BlindSpotStatus values.
        if (status < 0 || status > 2) Bad("blind-spot status " + std::to_string(status) + ".");
        r.blindSpot.status = static_cast<BlindSpotStatus>(status);
        r.blindSpot.side = in.I32();
        if (r.blindSpot.side < -1 || r.blindSpot.side > 1) Bad("blind-spot side " + std::to_string(r.blindSpot.side) + ".");
        r.blindSpot.x = Finite(in.F64(), "the blind spot's place");
        r.blindSpot.y = Finite(in.F64(), "the blind spot's place");
        r.blindSpot.sdX = Finite(in.F64(), "the blind spot's uncertainty");
        r.blindSpot.sdY = Finite(in.F64(), "the blind spot's uncertainty");
        if (r.blindSpot.sdX < 0 || r.blindSpot.sdY < 0) Bad("a negative uncertainty.");
        r.blindSpot.locations = in.I32();
        if (r.blindSpot.locations < 0) Bad("a negative count of locations.");
        // A found blind spot must lie on side +1 or −1.
        if (r.blindSpot.status == BlindSpotStatus::Found && r.blindSpot.side == 0) Bad("a blind spot found on no side.");
        r.blindSpotRate = in.F32();
        r.blankRate = in.F32();
        r.falseNegativeRate = in.F32();
        for (float rate : {r.blindSpotRate, r.blankRate, r.falseNegativeRate}) {
            // The negated test also rejects a NaN rate.
            if (!(rate >= 0.0f && rate <= 1.0f)) Bad("a rate outside 0 … 1.");
        }
        r.minBlindSpotChecks = in.I32();
        r.reminderPauses = in.I32();
        if (r.minBlindSpotChecks < 0 || r.reminderPauses < 0) Bad("a negative count.");
        r.extraSeconds = Finite(in.F64(), "the extra time");
        const uint32_t count = in.U32();
        // For example, 3 events need exactly 144 remaining bytes; both short and trailing data are
        // refused. The check runs before resize, so a damaged count cannot force a large
        // allocation. The 64-bit product cannot overflow.
        if (static_cast<uint64_t>(count) * kCatchEventBytes != in.Remaining()) {
            Bad(std::to_string(count) + " events in " + std::to_string(in.Remaining()) + " bytes.");
        }
        r.events.resize(count);
        for (CatchEvent& e : r.events) {
            const int32_t kind = in.I32();
            // 1 to 5 are the CatchKind values; 0 is not one of them.
            if (kind < 1 || kind > 5) Bad("an event of unknown kind " + std::to_string(kind) + ".");
            e.kind = static_cast<CatchKind>(kind);
            e.onset = Finite(in.F64(), "an event's time");
            e.x = in.I32();
            e.y = in.I32();
            e.size = static_cast<float>(Finite(in.F32(), "an event's size"));
            e.brightness = static_cast<float>(Finite(in.F32(), "an event's brightness"));
            e.durationMs = static_cast<float>(Finite(in.F32(), "an event's duration"));
            e.answered = in.I32();
            if (e.answered != 0 && e.answered != 1) Bad("an answer flag of " + std::to_string(e.answered) + ".");
            e.rt = Finite(in.F64(), "a response time");
            e.gridIndex = in.I32();
            // −1 means the event repeats no grid position.
            if (e.gridIndex < -1) Bad("a grid position of " + std::to_string(e.gridIndex) + ".");
        }
    } catch (const EndOfData&) {
        Bad("it ends early.");
    }
    return r;
}

}  // namespace bv
