#pragma once
// The files of a comparison or a trend: each opened as the program opens it, its map, date and
// figures taken, and the eye rule applied. Messages go to standard error, among them a warning
// for each file whose reliability is low; nothing is written.

#include <optional>
#include <string>
#include <vector>

#include "JsonDump.h"
#include "compare/DisplayDifferences.h"
#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"
#include "params/Param.h"

namespace bv::cli {

struct SeriesRequest {
    std::vector<std::string> files;
    std::string password;
    std::string eye;  // --eye, empty when not given
};

struct Series {
    std::vector<MeasurementFacts> measurements;
    std::optional<TestedEye> eye;
    CParam settings;  // the user's settings file: the pages draw in the user's colours
};

// The measurements, or nothing with the reason printed; `status` then holds the exit status
// (1 wrong arguments, 2 a refused file or different eyes, 3 a wrong password).
std::optional<Series> LoadSeries(const SeriesRequest& request, int& status);

// "Fixation losses 2/14 · False pos. 1/12 (3 % by timing) · False neg. 0/8 - reliable" (or
// "Reliability not measured"): a file's line in the text output.
std::string ReliabilityTextLine(const MeasurementFacts& m);

// A file's counts, fixation figures and reliability, as compare and trend --json give them.
Json MeasurementJson(const MeasurementFacts& m);

// The display conditions of the series, each file against the one before it, named by `labels`.
ConditionReport SeriesConditions(const Series& s, const std::vector<std::string>& labels);
// Those as lines under "Display conditions:".
void PrintConditions(const ConditionReport& r);

// Whether `path` ends in `tail` (".pdf"), in any case.
bool HasExtension(const std::string& path, const std::string& tail);

}  // namespace bv::cli
