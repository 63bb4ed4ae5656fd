/*
 * Runs the trend subcommand. It checks the options, then loads the series of files and computes
 * the per-cell and whole-field trend. It prints that trend either as text or as one JSON object,
 * and can also draw a page of it. AddTrendCommand registers the options with CLI11 into a shared
 * TrendOptions, and its callback runs Trend once parsing is done. Trend reports its outcome as the
 * exit status: 1 for bad options, the loader's status when loading fails, 2 when the trend cannot
 * be computed, and otherwise what the page writer returns, or 0.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "AbsoluteJson.h"
#include "CliPrompt.h"
#include "DisplayJson.h"
#include "Commands.h"
#include "JsonDump.h"
#include "MeasurementSeries.h"
#include "PageOutput.h"
#include "compare/SeriesTrend.h"
#include "view/AbsoluteTexts.h"
#include "view/SeriesPages.h"

namespace bv::cli {
namespace {

// Parsed command line of trend; seed is kept signed so a negative entry can be refused rather than
// wrapped.
struct TrendOptions {
    std::vector<std::string> files;
    std::string password;
    std::string eye;
    bool json = false;
    long long seed = 1;
    int permutations = kMinPermutations;
    PageOutput page;
};

// Builds the --json object: per-file names and dates in series order, one entry per cell with a
// slope placed at the cell's centre in degrees, the absolute-scale slope, the combined permutation
// test and a summary.
Json TrendJson(const Series& s, const SeriesTrend& t) {
    Json files = Json::array(), dates = Json::array(), cells = Json::array(), measurements = Json::array();
    for (const MeasurementFacts& m : s.measurements) {
        files.push_back(m.name);
        dates.push_back(UtcDate(m.measuredAt));
        measurements.push_back(MeasurementJson(m));
    }
    for (const CellTrend& c : t.result.cells) {
        const Degrees at = t.grid.Centre(c.cell);
        cells.push_back({{"x", at.x}, {"y", at.y}, {"n", c.n}, {"slope", c.slope}, {"p", c.p}});
    }
    const CombinedTest& k = t.result.combined;
    return {{"files", files},
            {"dates", dates},
            {"cells", cells},
            {"global", GlobalTrendJson(t.global)},
            {"combined", {{"statistic", k.statistic}, {"p", k.p}, {"permutations", k.permutations},
                          {"all_orders", k.allOrders}, {"smallest_p", k.smallestP},
                          {"level", kFieldWorseLevel},
                          {"level_reachable", WholeFieldVerdict(k) != FieldVerdict::kCannotReach},
                          {"verdict", WholeFieldText(k, s.measurements.size())}}},
            {"summary",
             {{"eye", s.eye ? Json(EyeName(*s.eye)) : Json(nullptr)},
              {"unit", "relative dB per year"},
              {"grid_step_deg", t.grid.step},
              {"cells", t.result.cells.size()},
              {"declining_cells", t.declining},
              {"cell_level", kCellDeclineLevel},
              {"measurements", measurements}}}};
}

// Text form: measurements with their reliability line, then a map of slopes laid out row by row
// over the common grid, then the counts and the whole-field test.
void PrintTrend(const Series& s, const SeriesTrend& t) {
    std::printf("Measurements in date order:\n");
    for (const MeasurementFacts& m : s.measurements) {
        std::printf("  %s  %s\n", UtcDate(m.measuredAt).c_str(), m.name.c_str());
        std::printf("              %s\n", ReliabilityTextLine(m).c_str());
    }
    std::printf("Eye: %s\n", s.eye ? EyeName(*s.eye) : "not named");
    std::printf("Common grid: %.1f deg cells, %zu with a slope\n", t.grid.step, t.result.cells.size());
    std::printf("Slope in dB per year (top row first, '.' no slope, '*' declining at p < %.2f):\n", kCellDeclineLevel);
    // Lookup by flat cell index, so cells without a slope stay null and print as '.'.
    std::vector<const CellTrend*> at(t.grid.Cells(), nullptr);
    for (const CellTrend& c : t.result.cells) at[c.cell] = &c;
    for (int32_t r = 0; r < t.grid.rows; ++r) {
        for (int32_t col = 0; col < t.grid.columns; ++col) {
            // Flat index is row * columns + column; with 4 columns, row 1 column 2 reads entry 6.
            const CellTrend* c =
                at[static_cast<size_t>(r) * static_cast<size_t>(t.grid.columns) + static_cast<size_t>(col)];
            if (c == nullptr) {
                std::printf("     .");
            } else {
                // Six characters wide like the "     ." above, so columns line up for slopes from
                // -9.9 to +9.9; '*' marks p below the cell level.
                std::printf(" %+4.1f%c", c->slope, c->p < kCellDeclineLevel ? '*' : ' ');
            }
        }
        std::printf("\n");
    }
    const CombinedTest& k = t.result.combined;
    std::printf("Declining cells: %zu of %zu\n", t.declining, t.result.cells.size());
    // permutations is cast to long long to match %lld.
    std::printf("Whole field: statistic %.2f, p = %.4f over %lld %s orders: %s\n", k.statistic, k.p,
                static_cast<long long>(k.permutations), k.allOrders ? "(all)" : "random",
                WholeFieldText(k, s.measurements.size()).c_str());
    std::printf("On the absolute scale: %s (one-sided, by the same permutation)\n", GlobalTrendLine(t.global).c_str());
}

int Trend(const TrendOptions& o) {
    // TooFewForTrend returns a message when the file count is too small, and an empty string
    // otherwise.
    if (const std::string few = TooFewForTrend(o.files.size()); !few.empty()) {
        std::cerr << few << '\n';
        return 1;
    }
    if (o.permutations < kMinPermutations) {
        std::cerr << "--permutations takes at least " << kMinPermutations << ".\n";
        return 1;
    }
    // Refusing negative seeds makes the uint64_t cast below keep the value.
    if (o.seed < 0) {
        std::cerr << "--seed takes a number from 0.\n";
        return 1;
    }
    // The page output is checked before any file is loaded, so a refused output costs no
    // decryption or permutation work.
    const bool drawPage = !o.page.out.empty();
    if (drawPage) {
        if (const int refused = CheckPageOutput(o.page); refused != 0) return refused;
    }
    int status = 0;
    // On failure LoadSeries leaves the exit status in status, and that status is returned as is.
    std::optional<Series> s = LoadSeries({o.files, o.password, o.eye}, status);
    if (!s) return status;
    bv::TrendOptions options;
    options.permutations = o.permutations;
    options.seed = static_cast<uint64_t>(o.seed);
    std::string error;
    const std::optional<SeriesTrend> t = TrendOfSeries(s->measurements, options, error, s->eye);
    if (!t) {
        std::cerr << error << '\n';
        return 2;
    }
    std::vector<std::string> labels;
    // Labels "test 1", "test 2", … follow series order, which is date order, and give one label
    // per measurement for the condition report.
    for (size_t i = 0; i < s->measurements.size(); ++i) labels.push_back("test " + std::to_string(i + 1));
    const ConditionReport conditions = SeriesConditions(*s, labels);
    if (o.json) {
        Json j = TrendJson(*s, *t);
        j["conditions"] = ConditionReportJson(conditions);
        std::cout << j.dump(2) << '\n';
    } else {
        PrintTrend(*s, *t);
        PrintConditions(conditions);
    }
    if (!drawPage) return 0;
    const TrendPageData page{s->measurements, s->eye, *t};
    const CGrafics kit(s->settings);
    // The drawing lambda captures page and kit by reference; both live until WritePageOutput
    // returns.
    return WritePageOutput(o.page, "Blinkvale trend", [&](Canvas& canvas, const Rect& area, bool paper) {
        DrawTrendPage(canvas, area, page, kit, paper);
    });
}

}  // namespace

// status is written from the callback during parsing, so the caller's int must outlive the parse.
void AddTrendCommand(CLI::App& app, int& status) {
    // Shared so the option storage CLI11 writes into stays alive in the callback after this
    // function returns.
    auto o = std::make_shared<TrendOptions>();
    CLI::App* cmd = app.add_subcommand(
        "trend", "Trend of one eye over three or more measurements: pointwise regression and a permutation test");
    cmd->add_option("FILES", o->files, "The .vft files, in any order (they are put in date order)")->required();
    cmd->add_option("--eye", o->eye, "left or right: the eye of all files (else from their comments)");
    cmd->add_option("--password", o->password, PasswordOptionHelp("Password of encrypted files"));
    cmd->add_flag("--json", o->json, "One JSON object with every cell and the combined test");
    cmd->add_option("--seed", o->seed, "Seed of the random orders of the permutation test")->capture_default_str();
    cmd->add_option("--permutations", o->permutations, "Random orders drawn when there are more than 5040 orders")
        ->capture_default_str();
    AddPageOutputOptions(*cmd, o->page, false);
    cmd->callback([o, &status] { status = Trend(*o); });
}

}  // namespace bv::cli
