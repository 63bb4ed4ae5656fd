#pragma once
// JSON views of what a file holds, with every number written so that it reads back to the
// same value: float32 with 9 significant digits, float64 with up to 17.

#include <nlohmann/json.hpp>

#include "analysis/RawData.h"
#include "document/DocumentFile.h"
#include "params/Param.h"
#include "params/ParamKeys.h"

namespace bv::cli {

// Objects keep the order of the file and the key table.
using Json = nlohmann::ordered_json;

Json Float32(float v);
Json ParamValueJson(const CParam& param, const ParamKey& key);
Json HeaderJson(const FileHeader& header);
// Every settings key and the unkeyed fields a document carries.
Json ParamJson(const CParam& param);
Json RawJson(const CRawdata& raw);

}  // namespace bv::cli
