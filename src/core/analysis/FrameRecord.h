#pragma once
// How the flashes of a run were shown, frame by frame: per flash slot the verdict, the frames
// asked and presented, the presented onset and offset, and the run's refresh period and display
// system. Stored in the tagged block "FRAM" after the raw record (document/TaggedBlocks.h),
// which version-103 readers leave unread; a record from a file without it is not `present`
// (the flashes were held on a timer, unverified).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace bv {

struct TaggedBlock;

// Stored as these numbers: do not renumber.
enum class FrameVerdict : int32_t {
    NotMeasured = 0,  // not held on frames (a ramp flash, a slot never shown)
    Exact = 1,        // shown on exactly the frames asked
    Short = 2,        // fewer frames
    Long = 3,         // more frames
    Discarded = 4,    // a frame of it was never shown
    Unverified = 5,   // the display system gave no (usable) feedback
};

// "exact", "short", "long", "discarded", "unverified"; "none" for NotMeasured.
const char* FrameVerdictName(FrameVerdict verdict);
std::optional<FrameVerdict> FrameVerdictFromName(std::string_view name);
// A flash that was held on frames but not shown as asked: its answer is not scored and it is
// shown again.
inline bool IsInvalidFlash(FrameVerdict v) { return v != FrameVerdict::NotMeasured && v != FrameVerdict::Exact; }

// The display systems a flash can be verified by; stored as these numbers.
enum class DisplaySystem : int32_t { None = 0, WaylandPresentation = 1, X11Present = 2, Virtual = 3 };
// "none", "wayland-presentation", "x11-present", "virtual".
const char* DisplaySystemName(DisplaySystem system);

struct FrameSlot {
    FrameVerdict verdict = FrameVerdict::NotMeasured;
    int32_t asked = 0;       // frames asked
    int32_t presented = 0;   // frames shown (0 when unknown)
    int64_t onsetNs = -1;    // presented onset, ns since the run's counter start; −1 unknown
    int64_t offsetNs = -1;   // presented offset (first unlit frame), likewise
    float measuredMs = 0;    // offset − onset; 0 when unknown
    bool operator==(const FrameSlot&) const = default;
};

struct FrameRecord {
    bool present = false;
    DisplaySystem system = DisplaySystem::None;
    int64_t periodNs = 0;           // refresh period the run's frame counts came from
    int32_t heldFlashes = 0;        // presentations held on frames, repeats included
    int32_t invalidFlashes = 0;     // of them not shown as asked (each was shown again or left unscored)
    std::vector<FrameSlot> entries;  // one per flash slot of the raw record ("slots" is a Qt macro)
    bool operator==(const FrameRecord&) const = default;

    // The slot's verdict; NotMeasured for a slot the record does not have.
    FrameVerdict VerdictOf(int64_t slot) const;
    // More than 5 % of the held presentations were not shown as asked.
    bool TooManyInvalid() const;
};

inline constexpr char kFrameBlockTag[5] = "FRAM";
inline constexpr uint16_t kFrameBlockVersion = 1;
inline constexpr size_t kFrameSlotBytes = 32;
inline constexpr size_t kFrameHeaderBytes = 24;

TaggedBlock EncodeFrameRecord(const FrameRecord& record);
// Throws FormatError, naming what is wrong, for a block that cannot be valid.
FrameRecord DecodeFrameRecord(const TaggedBlock& block);

}  // namespace bv
