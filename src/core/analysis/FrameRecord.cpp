/*
 * Converts a run's frame-timing record to and from its tagged block, and gives the stored names of
 * verdicts and display systems. EncodeFrameRecord writes a 24-byte header (display system, refresh
 * period, held and invalid counts, slot count) and then one 32-byte entry per slot.
 * DecodeFrameRecord reads the fields back in the same order and checks each one as it goes. Any
 * damage, including a block that ends early, becomes a FormatError naming the field at fault.
 */
#include "analysis/FrameRecord.h"

#include <cmath>
#include <string>

#include "document/ByteArchive.h"
#include "document/TaggedBlocks.h"

namespace bv {
namespace {

// Every decoding failure passes through here, so each message starts with the same text and then
// names the damaged field; it never returns.
[[noreturn]] void Bad(const std::string& what) {
    throw FormatError("Unexpected file format.\nThe frame-timing block is damaged: " + what);
}

}  // namespace

const char* FrameVerdictName(FrameVerdict verdict) {
    switch (verdict) {
        case FrameVerdict::NotMeasured: return "none";
        case FrameVerdict::Exact: return "exact";
        case FrameVerdict::Short: return "short";
        case FrameVerdict::Long: return "long";
        case FrameVerdict::Discarded: return "discarded";
        case FrameVerdict::Unverified: return "unverified";
    }
    // Reached only for a value outside the enumerators, such as a number cast without a check.
    return "?";
}

std::optional<FrameVerdict> FrameVerdictFromName(std::string_view name) {
    // Tries each stored number from 0 up to Unverified (5) and compares names, so "none" gives
    // NotMeasured, while "?" or any unknown name gives nullopt.
    for (int32_t v = 0; v <= static_cast<int32_t>(FrameVerdict::Unverified); ++v) {
        if (name == FrameVerdictName(static_cast<FrameVerdict>(v))) return static_cast<FrameVerdict>(v);
    }
    return std::nullopt;
}

const char* DisplaySystemName(DisplaySystem system) {
    switch (system) {
        case DisplaySystem::None: return "none";
        case DisplaySystem::WaylandPresentation: return "wayland-presentation";
        case DisplaySystem::X11Present: return "x11-present";
        case DisplaySystem::Virtual: return "virtual";
    }
    return "?";
}

FrameVerdict FrameRecord::VerdictOf(int64_t slot) const {
    // An absent record, a negative slot or one past the end reads as NotMeasured rather than
    // failing, so callers may ask about any slot.
    if (!present || slot < 0 || slot >= static_cast<int64_t>(entries.size())) return FrameVerdict::NotMeasured;
    return entries[static_cast<size_t>(slot)].verdict;
}

bool FrameRecord::TooManyInvalid() const {
    // Integer form of invalid / held > 5 %: of 40 held flashes, 2 invalid gives 40 > 40, false,
    // while 3 gives 60 > 40, true; the product is widened to 64 bits first.
    return present && heldFlashes > 0 && static_cast<int64_t>(invalidFlashes) * 20 > heldFlashes;
}

TaggedBlock EncodeFrameRecord(const FrameRecord& r) {
    ByteWriter out;
    out.I32(static_cast<int32_t>(r.system));
    out.I64(r.periodNs);
    out.I32(r.heldFlashes);
    out.I32(r.invalidFlashes);
    // The count goes before the entries so that the decoder can check it against the bytes that
    // follow.
    out.U32(static_cast<uint32_t>(r.entries.size()));
    for (const FrameSlot& s : r.entries) {
        out.I32(static_cast<int32_t>(s.verdict));
        out.I32(s.asked);
        out.I32(s.presented);
        out.I64(s.onsetNs);
        out.I64(s.offsetNs);
        out.F32(s.measuredMs);
    }
    TaggedBlock block;
    block.tag = Tag(kFrameBlockTag);
    block.version = kFrameBlockVersion;
    block.bytes = std::move(out.Data());
    return block;
}

FrameRecord DecodeFrameRecord(const TaggedBlock& block) {
    FrameRecord r;
    // Any decoded block marks the record present, even one with no slots.
    r.present = true;
    ByteReader in(block.bytes);
    try {
        const int32_t system = in.I32();
        // 0 to 3 are exactly DisplaySystem's enumerators.
        if (system < 0 || system > 3) Bad("display system " + std::to_string(system) + ".");
        r.system = static_cast<DisplaySystem>(system);
        r.periodNs = in.I64();
        if (r.periodNs < 0 || r.periodNs > 1'000'000'000) Bad("a refresh period of " + std::to_string(r.periodNs) + " ns.");
        r.heldFlashes = in.I32();
        r.invalidFlashes = in.I32();
        // Invalid flashes are a subset of the held ones, so they can never outnumber them.
        if (r.heldFlashes < 0 || r.invalidFlashes < 0 || r.invalidFlashes > r.heldFlashes) {
            Bad(std::to_string(r.invalidFlashes) + " invalid of " + std::to_string(r.heldFlashes) + " flashes.");
        }
        const uint32_t count = in.U32();
        // Each slot takes exactly kFrameSlotBytes, so 10 slots need exactly 320 remaining bytes;
        // both a shortfall and trailing bytes fail. The 64-bit product cannot wrap, and the check
        // comes before resize, so a damaged count allocates nothing.
        if (static_cast<uint64_t>(count) * kFrameSlotBytes != in.Remaining()) {
            Bad(std::to_string(count) + " slots in " + std::to_string(in.Remaining()) + " bytes.");
        }
        r.entries.resize(count);
        for (FrameSlot& s : r.entries) {
            const int32_t verdict = in.I32();
            if (verdict < 0 || verdict > 5) Bad("a verdict of unknown kind " + std::to_string(verdict) + ".");
            s.verdict = static_cast<FrameVerdict>(verdict);
            s.asked = in.I32();
            s.presented = in.I32();
            if (s.asked < 0 || s.presented < 0) Bad("a negative frame count.");
            s.onsetNs = in.I64();
            s.offsetNs = in.I64();
            // −1 marks an unknown time; anything lower is refused.
            if (s.onsetNs < -1 || s.offsetNs < -1) Bad("a time before the start of the run.");
            if (s.onsetNs >= 0 && s.offsetNs >= 0 && s.offsetNs < s.onsetNs) Bad("an offset before its onset.");
            s.measuredMs = in.F32();
            if (!std::isfinite(s.measuredMs) || s.measuredMs < 0) Bad("a measured duration that is not a duration.");
            // An Exact flash needs both of its times known and every asked frame presented.
            if (s.verdict == FrameVerdict::Exact && (s.onsetNs < 0 || s.offsetNs < 0 || s.presented != s.asked)) {
                Bad("an exact flash without its frames.");
            }
        }
    } catch (const EndOfData&) {
        // A read past the end of the block arrives here as EndOfData and is reported like any
        // other damage.
        Bad("it ends early.");
    }
    return r;
}

}  // namespace bv
