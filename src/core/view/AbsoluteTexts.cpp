/*
 * Formats analysis results as single lines using FormatLine's printf-style patterns. "%+" forces a
 * sign on deviations and slopes. Each trend function returns fixed text for an invalid trend
 * instead of reading its numbers.
 */
#include "view/AbsoluteTexts.h"

#include "view/Format.h"

namespace bv {

std::string MeanSensitivityLine(const AbsoluteField& f) {
    // With no seen position there is no mean to print, so only the number of positions appears.
    if (f.seenPositions == 0) return FormatLine("Mean sensitivity S: none seen of %zu", f.positions.size());
    return FormatLine("Mean sensitivity S: %.1f dB (SD %.1f dB), %zu seen, %zu never seen%s", f.meanDb, f.sdDb,
                      f.seenPositions, f.censored, f.Graded() ? "" : " (seen / not seen only)");
}

std::string TotalDeviationLine(const Deviation& d) {
    // Prints the negative of meanLimit, so a stored 0.70 reads "-0.70 dB".
    return FormatLine("Total deviation B - A: mean %+.2f dB, limit %+.2f dB: %s", d.meanTotal, -d.meanLimit,
                      d.meanWorse ? "worse" : "not worse");
}

std::string PatternDeviationLine(const Deviation& d) {
    return FormatLine("Pattern deviation: spread %.2f dB, limit %.2f dB: %s", d.patternSpread, d.spreadLimit,
                      d.spreadWorse ? "worse" : "not worse");
}

std::string PatternDetailLine(const Deviation& d) {
    return FormatLine("General height %+.2f dB, %zu cells below %+.1f dB, %zu censored", d.generalHeight,
                      d.cellsWorse, -d.cellLimit, d.censored);
}

std::string GlobalTrendLine(const GlobalTrend& g) {
    if (!g.valid) return "Field mean S: no cell common to all tests";
    return FormatLine("Field mean S: %+.2f dB per year, p = %.3f", g.slope, g.p);
}

std::string GlobalSlopeLine(const GlobalTrend& g) {
    if (!g.valid) return "Field mean S: no common cell";
    return FormatLine("Field mean S: %+.2f dB/yr", g.slope);
}

std::string GlobalPLine(const GlobalTrend& g) {
    // An empty string leaves the page's second line blank.
    if (!g.valid) return {};
    return FormatLine("p = %.3f (one-sided)", g.p);
}

}  // namespace bv
