#pragma once
// The files of a comparison or a trend: each opened as the program opens it, its map, date and
// figures taken, and the eye rule applied. Messages go to standard error; nothing is written.

#include <optional>
#include <string>
#include <vector>

#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"

namespace bv::cli {

struct SeriesRequest {
    std::vector<std::string> files;
    std::string password;
    std::string eye;  // --eye, empty when not given
};

struct Series {
    std::vector<MeasurementFacts> measurements;
    std::optional<TestedEye> eye;
};

// The measurements, or nothing with the reason printed; `status` then holds the exit status
// (1 wrong arguments, 2 a refused file or different eyes, 3 a wrong password).
std::optional<Series> LoadSeries(const SeriesRequest& request, int& status);

// Whether `path` ends in `tail` (".pdf"), in any case.
bool HasExtension(const std::string& path, const std::string& tail);

}  // namespace bv::cli
