/*
 * Formats numbers and parameter values as JSON so they read back to the value that was stored.
 * float32 values go through nine-digit text, and non-finite values of either width become strings.
 */
#include "JsonDump.h"

#include "util/Overloaded.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bv::cli {
namespace {

// JSON has no NaN or infinity; as text they still read back (JavaScript's own spellings).
Json NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

// Finite doubles go to nlohmann as they are, which prints the shortest text that round-trips.
Json Float64(double v) { return std::isfinite(v) ? Json(v) : NonFinite(v); }

// Writing a float directly would print its widened double, so 0.1f would show as
// 0.10000000149011612; "%.9g" gives "0.100000001", whose double prints that short.
Json Float32(float v) {
    if (!std::isfinite(v)) return NonFinite(static_cast<double>(v));
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return std::strtod(text, nullptr);
}

// Chooses a formatter by the member pointer's type: floats and doubles through Float32 and
// Float64, uint8_t written as an int, and other integers and strings as they are.
Json ParamValueJson(const CParam& p, const ParamKey& key) {
    return std::visit(Overloaded{
                          [&](int32_t CParam::*f) { return Json(p.*f); },
                          [&](uint32_t CParam::*f) { return Json(p.*f); },
                          [&](int64_t CParam::*f) { return Json(p.*f); },
                          [&](float CParam::*f) { return Float32(p.*f); },
                          [&](double CParam::*f) { return Float64(p.*f); },
                          [&](uint8_t CParam::*f) { return Json(static_cast<int>(p.*f)); },
                          [&](std::string CParam::*f) { return Json(p.*f); },
                      },
                      key.field);
}

}  // namespace bv::cli
