#pragma once
// The lines in which the command-line tool, the pages and the protocol say what the absolute
// scale found: a measurement's mean sensitivity S, the total and pattern deviation of a
// comparison, the slope of the field mean of a trend. Each fits one page line (kLineChars).

#include <string>

#include "analysis/AbsoluteSensitivity.h"
#include "compare/Deviation.h"

namespace bv {

// "Mean sensitivity S: 15.4 dB (SD 2.9 dB), 58 seen, 2 never seen" (graded), with "seen / not
// seen only" for static and automatic flashes, or "Mean sensitivity S: none seen".
std::string MeanSensitivityLine(const AbsoluteField& field);
// "Total deviation B - A: mean -3.02 dB, limit -0.70 dB: worse"
std::string TotalDeviationLine(const Deviation& d);
// "Pattern deviation: spread 1.30 dB, limit 2.00 dB: not worse"
std::string PatternDeviationLine(const Deviation& d);
// "General height -1.87 dB, 2 cells below -6.0 dB, 1 censored"
std::string PatternDetailLine(const Deviation& d);
// "Field mean S: -0.98 dB per year, p = 0.008" or "Field mean S: no cell common to all tests"
std::string GlobalTrendLine(const GlobalTrend& g);
// The same in two short lines for the page: "Field mean S: -0.98 dB/yr", "p = 0.008 (one-sided)";
// the second empty when there is no slope.
std::string GlobalSlopeLine(const GlobalTrend& g);
std::string GlobalPLine(const GlobalTrend& g);

}  // namespace bv
