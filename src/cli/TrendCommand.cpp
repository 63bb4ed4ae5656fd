#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "JsonDump.h"
#include "MeasurementSeries.h"
#include "compare/CommonGrid.h"
#include "compare/Trend.h"

namespace bv::cli {
namespace {

struct TrendOptions {
    std::vector<std::string> files;
    std::string password;
    std::string eye;
    bool json = false;
    long long seed = 1;
    int permutations = kMinPermutations;
};

constexpr double kSecondsPerYear = 365.2425 * 86400;

struct SeriesTrend {
    CommonGrid grid;
    TrendResult result;
    size_t declining = 0;
};

Json TrendJson(const Series& s, const SeriesTrend& t) {
    Json files = Json::array(), dates = Json::array(), cells = Json::array();
    for (const MeasurementFacts& m : s.measurements) {
        files.push_back(m.name);
        dates.push_back(UtcDate(m.measuredAt));
    }
    for (const CellTrend& c : t.result.cells) {
        const Degrees at = t.grid.Centre(c.cell);
        cells.push_back({{"x", at.x}, {"y", at.y}, {"n", c.n}, {"slope", c.slope}, {"p", c.p}});
    }
    const CombinedTest& k = t.result.combined;
    return {{"files", files},
            {"dates", dates},
            {"cells", cells},
            {"combined", {{"statistic", k.statistic}, {"p", k.p}, {"permutations", k.permutations},
                          {"all_orders", k.allOrders}}},
            {"summary",
             {{"eye", s.eye ? Json(EyeName(*s.eye)) : Json(nullptr)},
              {"unit", "relative dB per year"},
              {"grid_step_deg", t.grid.step},
              {"cells", t.result.cells.size()},
              {"declining_cells", t.declining},
              {"cell_level", kCellDeclineLevel}}}};
}

void PrintTrend(const Series& s, const SeriesTrend& t) {
    std::printf("Measurements in date order:\n");
    for (const MeasurementFacts& m : s.measurements) std::printf("  %s  %s\n", UtcDate(m.measuredAt).c_str(), m.name.c_str());
    std::printf("Eye: %s\n", s.eye ? EyeName(*s.eye) : "not named");
    std::printf("Common grid: %.1f deg cells, %zu with a slope\n", t.grid.step, t.result.cells.size());
    std::printf("Slope in dB per year (top row first, '.' no slope, '*' declining at p < %.2f):\n", kCellDeclineLevel);
    std::vector<const CellTrend*> at(t.grid.Cells(), nullptr);
    for (const CellTrend& c : t.result.cells) at[c.cell] = &c;
    for (int32_t r = 0; r < t.grid.rows; ++r) {
        for (int32_t col = 0; col < t.grid.columns; ++col) {
            const CellTrend* c =
                at[static_cast<size_t>(r) * static_cast<size_t>(t.grid.columns) + static_cast<size_t>(col)];
            if (c == nullptr) {
                std::printf("     .");
            } else {
                std::printf(" %+4.1f%c", c->slope, c->p < kCellDeclineLevel ? '*' : ' ');
            }
        }
        std::printf("\n");
    }
    const CombinedTest& k = t.result.combined;
    std::printf("Declining cells: %zu of %zu\n", t.declining, t.result.cells.size());
    std::printf("Whole field: statistic %.2f, p = %.4f over %lld %s orders: %s\n", k.statistic, k.p,
                static_cast<long long>(k.permutations), k.allOrders ? "(all)" : "random",
                k.p < 0.05 ? "the field is getting worse" : "no significant worsening");
}

int Trend(const TrendOptions& o) {
    if (o.files.size() < static_cast<size_t>(kMinPointsPerCell)) {
        std::cerr << "A trend needs at least " << kMinPointsPerCell << " measurements (got " << o.files.size()
                  << ").\n";
        return 1;
    }
    if (o.permutations < kMinPermutations) {
        std::cerr << "--permutations takes at least " << kMinPermutations << ".\n";
        return 1;
    }
    if (o.seed < 0) {
        std::cerr << "--seed takes a number from 0.\n";
        return 1;
    }
    int status = 0;
    std::optional<Series> s = LoadSeries({o.files, o.password, o.eye}, status);
    if (!s) return status;
    // Date order; files of the same instant keep the order they were given in.
    std::stable_sort(s->measurements.begin(), s->measurements.end(),
                     [](const MeasurementFacts& x, const MeasurementFacts& y) { return x.measuredAt < y.measuredAt; });
    if (s->measurements.front().measuredAt == s->measurements.back().measuredAt) {
        std::cerr << "All measurements have the same date: no trend over time can be computed.\n";
        return 2;
    }
    SeriesTrend t;
    std::vector<FieldMap> maps;
    for (const MeasurementFacts& m : s->measurements) maps.push_back(m.field);
    t.grid = ChooseCommonGrid(maps);
    TrendInput in;
    const int64_t origin = s->measurements.front().measuredAt;
    for (const MeasurementFacts& m : s->measurements) {
        in.years.push_back(static_cast<double>(m.measuredAt - origin) / kSecondsPerYear);
        in.values.push_back(Resample(m.field, t.grid));
    }
    RemoveGeneralHeight(in);
    bv::TrendOptions options;
    options.permutations = o.permutations;
    options.seed = static_cast<uint64_t>(o.seed);
    t.result = AnalyseTrend(in, options);
    if (t.result.cells.empty()) {
        std::cerr << "No cell is covered by " << kMinPointsPerCell << " measurements of different dates: no trend.\n";
        return 2;
    }
    t.declining = static_cast<size_t>(std::count_if(t.result.cells.begin(), t.result.cells.end(),
                                                    [](const CellTrend& c) { return c.p < kCellDeclineLevel; }));
    if (o.json) {
        std::cout << TrendJson(*s, t).dump(2) << '\n';
    } else {
        PrintTrend(*s, t);
    }
    return 0;
}

}  // namespace

void AddTrendCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<TrendOptions>();
    CLI::App* cmd = app.add_subcommand(
        "trend", "Trend of one eye over three or more measurements: pointwise regression and a permutation test");
    cmd->add_option("FILES", o->files, "The .vft files, in any order (they are put in date order)")->required();
    cmd->add_option("--eye", o->eye, "left or right: the eye of all files (else from their comments)");
    cmd->add_option("--password", o->password, "Password of encrypted files (or BLINKVALE_PASSWORD)");
    cmd->add_flag("--json", o->json, "One JSON object with every cell and the combined test");
    cmd->add_option("--seed", o->seed, "Seed of the random orders of the permutation test")->capture_default_str();
    cmd->add_option("--permutations", o->permutations, "Random orders drawn when there are more than 5040 orders")
        ->capture_default_str();
    cmd->callback([o, &status] { status = Trend(*o); });
}

}  // namespace bv::cli
