/*
 * Implements the compare subcommand. It loads two measurement files of one eye as a series and
 * compares their fields cell by cell on a common grid, and also on the absolute scale through
 * CompareAbsolute. Output is either one JSON object or a text summary with a grid map, each
 * followed by the series' conditions. When a page output is asked for, a comparison page is drawn
 * afterwards using the series' settings. The options live in a shared CompareOptions that the
 * subcommand's callback reads after parsing.
 */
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
#include "compare/Comparison.h"
#include "compare/Deviation.h"
#include "view/AbsoluteTexts.h"
#include "view/SeriesPages.h"

namespace bv::cli {
namespace {

struct CompareOptions {
    std::string a, b;
    std::string password;
    std::string eye;
    bool json = false;
    PageOutput page;
};

// Each cell is given by its centre in degrees rather than by its grid index, so a reader needs no
// knowledge of the grid layout.
Json ComparisonJson(const Series& s, const Comparison& c, const Deviation& dev) {
    Json cells = Json::array();
    for (const CellDifference& d : c.cells) {
        const Degrees at = c.grid.Centre(d.cell);
        cells.push_back({{"x", at.x}, {"y", at.y}, {"a", d.a}, {"b", d.b}, {"diff", d.diff},
                         {"beyond_retest", d.beyondRetest}});
    }
    Json files = Json::array(), dates = Json::array(), measurements = Json::array();
    for (const MeasurementFacts& m : s.measurements) {
        files.push_back(m.name);
        dates.push_back(UtcDate(m.measuredAt));
        measurements.push_back(MeasurementJson(m));
    }
    // retest_limit_provisional is written as true in every object, matching the "(provisional)" in
    // the text output.
    return {{"files", files},
            {"dates", dates},
            {"cells", cells},
            {"total_deviation", TotalDeviationJson(dev)},
            {"pattern_deviation", PatternDeviationJson(dev)},
            {"summary",
             {{"eye", s.eye ? Json(EyeName(*s.eye)) : Json(nullptr)},
              {"unit", "relative dB"},
              {"grid_step_deg", c.grid.step},
              {"cells", c.summary.cells},
              {"worse", c.summary.worse},
              {"better", c.summary.better},
              {"mean_diff", c.summary.meanDiff},
              {"retest_limit", c.limitDb},
              {"retest_limit_provisional", true},
              {"measurements", measurements}}}};
}

void PrintComparison(const Series& s, const Comparison& c, const Deviation& dev) {
    // Indexes the first two measurements as A and B, as Compare does after LoadSeries succeeded
    // for the two files.
    const MeasurementFacts& a = s.measurements[0];
    const MeasurementFacts& b = s.measurements[1];
    std::printf("A: %s   measured %s\nB: %s   measured %s\n", a.name.c_str(), UtcDate(a.measuredAt).c_str(),
                b.name.c_str(), UtcDate(b.measuredAt).c_str());
    std::printf("Eye: %s\n", s.eye ? EyeName(*s.eye) : "not named");
    for (const MeasurementFacts* m : {&a, &b}) {
        std::printf("%s: hits %d   missed %d   outside window %d   repeats %d   fixation %.1f %% / %.1f %%\n",
                    m == &a ? "A" : "B", m->hits, m->missed, m->outside, m->repeats,
                    static_cast<double>(m->fixationHorizontal), static_cast<double>(m->fixationVertical));
    }
    std::printf("A: %s\nB: %s\n", ReliabilityTextLine(a).c_str(), ReliabilityTextLine(b).c_str());
    std::printf("Common grid: %.1f deg cells, %zu compared\n", c.grid.step, c.summary.cells);
    std::printf("Mean difference B - A: %+.2f dB\n", c.summary.meanDiff);
    std::printf("Beyond the test-retest limit of +-%.1f dB (provisional): %zu worse, %zu better\n", c.limitDb,
                c.summary.worse, c.summary.better);
    std::printf("On the absolute scale (S in dB below the strongest stimulus, never seen as 0 dB):\n  %s\n  %s\n  %s\n",
                TotalDeviationLine(dev).c_str(), PatternDeviationLine(dev).c_str(), PatternDetailLine(dev).c_str());
    std::printf("Difference B - A in dB (top row first, '.' outside either field, '*' beyond the limit):\n");
    // Lookup by cell number: cells without a difference stay null and print as '.'.
    std::vector<const CellDifference*> at(c.grid.Cells(), nullptr);
    for (const CellDifference& d : c.cells) at[d.cell] = &d;
    for (int32_t r = 0; r < c.grid.rows; ++r) {
        for (int32_t col = 0; col < c.grid.columns; ++col) {
            // The table is read row by row with index r * columns + col; with 9 columns, row 2
            // column 3 is cell 21.
            const CellDifference* d = at[static_cast<size_t>(r) * static_cast<size_t>(c.grid.columns) +
                                         static_cast<size_t>(col)];
            if (d == nullptr) {
                std::printf("     .");
            } else {
                // Each entry is usually six characters wide, like "     .": a space, the signed
                // value such as +1.5, then '*' or a space, which keeps the columns aligned.
                std::printf(" %+4.1f%c", d->diff, d->beyondRetest ? '*' : ' ');
            }
        }
        std::printf("\n");
    }
}

int Compare(const CompareOptions& o) {
    // The page output is checked before loading, so a refused output ends the command before any
    // password is asked.
    const bool drawPage = !o.page.out.empty();
    if (drawPage) {
        if (const int refused = CheckPageOutput(o.page); refused != 0) return refused;
    }
    int status = 0;
    const std::optional<Series> s = LoadSeries({{o.a, o.b}, o.password, o.eye}, status);
    // LoadSeries has set status for the refusal.
    if (!s) return status;
    const Comparison c = CompareFields(s->measurements[0].field, s->measurements[1].field);
    // Non-overlapping fields end with status 2 before anything is printed on standard output.
    if (c.cells.empty()) {
        std::cerr << "The two fields do not overlap: no cell to compare.\n";
        return 2;
    }
    const Deviation dev = CompareAbsolute(c.grid, s->measurements[0], s->measurements[1], s->eye);
    const ConditionReport conditions = SeriesConditions(*s, {"A", "B"});
    if (o.json) {
        Json j = ComparisonJson(*s, c, dev);
        j["conditions"] = ConditionReportJson(conditions);
        std::cout << j.dump(2) << '\n';
    } else {
        PrintComparison(*s, c, dev);
        PrintConditions(conditions);
    }
    // The text or JSON output is written even when a page is asked for; the page comes after it.
    if (!drawPage) return 0;
    const ComparePageData page = MakeComparePage(s->measurements[0], s->measurements[1], s->eye);
    const CGrafics kit(s->settings);
    // The command's status is WritePageOutput's result; the callback draws into the canvas and
    // area it is given, with paper telling which kind of output it is.
    return WritePageOutput(o.page, "Blinkvale comparison", [&](Canvas& canvas, const Rect& area, bool paper) {
        DrawComparePage(canvas, area, page, kit, paper);
    });
}

}  // namespace

void AddCompareCommand(CLI::App& app, int& status) {
    // Held by shared_ptr so the options outlive this function: CLI11 writes parsed values into
    // them, and the callback holds a copy of the pointer.
    auto o = std::make_shared<CompareOptions>();
    CLI::App* cmd = app.add_subcommand("compare", "Compare two measurements of one eye on a common grid in degrees");
    cmd->add_option("A", o->a, "The earlier .vft file")->required();
    cmd->add_option("B", o->b, "The later .vft file (the difference is B - A)")->required();
    cmd->add_option("--eye", o->eye, "left or right: the eye of both files (else from their comments)");
    cmd->add_option("--password", o->password, PasswordOptionHelp("Password of encrypted files"));
    cmd->add_flag("--json", o->json, "One JSON object with every cell and the summary");
    AddPageOutputOptions(*cmd, o->page, false);
    // status is captured by reference, so the caller's variable must outlive the parse.
    cmd->callback([o, &status] { status = Compare(*o); });
}

}  // namespace bv::cli
