// The absolute scale beside the relative one: the retest limits of S, general losses, scotomas
// found by total and by pattern deviation, and the trend of a field that dims a little every year.
//
// Limits come from the retest pairs; every rate of false alarms is measured on other healthy
// tests (the 0 dB condition and the stable series), so that no limit is judged on the tests that
// set it.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "StudyParts.h"
#include "compare/CommonGrid.h"
#include "compare/Comparison.h"
#include "compare/Deviation.h"
#include "util/SampleStats.h"

namespace bv::study {
namespace {

// What one pair gives on both scales.
struct PairOutcome {
    // Stays false when any of the four maps is empty; callers skip such pairs.
    bool valid = false;
    Deviation deviation;     // absolute: B against A
    Comparison relative;     // the relative map's comparison
};

// The relative comparison runs first, and its grid is reused for the absolute deviation, so both
// scales judge the same cells.
PairOutcome ComparePair(const MeasurementFacts& a, const MeasurementFacts& b) {
    PairOutcome out;
    if (a.field.Empty() || b.field.Empty() || a.absolute.Empty() || b.absolute.Empty()) return out;
    out.relative = CompareFields(a.field, b.field);
    out.deviation = CompareAbsolute(out.relative.grid, a, b, std::nullopt);
    out.valid = true;
    return out;
}

// A test of the healthy eye with the whole field `lossDb` dimmer (0: healthy).
ObserverSettings Dimmed(double lossDb) {
    ObserverSettings s;
    // Scales the centre threshold by 10^(L/10): 3 dB gives about × 2.0 and 6 dB about × 4.0, while
    // 0 dB leaves it unchanged.
    s.thresholdCentre *= std::pow(10.0, lossDb / 10.0);
    return s;
}

}  // namespace

AbsoluteLimits AbsoluteRetest(const RetestResult& retest) {
    std::vector<double> cellTd, absCellTd, absCellPd, meanTd, spread;
    size_t pairs = 0;
    for (size_t k = 0; k < retest.first.size(); ++k) {
        const PairOutcome p = ComparePair(retest.first[k], retest.second[k]);
        if (!p.valid) continue;
        ++pairs;
        for (const DeviationCell& c : p.deviation.cells) {
            // Blind-spot and censored cells are left out of the cell lists only; the pair's
            // meanTotal and patternSpread come from the deviation as computed.
            if (c.blindSpot || c.censored) continue;
            cellTd.push_back(c.total);
            absCellTd.push_back(std::abs(c.total));
            absCellPd.push_back(std::abs(c.pattern));
        }
        meanTd.push_back(p.deviation.meanTotal);
        spread.push_back(p.deviation.patternSpread);
    }
    AbsoluteLimits l;
    // Stored as a positive number: a 5th percentile of −0.8 dB gives 0.8, and callers flag a mean
    // TD below −0.8 dB.
    l.meanTotal = -Percentile(meanTd, 0.05);
    l.spread = Percentile(spread, 0.95);
    // One-sided 95th percentiles of the absolute cell TD and PD serve as the cell limits in
    // AbsoluteScotomas.
    l.cellTotal = Percentile(absCellTd, 0.95);
    l.cellPattern = Percentile(absCellPd, 0.95);
    std::printf("\nThe absolute scale S: test-retest (the same %zu pairs; cells outside the blind spot, no censored ones)\n",
                pairs);
    std::printf("  per cell, TD = S_B - S_A: SD %.2f dB, 95 %% limits %+.2f … %+.2f dB, 95th percentile of |TD| %.2f dB,\n"
                "  of |PD| %.2f dB (the cell limits below)\n",
                SampleSd(cellTd), Percentile(cellTd, 0.025), Percentile(cellTd, 0.975), l.cellTotal, l.cellPattern);
    std::printf("  mean TD of a pair: mean %+.2f dB, SD %.2f dB, 5th percentile %+.2f dB (the limit: worse below %+.2f dB)\n",
                SampleMean(meanTd), SampleSd(meanTd), -l.meanTotal, -l.meanTotal);
    std::printf("  pattern spread (SD of PD): median %.2f dB, 95th percentile %.2f dB (the limit)\n", Percentile(spread, 0.5),
                l.spread);
    return l;
}

void GeneralLoss(const Options& o, const RetestResult& retest, const AbsoluteLimits& l) {
    const double losses[] = {0, 1, 3, 6};
    // Capped at the number of retest pairs, because test k of each condition is paired with
    // retest.first[k].
    const int64_t perCondition = std::min<int64_t>(Scaled(o, 100), static_cast<int64_t>(retest.first.size()));
    std::vector<MeasurementFacts> tests(static_cast<size_t>(4 * perCondition));
    ForEachTask(static_cast<int64_t>(tests.size()), o.threads, [&](int64_t i, AppState& app) {
        // i / perCondition picks the loss: with 100 per condition, i = 250 gives losses[2] = 3 dB.
        tests[static_cast<size_t>(i)] = RunSimulatedTest(app, MakeTest(o, kGeneral, i, 0, Dimmed(losses[i / perCondition])));
    });
    std::printf("\nA general loss: the whole field dimmer by L dB, against a healthy baseline of the same eye\n"
                "  (0 dB: other healthy tests, the false alarms). Absolute: worse when the mean TD < %+.2f dB;\n"
                "  pattern: spread > %.2f dB. Relative: today's compare, cells worse of those compared, mean B - A.\n",
                -l.meanTotal, l.spread);
    std::printf("  %-6s %16s %14s %18s %16s %14s\n", "loss", "mean TD", "found by TD", "pattern changed", "relative worse",
                "relative mean");
    for (int c = 0; c < 4; ++c) {
        Proportion found, pattern;
        std::vector<double> meanTd, relWorse, relMean;
        for (int64_t k = 0; k < perCondition; ++k) {
            // The baseline is the first test of a retest pair and the other test is a new one, so
            // the 0 dB row measures false alarms on other healthy tests.
            const PairOutcome p =
                ComparePair(retest.first[static_cast<size_t>(k)], tests[static_cast<size_t>(c * perCondition + k)]);
            if (!p.valid) continue;
            ++found.total;
            ++pattern.total;
            // A true comparison adds 1 to hits.
            found.hits += p.deviation.meanTotal < -l.meanTotal;
            pattern.hits += p.deviation.patternSpread > l.spread;
            meanTd.push_back(p.deviation.meanTotal);
            const ComparisonSummary& s = p.relative.summary;
            // Percentage of compared cells found worse, or 0 when no cell was compared.
            relWorse.push_back(s.cells > 0 ? 100.0 * static_cast<double>(s.worse) / static_cast<double>(s.cells) : 0);
            relMean.push_back(s.meanDiff);
        }
        std::printf("  %3.0f dB %+8.2f ± %.2f dB %8.1f %% %9s %8.1f %% %10s %8.1f %% %+10.2f dB   (%lld pairs)\n",
                    losses[c], SampleMean(meanTd), SampleSd(meanTd), 100 * found.Value(), "", 100 * pattern.Value(), "",
                    SampleMean(relWorse), SampleMean(relMean), static_cast<long long>(found.total));
    }
}

void AbsoluteScotomas(const Options& o, const RetestResult& retest, const AbsoluteLimits& l) {
    const double radii[] = {3, 5, 8};
    const int64_t perCondition = std::min<int64_t>(Scaled(o, 100), static_cast<int64_t>(retest.first.size()));
    // Uses front(), so retest.first must not be empty; the disc is placed within this field's
    // extent.
    const Box field = Extent(retest.first.front().field);
    struct Case {
        MeasurementFacts facts;
        Scotoma scotoma;
    };
    std::vector<Case> cases(static_cast<size_t>(3 * perCondition));
    ForEachTask(static_cast<int64_t>(cases.size()), o.threads, [&](int64_t i, AppState& app) {
        Scotoma sc;
        sc.radius = radii[i / perCondition];
        sc.depth = 0.5;
        // The placement seed mixes o.seed, a constant and the case index, so each case gets its
        // own position.
        const Degrees at = PlaceScotoma(field, sc.radius, Mix(o.seed ^ 0xAB5 ^ static_cast<uint64_t>(i)));
        sc.x = at.x;
        sc.y = at.y;
        ObserverSettings observer;
        observer.scotomas.push_back(sc);
        cases[static_cast<size_t>(i)] = {RunSimulatedTest(app, MakeTest(o, kGeneral, 1000 + i, 0, observer)), sc};
    });
    std::printf("\nHalf-depth scotomas (3 dB) on both scales: found when a cell inside the disc is flagged; the cell\n"
                "  limits: TD < -%.2f dB, PD < -%.2f dB, relative B - A < -%.2f dB; outside: the share of cells well\n"
                "  outside the disc not flagged\n",
                l.cellTotal, l.cellPattern, retest.limit);
    std::printf("  %-6s %14s %14s %14s %14s %14s %14s\n", "radius", "TD found", "TD outside", "PD found", "PD outside",
                "rel. found", "rel. outside");
    for (int c = 0; c < 3; ++c) {
        Proportion tdFound, pdFound, relFound, tdClear, pdClear, relClear;
        for (int64_t k = 0; k < perCondition; ++k) {
            const Case& cs = cases[static_cast<size_t>(c * perCondition + k)];
            const PairOutcome p = ComparePair(retest.first[static_cast<size_t>(k)], cs.facts);
            if (!p.valid) continue;
            bool td = false, pd = false, rel = false;
            auto where = [&](size_t cell) {
                const Degrees at = p.relative.grid.Centre(cell);
                const double r = std::hypot(at.x - cs.scotoma.x, at.y - cs.scotoma.y);
                // Returns 1 inside the disc and −1 beyond radius plus one grid step; cells in the
                // ring between return 0 and count toward neither rate. With radius 5 and step 2, r
                // = 6 gives 0 and r = 7.5 gives −1.
                return r <= cs.scotoma.radius ? 1 : r > cs.scotoma.radius + p.relative.grid.step ? -1 : 0;
            };
            for (const DeviationCell& d : p.deviation.cells) {
                // Blind-spot cells are skipped for TD and PD only; the relative loop below checks
                // every compared cell.
                if (d.blindSpot) continue;
                const int w = where(d.cell);
                // A cell is flagged only when it is below the negative limit, so an improvement
                // never counts.
                const bool ft = d.total < -l.cellTotal, fp = d.pattern < -l.cellPattern;
                if (w > 0) {
                    td = td || ft;
                    pd = pd || fp;
                } else if (w < 0) {
                    ++tdClear.total;
                    tdClear.hits += !ft;
                    ++pdClear.total;
                    pdClear.hits += !fp;
                }
            }
            for (const CellDifference& d : p.relative.cells) {
                const int w = where(d.cell);
                const bool f = d.diff < -retest.limit;
                if (w > 0) rel = rel || f;
                else if (w < 0) {
                    ++relClear.total;
                    relClear.hits += !f;
                }
            }
            // Each valid pair counts once per scale, and a scotoma counts as found when any cell
            // inside the disc was flagged.
            ++tdFound.total;
            ++pdFound.total;
            ++relFound.total;
            tdFound.hits += td;
            pdFound.hits += pd;
            relFound.hits += rel;
        }
        std::printf("  %4.0f°  %12.1f %% %12.1f %% %12.1f %% %12.1f %% %12.1f %% %12.1f %%   (%lld pairs)\n", radii[c],
                    100 * tdFound.Value(), 100 * tdClear.Value(), 100 * pdFound.Value(), 100 * pdClear.Value(),
                    100 * relFound.Value(), 100 * relClear.Value(), static_cast<long long>(tdFound.total));
    }
}

void DimmingTrend(const Options& o) {
    // A small stable control; the trend part gives this statistic's false positives on its 500 series.
    const int64_t count = Scaled(o, 100);
    const double rates[] = {0, 1};  // dB a year
    std::vector<std::vector<MeasurementFacts>> series(static_cast<size_t>(2 * count),
                                                      std::vector<MeasurementFacts>(kSeriesLength));
    // Runs 2 × count series of kSeriesLength tests. i splits into series s and position k; the
    // first count series are stable, and the rest dim by k dB at test k.
    ForEachTask(2 * count * kSeriesLength, o.threads, [&](int64_t i, AppState& app) {
        const int64_t s = i / kSeriesLength;
        const int k = static_cast<int>(i % kSeriesLength);
        series[static_cast<size_t>(s)][static_cast<size_t>(k)] =
            RunSimulatedTest(app, MakeTest(o, kDimming, s, k, Dimmed(rates[s / count] * k)));
    });
    std::printf("\nTrend of the field mean S (five tests over four years, the permutation test of the global slope)\n");
    for (int c = 0; c < 2; ++c) {
        Proportion found;
        std::vector<double> slopes;
        for (int64_t j = 0; j < count; ++j) {
            const std::vector<MeasurementFacts>& tests = series[static_cast<size_t>(c * count + j)];
            std::vector<FieldMap> maps;
            std::vector<double> years;
            bool ok = true;
            for (const MeasurementFacts& m : tests) {
                // A series with any empty map is dropped as a whole.
                ok = ok && !m.field.Empty() && !m.absolute.Empty();
                maps.push_back(m.field);
                // Years count from the first test of the same series.
                years.push_back(static_cast<double>(m.measuredAt - tests.front().measuredAt) / kYear);
            }
            if (!ok) continue;
            const GlobalTrend g = FieldMeanTrend(ChooseCommonGrid(maps), tests, years, std::nullopt, TrendOptions{});
            // Series whose trend is invalid are left out of both the proportion and the slopes.
            if (!g.valid) continue;
            ++found.total;
            // For the stable series a p below 0.05 is a false positive, and for the dimming series
            // it counts toward power.
            found.hits += g.p < 0.05;
            slopes.push_back(g.slope);
        }
        std::printf(" %s: global slope %+.2f ± %.2f dB a year (mean ± SD of %zu series)\n",
                    c == 0 ? "stable healthy eye" : "field dimming by 1 dB a year", SampleMean(slopes), SampleSd(slopes), slopes.size());
        PrintProportion(c == 0 ? "false positives, p < 0.05" : "power, p < 0.05", found);
    }
}

}  // namespace bv::study
