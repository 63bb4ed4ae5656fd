// The validity study: thousands of whole simulated tests with the program's default settings,
// run in virtual time and evaluated as the program does, on every core asked for. It prints how
// far the figures of compare, trend and the fixation rating can be trusted for the simulated
// observer: the test–retest limits, the detection of scotomas by compare, the fixation rating's
// ROC areas and the trend's false-positive rate and power. It is not a test: it asserts nothing.
//
//   blinkvale_study [--seed N] [--threads N] [--scale F] [--growing-at X,Y] [--set KEY=VALUE]...
//
// The same seed and scale give the same figures on any number of threads (every task draws from
// its own seeds); --scale multiplies every sample size (0.2 for a quick look); --growing-at puts
// every growing scotoma of the trend part at one place instead of random places; --set changes a
// setting of every test (as simulate --set).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "StudyFigures.h"
#include "StudyRun.h"
#include "compare/CommonGrid.h"
#include "compare/Comparison.h"
#include "compare/Trend.h"
#include "params/Param.h"
#include "params/ParamAssign.h"

namespace bv::study {
namespace {

constexpr double kYear = 365.2425 * 86400;
constexpr int kSeriesLength = 5;  // five tests over four years

struct Options {
    uint64_t seed = 1;
    int threads = 2;
    double scale = 1;
    std::optional<Degrees> growingAt;
    std::vector<std::string> settings;
};

uint64_t Mix(uint64_t x) {  // splitmix64
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Parts of the study, so that no two tests share a start or an observer seed.
enum Part : int64_t { kRetest = 1, kScotoma, kFixation, kStable, kGrowing };

SimulatedTest MakeTest(const Options& o, Part part, int64_t index, int k, ObserverSettings observer) {
    SimulatedTest t;
    t.observer = std::move(observer);
    // Within 32-bit seconds (the file's date), distinct for every part, task and test.
    t.wallStart = 1'800'000'000 + static_cast<int64_t>(o.seed % 1000) * 20'000 + part * 2'000'000 + index * 200 +
                  static_cast<int64_t>(k * kYear);
    t.observerSeed = Mix(Mix(o.seed * 16 + static_cast<uint64_t>(part)) ^ static_cast<uint64_t>(index * 64 + k));
    t.settings = o.settings;
    return t;
}

int64_t Scaled(const Options& o, int64_t n) { return std::max<int64_t>(4, std::llround(static_cast<double>(n) * o.scale)); }

struct Box {
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
};
Box Extent(const FieldMap& m) {
    Box b;
    for (const FieldCell& c : m.cells) {
        b.left = std::min(b.left, c.rect.left);
        b.right = std::max(b.right, c.rect.right);
        b.bottom = std::min(b.bottom, c.rect.bottom);
        b.top = std::max(b.top, c.rect.top);
    }
    return b;
}

// A scotoma centre whose disc of `reach` degrees lies 1° inside the field and stays 4° clear of
// the blind spot (as far as the field allows).
Degrees PlaceScotoma(const Box& field, double reach, uint64_t seed) {
    const ObserverSettings healthy;
    const double bx = healthy.eye == Eye::kRight ? healthy.blindSpotX : -healthy.blindSpotX;
    const double clear = reach + 4 + std::max(healthy.blindSpotWidth, healthy.blindSpotHeight) / 2;
    std::mt19937_64 gen(seed);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * static_cast<double>(gen() >> 11) * 0x1.0p-53; };
    Degrees at;
    for (int tries = 0; tries < 1000; ++tries) {
        at = {uniform(field.left + reach + 1, field.right - reach - 1), uniform(field.bottom + reach + 1, field.top - reach - 1)};
        if (std::hypot(at.x - bx, at.y - healthy.blindSpotY) > clear) break;
    }
    return at;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void PrintProportion(const char* label, const Proportion& p) {
    std::printf("  %-44s %5.1f %%  (%lld of %lld; 95 %% interval %.1f … %.1f %%)\n", label, 100 * p.Value(),
                static_cast<long long>(p.hits), static_cast<long long>(p.total), 100 * p.Low(), 100 * p.High());
}

// ---- test–retest -------------------------------------------------------------------------

struct RetestResult {
    std::vector<MeasurementFacts> first, second;  // the pairs
    double limit = 0;                              // 95th percentile of |B − A|
};

RetestResult Retest(const Options& o) {
    const int64_t pairs = Scaled(o, 300);
    RetestResult r;
    r.first.resize(static_cast<size_t>(pairs));
    r.second.resize(static_cast<size_t>(pairs));
    ForEachTask(2 * pairs, o.threads, [&](int64_t i, AppState& app) {
        const int64_t pair = i / 2;
        auto& slot = (i % 2 == 0 ? r.first : r.second)[static_cast<size_t>(pair)];
        slot = RunSimulatedTest(app, MakeTest(o, kRetest, pair, static_cast<int>(i % 2), {}));
    });
    std::vector<double> diffs, absolute;
    size_t pairsCompared = 0;
    for (size_t k = 0; k < r.first.size(); ++k) {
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
    mean /= static_cast<double>(std::max<size_t>(1, diffs.size()));
    std::printf("Test-retest (two tests of the same healthy simulated eye)\n");
    std::printf("  pairs %zu, cells compared %zu, mean difference %+.2f dB\n", pairsCompared, diffs.size(), mean);
    std::printf("  95 %% limits of B - A: %+.2f dB … %+.2f dB (2.5th and 97.5th percentile)\n", Percentile(diffs, 0.025),
                Percentile(diffs, 0.975));
    std::printf("  95th percentile of |B - A|: %.2f dB (the limit compare uses)   90th %.2f   99th %.2f\n", r.limit,
                Percentile(absolute, 0.90), Percentile(absolute, 0.99));
    return r;
}

// ---- scotoma detection by compare ---------------------------------------------------------

void ScotomaDetection(const Options& o, const RetestResult& retest) {
    const double radii[] = {3, 5, 8};
    const double depths[] = {1, 0.5};
    const int64_t perCondition = std::min<int64_t>(Scaled(o, 150), static_cast<int64_t>(retest.first.size()));
    const Box field = Extent(retest.first.front().field);
    struct Case {
        MeasurementFacts facts;
        Scotoma scotoma;
    };
    std::vector<Case> cases(static_cast<size_t>(6 * perCondition));
    ForEachTask(static_cast<int64_t>(cases.size()), o.threads, [&](int64_t i, AppState& app) {
        const int64_t condition = i / perCondition;
        Scotoma sc;
        sc.radius = radii[condition / 2];
        sc.depth = depths[condition % 2];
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
            const Comparison cmp = CompareFields(base.field, c.facts.field, retest.limit);
            bool any = false;
            for (const CellDifference& d : cmp.cells) {
                const Degrees at = cmp.grid.Centre(d.cell);
                const double r = std::hypot(at.x - c.scotoma.x, at.y - c.scotoma.y);
                const bool flagged = d.diff < -retest.limit;
                if (r <= c.scotoma.radius) {
                    ++inside.total;
                    inside.hits += flagged;
                    any = any || flagged;
                } else if (r > c.scotoma.radius + cmp.grid.step) {
                    ++outsideClear.total;
                    outsideClear.hits += !flagged;
                }
            }
            ++found.total;
            found.hits += any;
        }
        std::printf("  %4.0f°  %5.0f%% %11.1f%% %11.1f%% %15.1f%%   (%lld inside cells, %lld outside)\n",
                    radii[condition / 2], 100 * depths[condition % 2], 100 * inside.Value(), 100 * outsideClear.Value(),
                    100 * found.Value(), static_cast<long long>(inside.total), static_cast<long long>(outsideClear.total));
    }
}

// ---- fixation rating ----------------------------------------------------------------------

void FixationRating(const Options& o, const RetestResult& retest) {
    std::vector<double> steadyH, steadyV, steadyMin;
    for (const auto* group : {&retest.first, &retest.second}) {
        for (const MeasurementFacts& m : *group) {
            if (m.field.Empty()) continue;
            steadyH.push_back(m.fixationHorizontal);
            steadyV.push_back(m.fixationVertical);
            steadyMin.push_back(std::min(m.fixationHorizontal, m.fixationVertical));
        }
    }
    struct Condition {
        const char* name;
        std::function<void(ObserverSettings&, uint64_t)> apply;
    };
    const Condition conditions[] = {
        {"gaze follows 0.3", [](ObserverSettings& s, uint64_t) { s.gazeFollow = 0.3; }},
        {"eccentric fixation 3°",
         [](ObserverSettings& s, uint64_t seed) {
             // A random direction for every test.
             const double a = 2 * 3.14159265358979 * static_cast<double>(Mix(seed) >> 11) * 0x1.0p-53;
             s.gazeOffsetX = 3 * std::cos(a);
             s.gazeOffsetY = 3 * std::sin(a);
         }},
        {"jitter SD 0°", [](ObserverSettings& s, uint64_t) { s.fixationSd = 0; }},
        {"jitter SD 5°", [](ObserverSettings& s, uint64_t) { s.fixationSd = 5; }},
    };
    const int64_t per = Scaled(o, 200);
    const int64_t count = per * static_cast<int64_t>(std::size(conditions));
    std::vector<MeasurementFacts> tests(static_cast<size_t>(count));
    ForEachTask(count, o.threads, [&](int64_t i, AppState& app) {
        ObserverSettings s;
        conditions[i / per].apply(s, o.seed ^ static_cast<uint64_t>(i));
        tests[static_cast<size_t>(i)] = RunSimulatedTest(app, MakeTest(o, kFixation, i, 0, s));
    });
    std::printf("\nFixation rating of a steady healthy observer (%zu tests; percent)\n", steadyH.size());
    std::printf("  %-11s %6s %6s %6s %6s %6s\n", "", "5th", "25th", "median", "75th", "95th");
    for (const auto& [name, v] : {std::pair{"horizontal", &steadyH}, std::pair{"vertical", &steadyV}}) {
        std::printf("  %-11s %6.1f %6.1f %6.1f %6.1f %6.1f\n", name, Percentile(*v, 0.05), Percentile(*v, 0.25),
                    Percentile(*v, 0.5), Percentile(*v, 0.75), Percentile(*v, 0.95));
    }
    std::printf("ROC area, steady (default jitter SD 0.5°) against (0.5 = no better than chance)\n");
    std::printf("  %-24s %10s %10s %10s   %s\n", "", "horizontal", "vertical", "lower one", "medians h / v");
    for (size_t c = 0; c < std::size(conditions); ++c) {
        std::vector<double> h, v, lower;
        for (int64_t k = 0; k < per; ++k) {
            const MeasurementFacts& m = tests[static_cast<size_t>(static_cast<int64_t>(c) * per + k)];
            if (m.field.Empty()) continue;
            h.push_back(m.fixationHorizontal);
            v.push_back(m.fixationVertical);
            lower.push_back(std::min(m.fixationHorizontal, m.fixationVertical));
        }
        std::printf("  %-24s %10.3f %10.3f %10.3f   %.1f / %.1f\n", conditions[c].name, Auc(steadyH, h), Auc(steadyV, v),
                    Auc(steadyMin, lower), Percentile(h, 0.5), Percentile(v, 0.5));
    }
}

// ---- trend --------------------------------------------------------------------------------

struct SeriesOutcome {
    bool valid = false;
    double pAll = 1, pDeclining = 1;
    int insideCells = 0;         // grid cells whose centre lies in the last scotoma
    int insideDeclining = 0;     // of them, p < 0.05
    int outsideDeclining = 0;    // cells farther than the last radius + one step with p < 0.05
    int cells = 0;
};

SeriesOutcome AnalyseSeries(const std::vector<MeasurementFacts>& tests, const Scotoma* last) {
    SeriesOutcome out;
    std::vector<FieldMap> maps;
    for (const MeasurementFacts& m : tests) {
        if (m.field.Empty()) return out;
        maps.push_back(m.field);
    }
    const CommonGrid grid = ChooseCommonGrid(maps);
    TrendInput in;
    for (const MeasurementFacts& m : tests) {
        in.years.push_back(static_cast<double>(m.measuredAt - tests.front().measuredAt) / kYear);
        in.values.push_back(Resample(m.field, grid));
    }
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
    if (last) {
        for (const CellTrend& c : rAll.cells) {
            const Degrees at = grid.Centre(c.cell);
            const double r = std::hypot(at.x - last->x, at.y - last->y);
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

std::vector<SeriesOutcome> RunSeries(const Options& o, Part part, int64_t count, double r0, double r1, Box field) {
    std::vector<std::vector<MeasurementFacts>> tests(static_cast<size_t>(count),
                                                     std::vector<MeasurementFacts>(kSeriesLength));
    std::vector<Scotoma> last(static_cast<size_t>(count));
    ForEachTask(count * kSeriesLength, o.threads, [&](int64_t i, AppState& app) {
        const int64_t series = i / kSeriesLength;
        const int k = static_cast<int>(i % kSeriesLength);
        ObserverSettings s;
        if (r1 > 0) {
            const Degrees at = o.growingAt ? *o.growingAt
                                           : PlaceScotoma(field, r1, Mix(o.seed ^ 0x7E4D ^ static_cast<uint64_t>(series)));
            const Scotoma sc{at.x, at.y, r0 + (r1 - r0) * k / (kSeriesLength - 1.0), 1};
            s.scotomas.push_back(sc);
            if (k == kSeriesLength - 1) last[static_cast<size_t>(series)] = sc;
        }
        tests[static_cast<size_t>(series)][static_cast<size_t>(k)] = RunSimulatedTest(app, MakeTest(o, part, series, k, s));
    });
    std::vector<SeriesOutcome> out(static_cast<size_t>(count));
    ForEachTask(count, o.threads, [&](int64_t i, AppState&) {
        const size_t k = static_cast<size_t>(i);
        out[k] = AnalyseSeries(tests[k], r1 > 0 ? &last[k] : nullptr);
    });
    return out;
}

void TrendErrors(const Options& o, const RetestResult& retest) {
    const Box field = Extent(retest.first.front().field);
    const std::vector<SeriesOutcome> stable = RunSeries(o, kStable, Scaled(o, 500), 0, 0, field);
    const std::vector<SeriesOutcome> growing = RunSeries(o, kGrowing, Scaled(o, 300), 3, 9, field);
    std::printf("\nTrend, combined permutation test at p < 0.05 (five tests over four years, all 120 orders)\n");
    if (o.growingAt) std::printf(" growing scotomas all centred at %.1f, %.1f\n", o.growingAt->x, o.growingAt->y);
    auto rate = [](const std::vector<SeriesOutcome>& v, bool declining) {
        Proportion p;
        for (const SeriesOutcome& s : v) {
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

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") return false;
        if (i + 1 >= argc) return false;
        const char* v = argv[++i];
        char* end = nullptr;
        if (a == "--seed") {
            o.seed = std::strtoull(v, &end, 10);
        } else if (a == "--threads") {
            o.threads = static_cast<int>(std::strtol(v, &end, 10));
            if (o.threads < 1 || o.threads > 64) return false;
        } else if (a == "--growing-at") {
            Degrees at;
            if (std::sscanf(v, "%lf,%lf", &at.x, &at.y) != 2) return false;
            o.growingAt = at;
            continue;
        } else if (a == "--set") {
            o.settings.emplace_back(v);
            continue;
        } else if (a == "--scale") {
            o.scale = std::strtod(v, &end);
            if (!(o.scale > 0 && o.scale <= 20)) return false;
        } else {
            return false;
        }
        if (end == v || *end != '\0') return false;
    }
    return true;
}

}  // namespace
}  // namespace bv::study

int main(int argc, char** argv) {
    using namespace bv::study;
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: blinkvale_study [--seed N] [--threads N (1..64, default 2)] [--scale F (0..20, default 1)] [--growing-at X,Y] [--set KEY=VALUE]...\n");
        return 2;
    }
    std::printf("Blinkvale validity study: seed %llu, %d threads, scale %g; the program's default settings, simulated observer\n",
                static_cast<unsigned long long>(o.seed), o.threads, o.scale);
    for (const std::string& a : o.settings) {
        bv::CParam check;
        if (const bv::Status st = bv::AssignParamValue(check, a); !st) {
            std::fprintf(stderr, "%s\n", st.message.c_str());
            return 2;
        }
        std::printf("  changed setting: %s\n", a.c_str());
    }
    std::printf("\n");
    const auto t0 = std::chrono::steady_clock::now();
    const RetestResult retest = Retest(o);
    if (retest.first.empty() || retest.first.front().field.Empty()) {
        std::fprintf(stderr, "The first simulated test did not complete.\n");
        return 1;
    }
    ScotomaDetection(o, retest);
    FixationRating(o, retest);
    TrendErrors(o, retest);
    const double wall = Seconds(t0);
    std::printf("\n%lld simulated tests in %.1f s: %.1f tests per second on %d threads\n",
                static_cast<long long>(TestsRun()), wall, static_cast<double>(TestsRun()) / wall, o.threads);
    return 0;
}
