#pragma once
// JSON views of the display conditions: one measurement's (info) and the comparison of two or
// more (compare, trend).

#include "JsonDump.h"
#include "analysis/DisplayRecord.h"
#include "compare/DisplayDifferences.h"

namespace bv::cli {

// The stored block's fields; {"recorded": false} for a file without it.
Json DisplayConditionsJson(const DisplayConditions& d);
// "conditions" of compare and trend: {"recorded": [..], "same": bool, "differences": [..],
// "unknown": [..], "lines": [..]}.
Json ConditionReportJson(const ConditionReport& r);

}  // namespace bv::cli
