#pragma once
// What the catch trials of a run leave behind: every catch presentation with its answer, the
// presses that no presentation explains, and the blind spot the run located. Stored in the
// tagged block "CTCH" after the raw record (document/TaggedBlocks.h), which version-103 readers
// leave unread; a record from a file without it is not `present` ("not measured").
//
// Places are pixels of the run's drawing area, as the flash records have them; times are
// seconds since the record's counter start, as dtflash.

#include <cstdint>
#include <string>
#include <vector>

namespace bv {

struct TaggedBlock;

enum class CatchKind : int32_t {
    Locate = 1,         // a flash that looks for the blind spot before the grid (or again later)
    BlindSpot = 2,      // a check at the located blind spot: a press is a fixation loss
    Blank = 3,          // a presentation with nothing drawn: a press is a false positive
    FalseNegative = 4,  // a much stronger flash where a flash was seen: a miss is a false negative
    StrayPress = 5,     // a press that no presentation explains (onset = time of the press)
};

const char* CatchKindName(CatchKind kind);

struct CatchEvent {
    CatchKind kind = CatchKind::Blank;
    double onset = 0;        // s
    int32_t x = 0, y = 0;    // pixels; 0 for blanks and stray presses
    float size = 0;          // relative to the screen height, as drawn; 0 when nothing was drawn
    float brightness = 0;
    float durationMs = 0;
    int32_t answered = 0;    // 1: pressed inside its window
    double rt = 0;           // s from onset to the press, when answered
    int32_t gridIndex = -1;  // FalseNegative: the sequence entry of the position it repeats
    bool operator==(const CatchEvent&) const = default;
};

enum class BlindSpotStatus : int32_t { NotTried = 0, Found = 1, NotFound = 2 };

struct LocatedBlindSpot {
    BlindSpotStatus status = BlindSpotStatus::NotTried;
    int32_t side = 0;        // +1 right of fixation (a right eye), −1 left
    double x = 0, y = 0;     // centre, pixels
    double sdX = 0, sdY = 0; // standard uncertainty of the centre, pixels
    int32_t locations = 0;   // times it was located in the run (more than one: located again)
    bool operator==(const LocatedBlindSpot&) const = default;
};

struct CatchRecord {
    bool present = false;
    // The rates the run used (fractions of the grid presentations) and its minimum of checks.
    float blindSpotRate = 0, blankRate = 0, falseNegativeRate = 0;
    int32_t minBlindSpotChecks = 0;
    LocatedBlindSpot blindSpot;
    int32_t reminderPauses = 0;  // pauses that asked the person to watch the ring
    double extraSeconds = 0;     // time the catch presentations and the locating added
    std::vector<CatchEvent> events;
    bool operator==(const CatchRecord&) const = default;
};

inline constexpr char kCatchBlockTag[5] = "CTCH";
inline constexpr uint16_t kCatchBlockVersion = 1;
inline constexpr size_t kCatchEventBytes = 48;

TaggedBlock EncodeCatchRecord(const CatchRecord& record);
// Throws FormatError, naming what is wrong, for a block that cannot be valid.
CatchRecord DecodeCatchRecord(const TaggedBlock& block);

}  // namespace bv
