/*
 * Turns a measurement's recorded display conditions, and the comparison of conditions across
 * measurements, into JSON. Unknown values become null: negative numbers through OrNull, empty text
 * through TextOrNull, and non-positive sizes or refresh rates by their own tests.
 */
#include "DisplayJson.h"

namespace bv::cli {
namespace {

// Negative values mean unknown; zero is kept as a number.
Json OrNull(int64_t v) { return v < 0 ? Json(nullptr) : Json(v); }
Json TextOrNull(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

}  // namespace

Json DisplayConditionsJson(const DisplayConditions& d) {
    // A file without the block yields only {"recorded": false}.
    if (!d.present) return {{"recorded", false}};
    const StimulusConditions& s = d.stimulus;
    const double fraction = d.BacklightFraction();
    // BacklightFraction below 0 is written as null.
    return {{"recorded", true},
            {"taken_at", d.takenAt},
            {"source", d.source == DisplaySource::Simulated ? "simulated" : "system"},
            {"display", d.DisplayName()},
            {"connector", TextOrNull(d.connector)},
            {"connector_match", ConnectorMatchName(d.match)},
            {"maker", TextOrNull(d.maker)},
            {"product_code", OrNull(d.productCode)},
            {"model", TextOrNull(d.model)},
            {"serial_number", OrNull(d.serialNumber)},
            {"serial", TextOrNull(d.serial)},
            {"width", d.width > 0 ? Json(d.width) : Json(nullptr)},
            {"height", d.height > 0 ? Json(d.height) : Json(nullptr)},
            {"refresh_hz", d.refreshHz > 0 ? Json(Float64(d.refreshHz)) : Json(nullptr)},
            {"backlight", {{"device", TextOrNull(d.backlight)},
                           {"brightness", OrNull(d.brightness)},
                           {"max_brightness", OrNull(d.maxBrightness)},
                           {"actual_brightness", OrNull(d.actualBrightness)},
                           {"fraction", fraction >= 0 ? Json(Float64(fraction)) : Json(nullptr)}}},
            {"night_light", {{"state", ToggleName(d.nightLight)}, {"from", TextOrNull(d.nightLightFrom)}}},
            {"automatic_brightness", {{"state", ToggleName(d.autoBrightness)}, {"from", TextOrNull(d.autoBrightnessFrom)}}},
            {"stimulus", {{"icolset", s.colourSet},
                          {"flash_colour", s.flashRgb},
                          {"background_colour", s.backgroundRgb},
                          {"colours", d.ColourText()},
                          {"idynmode", s.dynamicMode},
                          {"iautomode", s.automaticMode},
                          {"flash_size", Float32(s.flashSize)},
                          {"crssdf", Float32(s.crssdf)},
                          {"crsmax", Float32(s.crsmax)},
                          {"fdycrsmax", Float32(s.fdycrsmax)},
                          {"fscreen", Float32(s.fscreen)},
                          {"fdisthead", Float32(s.fdisthead)},
                          {"screen_width", s.screenWidth},
                          {"screen_height", s.screenHeight}}}};
}

// Each difference names its two measurements through r.labels, so labels needs an entry for every
// index the differences use.
Json ConditionReportJson(const ConditionReport& r) {
    Json recorded = Json::array(), differences = Json::array(), unknown = Json::array(), lines = Json::array();
    for (bool b : r.recorded) recorded.push_back(b);
    for (const ConditionDifference& d : r.differences) {
        differences.push_back({{"what", d.what},
                               {"between", {r.labels[d.earlier], r.labels[d.later]}},
                               {"a", d.a},
                               {"b", d.b},
                               {"bias", d.bias}});
    }
    for (const std::string& u : r.unknown) unknown.push_back(u);
    for (const std::string& l : r.Lines()) lines.push_back(l);
    return {{"recorded", recorded}, {"same", r.same}, {"differences", differences}, {"unknown", unknown}, {"lines", lines}};
}

}  // namespace bv::cli
