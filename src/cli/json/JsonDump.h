#pragma once
// JSON views of what a file holds, with every number written so that it reads back to the
// same value: float32 with 9 significant digits, float64 with up to 17; NaN and the infinities,
// which JSON cannot hold as numbers, as the strings "NaN", "Infinity" and "-Infinity".

#include <nlohmann/json.hpp>

#include "params/Param.h"
#include "params/ParamKeys.h"

namespace bv::cli {

// Objects keep the order of the file and the key table.
using Json = nlohmann::ordered_json;

Json Float32(float v);
Json Float64(double v);
Json ParamValueJson(const CParam& param, const ParamKey& key);

}  // namespace bv::cli
