/*
 * Loads several measurement files as one series for comparison and provides small helpers for its
 * text and JSON output. LoadSeries validates the eye option, then opens each file in one password
 * session. It stops at the first file that cannot be read or has an empty field. It then decides
 * the tested eye and prints warnings to standard error. SeriesConditions compares the display
 * conditions recorded with each measurement.
 */
#include "MeasurementSeries.h"

#include <cctype>
#include <cstdio>
#include <iostream>

#include "CatchJson.h"
#include "CliDocument.h"

namespace bv::cli {

// Only the path is lowered before comparing, so tail must be given in lower case: "A.VFT" matches
// ".vft", but "a.vft" does not match ".VFT".
bool HasExtension(const std::string& path, const std::string& tail) {
    if (path.size() < tail.size()) return false;
    for (size_t k = 0; k < tail.size(); ++k) {
        const char c = path[path.size() - tail.size() + k];
        if (std::tolower(static_cast<unsigned char>(c)) != tail[k]) return false;
    }
    return true;
}

std::string ReliabilityTextLine(const MeasurementFacts& m) {
    const Reliability& r = m.reliability;
    std::string line = ReliabilityLine(r);
    // The verdict is appended only for a measured reliability; otherwise the line stays as
    // ReliabilityLine gives it.
    if (r.measured) line += std::string(" - ") + VerdictName(r.verdict);
    return line;
}

Json MeasurementJson(const MeasurementFacts& m) {
    return {{"file", m.name},
            {"hits", m.hits},
            {"missed", m.missed},
            {"outside", m.outside},
            {"repeats", m.repeats},
            {"fixation_horizontal", Float32(m.fixationHorizontal)},
            {"fixation_vertical", Float32(m.fixationVertical)},
            {"reliability", ReliabilityJson(m.reliability)}};
}

std::optional<Series> LoadSeries(const SeriesRequest& request, int& status) {
    std::optional<TestedEye> given;
    // The eye name is checked before any file is opened. A bad name exits with status 1, and an
    // empty field or an undecidable eye with status 2.
    if (!request.eye.empty()) {
        given = ParseEyeName(request.eye);
        if (!given) {
            std::cerr << "--eye takes left or right (got \"" << request.eye << "\").\n";
            status = 1;
            return std::nullopt;
        }
    }
    Series series;
    CliSession session(PasswordFromArgsOrEnv(request.password));
    series.settings = session.Settings();
    for (const std::string& path : request.files) {
        // On a failed open, Open has set status, and the loop stops without reading the remaining
        // files.
        CBlinkvaleDoc* doc = session.Open(path, status);
        if (doc == nullptr) {
            std::cerr << path << ": cannot be read; nothing was compared.\n";
            return std::nullopt;
        }
        series.measurements.push_back(FactsOf(*doc, path));
        if (series.measurements.back().field.Empty()) {
            std::cerr << NoFieldMessage(path) << '\n';
            status = 2;
            return std::nullopt;
        }
    }
    // The given eye, if any, is weighed against all measurements together. This decision may
    // refuse the series or only produce warnings.
    const EyeDecision eye = DecideEyeOf(given, series.measurements);
    if (!eye.ok) {
        std::cerr << eye.error << '\n';
        status = 2;
        return std::nullopt;
    }
    for (const std::string& w : eye.warnings) std::cerr << "Warning: " << w << '\n';
    // A low one is named, never refused: its changes may be the person's answers, not the field.
    for (const std::string& w : LowReliabilityWarnings(series.measurements)) std::cerr << "Warning: " << w << '\n';
    series.eye = eye.eye;
    return series;
}

ConditionReport SeriesConditions(const Series& s, const std::vector<std::string>& labels) {
    std::vector<const DisplayConditions*> series;
    // The pointers point into s.measurements, so s must stay alive and unchanged while they are
    // used.
    for (const MeasurementFacts& m : s.measurements) series.push_back(&m.display);
    return CompareConditions(series, labels);
}

void PrintConditions(const ConditionReport& r) {
    std::printf("Display conditions:\n");
    for (const std::string& line : r.Lines()) std::printf("  %s\n", line.c_str());
}

}  // namespace bv::cli
