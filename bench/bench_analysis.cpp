// Analysis throughput: evaluation plus map build of a large dynamic-mode record (20 rows ×
// 35 columns, 5 scans, prompt flashes), as after every change of the analysis settings.
// Prints microseconds per evaluate + build; no limits are checked.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "analysis/Dense.h"
#include "analysis/DelayModel.h"
#include "analysis/Evaluation.h"
#include "analysis/RawData.h"
#include "params/Param.h"
#include "LargeRecord.h"

using bench::MakeRecord;

int main() {
    bv::CParam param;
    param.idynmode = 1;
    param.irespjmode = 1;
    param.iseptime = 800;
    param.lfldytime = 1200;
    param.dyntidf = 800;
    param.fldynnorm = 0.0f;
    const int cols = 35, rows = 20, scans = 5;
    // A quarter of the cells, rounded: 700 × 0.25 + 0.5 gives 175 prompts.
    const int prompts = static_cast<int>(cols * rows * 0.25f + 0.5f);
    // Kept const: each measurement works on its own copy, so every one starts from the same
    // unevaluated record.
    const bv::CRawdata original = MakeRecord(cols, rows, scans, prompts);

    {
        bv::CRawdata raw = original;
        // EvaluateRun gets a separate copy of the settings, so param stays unchanged as the base
        // for the timed loops.
        bv::CParam working = param;
        const auto t0 = std::chrono::steady_clock::now();
        bv::EvaluateRun(raw, working, param.iseptime);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("end-of-run evaluation (%d slots, %d responses): %.1f us\n", raw.nslots, raw.nresps,
                    std::chrono::duration<double, std::micro>(t1 - t0).count());
        std::printf("  hits %d, outside %d, ffixhor %.1f %%, ffixver %.1f %%, used value %.4g\n", raw.nhits,
                    raw.noutside, raw.ffixhor, raw.ffixver, raw.fnormused);
    }

    // Six combinations, two interpolation options times three integration modes, each timed
    // separately.
    for (int interopt : {0, 1}) {
        for (int integr : {0, 1, 2}) {
            bv::CParam set = param;
            set.interopt = interopt;
            bv::CDense dense;
            // Set up once per combination outside the clock; only Reevaluate and BuildMaps are
            // timed.
            dense.Init(set);
            // A fresh copy per combination, so each combination starts from the untouched record.
            bv::CRawdata raw = original;
            const int rounds = 200;
            const auto t0 = std::chrono::steady_clock::now();
            // The printed figure is the total divided by 200 rounds, i.e. the mean for one
            // Reevaluate plus one BuildMaps.
            for (int k = 0; k < rounds; ++k) {
                bv::Reevaluate(raw, set, set, set.iseptime);
                dense.BuildMaps(raw, cols, rows, integr, scans, set.idynmode, set.irespjmode);
            }
            const auto t1 = std::chrono::steady_clock::now();
            // W and H are read after the rounds, so they show the size of the maps the last build
            // produced.
            std::printf("re-evaluate + build, I = %d, interpolation %d (%d x %d cells): %.1f us\n", integr,
                        interopt, dense.W(), dense.H(),
                        std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds);
        }
    }
    return 0;
}
