#pragma once
// What a comparison or a trend takes from one measurement document: its sensitivity map in
// degrees, its absolute sensitivity per grid position, its date, its comment and blind spot (for
// the eye), and the counts, fixation figures and reliability the pages show beside the maps.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AbsoluteSensitivity.h"
#include "analysis/DisplayRecord.h"
#include "analysis/Reliability.h"
#include "compare/EyeRule.h"
#include "compare/FieldMap.h"

namespace bv {

class CBlinkvaleDoc;

struct MeasurementFacts {
    std::string name;       // as the user gave it (path)
    int64_t measuredAt = 0; // seconds since 1970-01-01 00:00 UTC
    std::string comment;
    std::optional<TestedEye> blindSpotEye;  // the side its blind spot was found on
    bool blindSpotLocated = false;          // located by the run itself, not found in the grid's flashes
    std::optional<Degrees> blindSpotCentre; // where the run located it, in degrees
    FieldMap field;
    AbsoluteField absolute;  // S per grid position, from the flashes as stored
    int32_t hits = 0, missed = 0, outside = 0, repeats = 0;
    float fixationHorizontal = 0, fixationVertical = 0;  // percent
    Reliability reliability;  // from the catch trials; not measured in older files
    DisplayConditions display;  // the screen it was taken on; not recorded in older files
};

MeasurementFacts FactsOf(const CBlinkvaleDoc& doc, const std::string& name);

// Why a measurement without a map in degrees cannot be compared.
std::string NoFieldMessage(const std::string& name);

// The eye rule over a series (DecideEye): `given` (--eye), else each file's located blind spot,
// its comment, the side the grid's flashes showed the blind spot on.
EyeDecision DecideEyeOf(std::optional<TestedEye> given, const std::vector<MeasurementFacts>& measurements);

// One warning for each measurement of the series whose reliability is low, naming the file and
// the reasons. A warning only: such a series is still compared.
std::vector<std::string> LowReliabilityWarnings(const std::vector<MeasurementFacts>& measurements);

// "YYYY-MM-DD" of a time in UTC.
std::string UtcDate(int64_t seconds);

// 12:00 UTC of the day "YYYY-MM-DD" (years 1970 to 9999), in seconds since 1970-01-01 00:00 UTC:
// midday, so that the local date is the same day in nearly every time zone. Nothing for text
// that is not such a date (2026-02-30 included).
std::optional<int64_t> ParseUtcDate(std::string_view text);

}  // namespace bv
