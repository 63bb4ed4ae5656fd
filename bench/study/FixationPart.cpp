// The fixation rating against gazes that are not steady.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

#include "StudyParts.h"

namespace bv::study {

// Takes the reference ratings from every completed retest test, both first and second. It then
// runs per tests under each of four gaze conditions and prints, for each condition, the ROC area
// of the steady ratings against that condition's ratings, plus the condition's medians.
void FixationRating(const Options& o, const RetestResult& retest) {
    std::vector<double> steadyH, steadyV, steadyMin;
    for (const auto* group : {&retest.first, &retest.second}) {
        for (const MeasurementFacts& m : *group) {
            if (m.field.Empty()) continue;
            steadyH.push_back(m.fixationHorizontal);
            steadyV.push_back(m.fixationVertical);
            // The lower of the two ratings forms a third score, compared against the same minimum
            // taken over each condition's tests.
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
             // a is uniform in [0, 2π): the top 53 bits of Mix(seed) are scaled by 2^-53. The
             // offset always has length 3 in that direction.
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
        // Condition i / per applies to task i, so with per = 200, tasks 0…199 follow the gaze and
        // tasks 600…799 have jitter SD 5°. The seed differs for each task, so each eccentric test
        // gets its own direction.
        conditions[i / per].apply(s, o.seed ^ static_cast<uint64_t>(i));
        tests[static_cast<size_t>(i)] = RunSimulatedTest(app, MakeTest(o, kFixation, i, 0, s));
    });
    std::printf("\nFixation rating of a steady healthy observer (%zu tests; percent)\n", steadyH.size());
    std::printf("  %-11s %6s %6s %6s %6s %6s\n", "", "5th", "25th", "median", "75th", "95th");
    // Each entry pairs a row label with a pointer to its sample, so the vectors are not copied
    // into the list.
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
        // Auc gives the chance that a steady rating exceeds this condition's rating. A condition
        // with no completed test prints NaN throughout.
        std::printf("  %-24s %10.3f %10.3f %10.3f   %.1f / %.1f\n", conditions[c].name, Auc(steadyH, h), Auc(steadyV, v),
                    Auc(steadyMin, lower), Percentile(h, 0.5), Percentile(v, 0.5));
    }
}

}  // namespace bv::study
