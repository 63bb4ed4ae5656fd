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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "StudyParts.h"
#include "params/Param.h"
#include "params/ParamAssign.h"

namespace bv::study {
namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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
    const AbsoluteLimits limits = AbsoluteRetest(retest);
    GeneralLoss(o, retest, limits);
    AbsoluteScotomas(o, retest, limits);
    DimmingTrend(o);
    const double wall = Seconds(t0);
    std::printf("\n%lld simulated tests in %.1f s: %.1f tests per second on %d threads\n",
                static_cast<long long>(TestsRun()), wall, static_cast<double>(TestsRun()) / wall, o.threads);
    return 0;
}
