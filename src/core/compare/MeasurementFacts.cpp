/*
 * Everything a comparison needs from one measured document is gathered into a MeasurementFacts.
 * DecideEyeOf and LowReliabilityWarnings work on lists of these. The date helpers convert between
 * Unix seconds and "YYYY-MM-DD" in UTC.
 */
#include "compare/MeasurementFacts.h"

#include <chrono>
#include <cstdio>

#include "analysis/BlindSpot.h"
#include "document/Document.h"
#include "settings/CommentCommand.h"

namespace bv {

MeasurementFacts FactsOf(const CBlinkvaleDoc& doc, const std::string& name) {
    MeasurementFacts f;
    const CRawdata& r = doc.m_raw;
    f.name = name;
    f.measuredAt = r.tmeasured;
    f.comment = DocumentComment(doc);
    // A blind spot found only in the grid still gives the eye, but a centre is kept only for one
    // found by the search.
    if (const BlindSpotCheck b = CheckBlindSpot(r, doc.m_paramSaved); b.found) {
        f.blindSpotEye = b.rightEye ? TestedEye::kRight : TestedEye::kLeft;
        f.blindSpotLocated = b.source == BlindSpotCheck::Source::Mapped;
        if (f.blindSpotLocated) f.blindSpotCentre = b.centre;
    }
    f.field = SensitivityFieldMap(doc.m_dense, r.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    f.absolute = AbsoluteSensitivity(r, doc.m_paramSaved);
    f.hits = r.nhits;
    f.missed = r.nmissed;
    f.outside = r.noutside;
    f.repeats = r.nrepeats;
    f.fixationHorizontal = r.ffixhor;
    f.fixationVertical = r.ffixver;
    f.reliability = AssessReliability(r);
    f.display = r.display;
    return f;
}

std::string NoFieldMessage(const std::string& name) {
    return name + ": the measurement has no sensitivity map in degrees (no map or no screen calibration); nothing "
                  "was compared.";
}

std::string UtcDate(int64_t seconds) {
    using namespace std::chrono;
    // floor rounds toward earlier days, so a negative number of seconds falls on the day before
    // rather than being rounded toward zero.
    const auto days = floor<std::chrono::days>(sys_seconds{std::chrono::seconds{seconds}});
    const year_month_day ymd{days};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

std::optional<int64_t> ParseUtcDate(std::string_view text) {
    using namespace std::chrono;
    // Only the exact form YYYY-MM-DD with digits is accepted.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (size_t k = starts[f]; k < starts[f] + lengths[f]; ++k) {
            if (text[k] < '0' || text[k] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (text[k] - '0');
        }
    }
    const year_month_day ymd{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                             day{static_cast<unsigned>(fields[2])}};
    // ok() refuses month 13 or a 31st in a 30-day month; years before 1970 are refused too.
    if (!ymd.ok() || fields[0] < 1970) return std::nullopt;
    // Gives noon UTC of that day, days × 86400 + 43200 (day 1 gives 129600), so UtcDate of the
    // result returns the same text.
    return sys_days{ymd}.time_since_epoch().count() * int64_t{86400} + 12 * 3600;
}

EyeDecision DecideEyeOf(std::optional<TestedEye> given, const std::vector<MeasurementFacts>& measurements) {
    std::vector<EyeEvidence> files;
    for (const MeasurementFacts& m : measurements) {
        EyeEvidence f;
        f.name = m.name;
        f.comment = m.comment;
        (m.blindSpotLocated ? f.located : f.grid) = m.blindSpotEye;
        files.push_back(std::move(f));
    }
    return DecideEye(given, files);
}

std::vector<std::string> LowReliabilityWarnings(const std::vector<MeasurementFacts>& measurements) {
    std::vector<std::string> out;
    for (const MeasurementFacts& m : measurements) {
        // Only a Low verdict gives a warning; other verdicts are passed over.
        if (m.reliability.verdict == Reliability::Verdict::Low)
            out.push_back(m.name + ": " + ReliabilityVerdictLine(m.reliability) + ".");
    }
    return out;
}

}  // namespace bv
