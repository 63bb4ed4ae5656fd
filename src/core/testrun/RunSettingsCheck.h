#pragma once
// Settings that a test cannot run with, said in words before a run is attempted. The run
// controller refuses grids and ramps it cannot build; this adds what it would otherwise quietly
// correct (a focus ring of one colour, a flash colour set that does not exist), for callers that
// must not run on corrected settings, such as a scripted simulation.

#include <cstdint>

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

Status CheckRunSettings(const CParam& param);
// The same for a display refreshing every `refreshPeriodNs`: a flash must last one frame at least.
Status CheckRunSettings(const CParam& param, int64_t refreshPeriodNs);

}  // namespace bv
