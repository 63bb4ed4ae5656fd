#pragma once
// JSON views of the absolute scale: a measurement's mean sensitivity S (evaluate), the total and
// pattern deviation of a comparison, and the slope of the field mean of a trend.

#include "JsonDump.h"
#include "analysis/AbsoluteSensitivity.h"
#include "compare/Deviation.h"

namespace bv::cli {

// "absolute" of evaluate --json: mean and SD of S over the positions seen, the counts, the scale.
Json AbsoluteFieldJson(const AbsoluteField& field);
// "total_deviation" and "pattern_deviation" of compare --json.
Json TotalDeviationJson(const Deviation& d);
Json PatternDeviationJson(const Deviation& d);
// "global" of trend --json: the slope of the field mean S and its one-sided p-value (null when
// the series has no cell in common).
Json GlobalTrendJson(const GlobalTrend& g);

}  // namespace bv::cli
