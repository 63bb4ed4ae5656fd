// Test–retest and the detection of scotomas by compare.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "StudyParts.h"
#include "compare/CommonGrid.h"
#include "compare/Comparison.h"

namespace bv::study {

// Runs 2 × pairs healthy tests on the worker threads and compares the second test of each pair
// with the first, cell by cell. It returns both test lists so later parts can reuse the first
// tests as baselines, and sets limit to the 95th percentile of |B − A|, which is NaN when no pair
// yields any cells.
RetestResult Retest(const Options& o) {
    // At scale 1 this is 300 pairs; Scaled never returns fewer than 4, so first and second are
    // never empty.
    const int64_t pairs = Scaled(o, 300);
    RetestResult r;
    r.first.resize(static_cast<size_t>(pairs));
    r.second.resize(static_cast<size_t>(pairs));
    ForEachTask(2 * pairs, o.threads, [&](int64_t i, AppState& app) {
        // Task i is test i % 2 of pair i / 2, so i = 7 writes second[3]. Each task writes only its
        // own slot, as ForEachTask requires, and k = i % 2 makes MakeTest start the retest one
        // year after the first test.
        const int64_t pair = i / 2;
        auto& slot = (i % 2 == 0 ? r.first : r.second)[static_cast<size_t>(pair)];
        slot = RunSimulatedTest(app, MakeTest(o, kRetest, pair, static_cast<int>(i % 2), {}));
    });
    std::vector<double> diffs, absolute;
    size_t pairsCompared = 0;
    for (size_t k = 0; k < r.first.size(); ++k) {
        // A pair counts only when both runs completed; one empty field drops the whole pair.
        if (r.first[k].field.Empty() || r.second[k].field.Empty()) continue;
        ++pairsCompared;
        for (const CellDifference& d : CompareFields(r.first[k].field, r.second[k].field).cells) {
            diffs.push_back(d.diff);
            absolute.push_back(std::abs(d.diff));
        }
    }
    r.limit = Percentile(absolute, 0.95);
    double mean = 0;
    for (double d : diffs) mean += d;
    // The max with 1 keeps an empty list from dividing by zero, and the mean then prints as 0.
    mean /= static_cast<double>(std::max<size_t>(1, diffs.size()));
    std::printf("Test-retest (two tests of the same healthy simulated eye)\n");
    std::printf("  pairs %zu, cells compared %zu, mean difference %+.2f dB\n", pairsCompared, diffs.size(), mean);
    std::printf("  95 %% limits of B - A: %+.2f dB … %+.2f dB (2.5th and 97.5th percentile)\n", Percentile(diffs, 0.025),
                Percentile(diffs, 0.975));
    std::printf("  95th percentile of |B - A|: %.2f dB (the limit compare uses)   90th %.2f   99th %.2f\n", r.limit,
                Percentile(absolute, 0.90), Percentile(absolute, 0.99));
    return r;
}

void ScotomaDetection(const Options& o, const RetestResult& retest) {
    const double radii[] = {3, 5, 8};
    const double depths[] = {1, 0.5};
    // Case k of each condition is compared with retest.first[k], so a condition cannot have more
    // cases than there are baselines.
    const int64_t perCondition = std::min<int64_t>(Scaled(o, 150), static_cast<int64_t>(retest.first.size()));
    const Box field = Extent(retest.first.front().field);
    struct Case {
        MeasurementFacts facts;
        Scotoma scotoma;
    };
    // Six conditions, three radii times two depths, laid out condition by condition, perCondition
    // cases each.
    std::vector<Case> cases(static_cast<size_t>(6 * perCondition));
    ForEachTask(static_cast<int64_t>(cases.size()), o.threads, [&](int64_t i, AppState& app) {
        // condition / 2 picks the radius and condition % 2 picks the depth, so condition 3 gives
        // radius 5 with depth 0.5.
        const int64_t condition = i / perCondition;
        Scotoma sc;
        sc.radius = radii[condition / 2];
        sc.depth = depths[condition % 2];
        // The centre depends only on the seed and the case index, so a rerun with the same seed
        // puts each scotoma in the same place.
        const Degrees at = PlaceScotoma(field, sc.radius, Mix(o.seed ^ 0x5C0 ^ static_cast<uint64_t>(i)));
        sc.x = at.x;
        sc.y = at.y;
        ObserverSettings observer;
        observer.scotomas.push_back(sc);
        cases[static_cast<size_t>(i)] = {RunSimulatedTest(app, MakeTest(o, kScotoma, i, 0, observer)), sc};
    });
    std::printf("\nScotoma detection by compare (baseline: a healthy test of the same eye; a cell is flagged when\n"
                "B - A < -%.2f dB; inside: cell centre within the radius; outside: centre farther than radius + one\n"
                "grid step; scotomas placed at random, clear of the blind spot)\n",
                retest.limit);
    std::printf("  %-6s %-6s %12s %12s %16s\n", "radius", "depth", "sensitivity", "specificity", "scotomas found");
    for (int64_t condition = 0; condition < 6; ++condition) {
        Proportion inside, outsideClear, found;
        for (int64_t k = 0; k < perCondition; ++k) {
            const Case& c = cases[static_cast<size_t>(condition * perCondition + k)];
            const MeasurementFacts& base = retest.first[static_cast<size_t>(k)];
            if (c.facts.field.Empty() || base.field.Empty()) continue;
            // Baseline k is A and the scotoma test is B, so a loss shows as a negative difference.
            const Comparison cmp = CompareFields(base.field, c.facts.field, retest.limit);
            bool any = false;
            for (const CellDifference& d : cmp.cells) {
                const Degrees at = cmp.grid.Centre(d.cell);
                const double r = std::hypot(at.x - c.scotoma.x, at.y - c.scotoma.y);
                const bool flagged = d.diff < -retest.limit;
                // Cells within the radius count towards sensitivity and towards finding the
                // scotoma. Cells beyond radius plus one grid step count towards specificity, where
                // a hit is a cell left unflagged. Cells in the ring between are counted in neither
                // group.
                if (r <= c.scotoma.radius) {
                    ++inside.total;
                    inside.hits += flagged;
                    any = any || flagged;
                } else if (r > c.scotoma.radius + cmp.grid.step) {
                    ++outsideClear.total;
                    outsideClear.hits += !flagged;
                }
            }
            // Every compared case counts once, and it is found when at least one inside cell was
            // flagged.
            ++found.total;
            found.hits += any;
        }
        std::printf("  %4.0f°  %5.0f%% %11.1f%% %11.1f%% %15.1f%%   (%lld inside cells, %lld outside)\n",
                    radii[condition / 2], 100 * depths[condition % 2], 100 * inside.Value(), 100 * outsideClear.Value(),
                    100 * found.Value(), static_cast<long long>(inside.total), static_cast<long long>(outsideClear.total));
    }
}

}  // namespace bv::study
