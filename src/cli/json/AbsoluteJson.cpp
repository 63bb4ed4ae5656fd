/*
 * Turns the absolute-scale results into JSON objects for evaluate, compare and trend, writing
 * doubles through Float64 so non-finite values become strings.
 */
#include "AbsoluteJson.h"

namespace bv::cli {

Json AbsoluteFieldJson(const AbsoluteField& f) {
    // With no position seen, the mean and SD are null instead of numbers, while the counts are
    // still written.
    const bool any = f.seenPositions > 0;
    return {{"mean_db", any ? Json(Float64(f.meanDb)) : Json(nullptr)},
            {"sd_db", any ? Json(Float64(f.sdDb)) : Json(nullptr)},
            {"positions", f.positions.size()},
            {"seen", f.seenPositions},
            {"censored", f.censored},
            {"floor_db", kSensitivityFloorDb},
            {"mode_scale", AbsoluteScaleName(f.scale)}};
}

Json TotalDeviationJson(const Deviation& d) {
    return {{"mean_db", Float64(d.meanTotal)}, {"limit_db", d.meanLimit}, {"worse", d.meanWorse}};
}

Json PatternDeviationJson(const Deviation& d) {
    return {{"spread_db", Float64(d.patternSpread)},
            {"limit_db", d.spreadLimit},
            {"worse", d.spreadWorse},
            {"general_height_db", Float64(d.generalHeight)},
            {"cells", d.counted},
            {"cells_censored", d.censored},
            {"cells_worse", d.cellsWorse},
            {"cell_limit_db", d.cellLimit}};
}

Json GlobalTrendJson(const GlobalTrend& g) {
    // An invalid trend keeps both keys with null values, so the object has the same shape either
    // way.
    if (!g.valid) return {{"slope_db_per_year", nullptr}, {"p", nullptr}};
    return {{"slope_db_per_year", Float64(g.slope)}, {"p", Float64(g.p)}};
}

}  // namespace bv::cli
