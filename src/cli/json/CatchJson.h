#pragma once
// JSON views of a run's catch trials: the stored events (info, export) and the reliability
// figures computed from them (evaluate).

#include "JsonDump.h"
#include "analysis/RawData.h"
#include "analysis/Reliability.h"

namespace bv::cli {

// The stored block: settings used, located blind spot (pixels), events.
Json CatchRecordJson(const CatchRecord& record);
// One event, with its place in degrees when the calibration gives a scale.
Json CatchEventJson(const CatchEvent& e, const CRawdata& raw, float fscreen, float fdisthead);
// "reliability" of evaluate --json.
Json ReliabilityJson(const Reliability& r);

}  // namespace bv::cli
