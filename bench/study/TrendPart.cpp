// False positives and power of the trend's combined permutation test.

#include <cmath>
#include <cstdio>

#include "StudyParts.h"
#include "compare/CommonGrid.h"
#include "compare/Deviation.h"
#include "compare/Trend.h"

namespace bv::study {
namespace {

// What one series yields. valid stays false and the p values stay 1 when any test lacks a field.
struct SeriesOutcome {
    bool valid = false;
    double pAll = 1, pDeclining = 1;
    int insideCells = 0;         // grid cells whose centre lies in the last scotoma
    int insideDeclining = 0;     // of them, p < 0.05
    int outsideDeclining = 0;    // cells farther than the last radius + one step with p < 0.05
    int cells = 0;
    bool globalValid = false;
    double globalP = 1;  // the slope of the field mean S (absolute scale)
};

// Resamples every field onto one common grid, times each test in years since the first, and runs
// the permutation trend with both combined statistics on the same input. It also fits the
// field-mean slope. When last is given, cells are split by their distance from the final scotoma's
// centre, as in the compare part.
SeriesOutcome AnalyseSeries(const std::vector<MeasurementFacts>& tests, const Scotoma* last) {
    SeriesOutcome out;
    std::vector<FieldMap> maps;
    for (const MeasurementFacts& m : tests) {
        // One test without a field spoils the whole series.
        if (m.field.Empty()) return out;
        maps.push_back(m.field);
    }
    const CommonGrid grid = ChooseCommonGrid(maps);
    TrendInput in;
    for (const MeasurementFacts& m : tests) {
        in.years.push_back(static_cast<double>(m.measuredAt - tests.front().measuredAt) / kYear);
        in.values.push_back(Resample(m.field, grid));
    }
    // Applied once, before either analysis, so both statistics see the same adjusted values. The
    // global slope below takes the tests themselves, not in.values.
    RemoveGeneralHeight(in);
    TrendOptions all;
    all.statistic = CombinedStatistic::kAllCells;
    TrendOptions declining;
    declining.statistic = CombinedStatistic::kDecliningCells;
    const TrendResult rAll = AnalyseTrend(in, all);
    const TrendResult rDeclining = AnalyseTrend(in, declining);
    out.valid = true;
    out.pAll = rAll.combined.p;
    out.pDeclining = rDeclining.combined.p;
    out.cells = static_cast<int>(rAll.cells.size());
    const GlobalTrend global = FieldMeanTrend(grid, tests, in.years, std::nullopt, TrendOptions{});
    out.globalValid = global.valid;
    out.globalP = global.p;
    if (last) {
        for (const CellTrend& c : rAll.cells) {
            const Degrees at = grid.Centre(c.cell);
            const double r = std::hypot(at.x - last->x, at.y - last->y);
            // Cells between the radius and the radius plus one step fall in neither group. A cell
            // counts as declining when its p is below kDecliningCellLevel.
            if (r <= last->radius) {
                ++out.insideCells;
                out.insideDeclining += c.p < kDecliningCellLevel;
            } else if (r > last->radius + grid.step) {
                out.outsideDeclining += c.p < kDecliningCellLevel;
            }
        }
    }
    return out;
}

// Runs all count × kSeriesLength tests in parallel, then analyses the series in parallel. With r1
// > 0, each series carries one scotoma whose radius grows linearly from r0 to r1; with r1 = 0, the
// eye stays healthy.
std::vector<SeriesOutcome> RunSeries(const Options& o, Part part, int64_t count, double r0, double r1, Box field) {
    std::vector<std::vector<MeasurementFacts>> tests(static_cast<size_t>(count),
                                                     std::vector<MeasurementFacts>(kSeriesLength));
    std::vector<Scotoma> last(static_cast<size_t>(count));
    ForEachTask(count * kSeriesLength, o.threads, [&](int64_t i, AppState& app) {
        // Task i is test i % 5 of series i / 5, so i = 12 is test 2 of series 2.
        const int64_t series = i / kSeriesLength;
        const int k = static_cast<int>(i % kSeriesLength);
        ObserverSettings s;
        if (r1 > 0) {
            // The centre depends only on the series, so all five tests of a series share it.
            const Degrees at = o.growingAt ? *o.growingAt
                                           : PlaceScotoma(field, r1, Mix(o.seed ^ 0x7E4D ^ static_cast<uint64_t>(series)));
            // Radius at test k: with r0 = 3 and r1 = 9, tests 0, 2 and 4 get 3°, 6° and 9°.
            const Scotoma sc{at.x, at.y, r0 + (r1 - r0) * k / (kSeriesLength - 1.0), 1};
            s.scotomas.push_back(sc);
            // Only the last test's task writes this slot, and the slot is read only after every
            // task has joined.
            if (k == kSeriesLength - 1) last[static_cast<size_t>(series)] = sc;
        }
        tests[static_cast<size_t>(series)][static_cast<size_t>(k)] = RunSimulatedTest(app, MakeTest(o, part, series, k, s));
    });
    std::vector<SeriesOutcome> out(static_cast<size_t>(count));
    // This pass needs no program state, and each task writes only out[k].
    ForEachTask(count, o.threads, [&](int64_t i, AppState&) {
        const size_t k = static_cast<size_t>(i);
        out[k] = AnalyseSeries(tests[k], r1 > 0 ? &last[k] : nullptr);
    });
    return out;
}

}  // namespace

// Runs 500 stable and 300 growing series at scale 1 on the field of the first retest test. It then
// prints how often each statistic reaches p < 0.05: the false-positive rate for stable series and
// the power for growing ones.
void TrendErrors(const Options& o, const RetestResult& retest) {
    const Box field = Extent(retest.first.front().field);
    // With r0 = r1 = 0, the series has no scotoma.
    const std::vector<SeriesOutcome> stable = RunSeries(o, kStable, Scaled(o, 500), 0, 0, field);
    const std::vector<SeriesOutcome> growing = RunSeries(o, kGrowing, Scaled(o, 300), 3, 9, field);
    std::printf("\nTrend, combined permutation test at p < 0.05 (five tests over four years, all 120 orders)\n");
    if (o.growingAt) std::printf(" growing scotomas all centred at %.1f, %.1f\n", o.growingAt->x, o.growingAt->y);
    auto rate = [](const std::vector<SeriesOutcome>& v, bool declining) {
        Proportion p;
        for (const SeriesOutcome& s : v) {
            // Series with a failed test are left out of the total rather than counted as misses.
            if (!s.valid) continue;
            ++p.total;
            p.hits += (declining ? s.pDeclining : s.pAll) < 0.05;
        }
        return p;
    };
    std::printf(" statistic: -sum ln p over the cells with p < %.2f (the default)\n", kDecliningCellLevel);
    PrintProportion("false positives, stable healthy eye", rate(stable, true));
    PrintProportion("power, scotoma growing from 3° to 9°", rate(growing, true));
    std::printf(" statistic: -sum ln p over all cells (Fisher)\n");
    PrintProportion("false positives, stable healthy eye", rate(stable, false));
    PrintProportion("power, scotoma growing from 3° to 9°", rate(growing, false));
    auto globalRate = [](const std::vector<SeriesOutcome>& v) {
        Proportion p;
        for (const SeriesOutcome& s : v) {
            // The global slope has its own validity flag, so its totals can differ from those of
            // the combined tests.
            if (!s.globalValid) continue;
            ++p.total;
            p.hits += s.globalP < 0.05;
        }
        return p;
    };
    std::printf(" statistic: the slope of the field mean S (absolute scale)\n");
    PrintProportion("false positives, stable healthy eye", globalRate(stable));
    PrintProportion("power, scotoma growing from 3° to 9°", globalRate(growing));
    // Averages are taken over valid growing series only; when n = 0, the summary is not printed.
    double inside = 0, insideDeclining = 0, outsideDeclining = 0, cells = 0, n = 0;
    std::vector<double> pAll, pDeclining;
    for (const SeriesOutcome& s : growing) {
        if (!s.valid) continue;
        ++n;
        inside += s.insideCells;
        insideDeclining += s.insideDeclining;
        outsideDeclining += s.outsideDeclining;
        cells += s.cells;
        pAll.push_back(s.pAll);
        pDeclining.push_back(s.pDeclining);
    }
    if (n > 0) {
        std::printf(" growing scotoma, per series: %.1f cells with a slope, %.1f inside the last disc (%.1f of them with\n"
                    " p < 0.05), %.1f cells well outside with p < 0.05; median combined p %.3f (declining cells) and %.3f (all)\n",
                    cells / n, inside / n, insideDeclining / n, outsideDeclining / n, Percentile(pDeclining, 0.5),
                    Percentile(pAll, 0.5));
    }
}

}  // namespace bv::study
