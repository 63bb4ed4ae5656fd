#pragma once
// JSON views of what a file holds, with every number written so that it reads back to the
// same value: float32 with 9 significant digits, float64 with up to 17.

#include <nlohmann/json.hpp>

#include "analysis/RawData.h"
#include "document/DocumentFile.h"
#include "params/Param.h"
#include "params/ParamKeys.h"

namespace bv::cli {

nlohmann::json Float32(float v);
nlohmann::json ParamValueJson(const CParam& param, const ParamKey& key);
nlohmann::json HeaderJson(const FileHeader& header);
// Every settings key and the unkeyed fields a document carries.
nlohmann::json ParamJson(const CParam& param);
nlohmann::json RawJson(const CRawdata& raw);

}  // namespace bv::cli
