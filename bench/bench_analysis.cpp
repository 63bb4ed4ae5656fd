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

namespace {

// The program's generator, so the record is the same on every run.
struct Random {
    uint32_t state = 12345;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    double Unit() { return Next() / 32767.0; }
};

bv::CRawdata MakeRecord(int cols, int rows, int scans, int prompts) {
    Random rnd;
    bv::CRawdata raw;
    raw.ncols = cols;
    raw.nrows = rows;
    raw.nscans = scans;
    const int n = scans * (prompts + cols * rows);
    raw.nslots = n;
    raw.nrespslots = 2 * n;
    raw.flashes.resize(n);
    raw.responses.resize(2 * n);
    raw.gridslot.assign(n, -1);
    raw.gridrep.assign(n, 0);
    raw.promptslot.assign(n, -1);
    raw.promptrep.assign(n, 0);
    raw.fsensit.assign(n, 0.0f);
    raw.fpromptrt.assign(n, 0.0f);
    raw.rcscreen = {0, 0, 1920, 1080};
    raw.dtgate = 0.95;
    raw.windisc = 3.0;
    raw.dreactime = 0.14;
    raw.irampms = 1200;
    raw.irampstep = 50;
    raw.frampgrow = 1.1f;
    raw.frampbright = 0.05f;
    const int pitch = 1080 / rows;
    const int xoff = (1920 - cols * pitch) / 2;
    double clock = 1.0;
    auto answer = [&](int slot, double rt) {
        bv::ResponseRecord& r = raw.responses[raw.nresps++];
        r.dtresp = raw.flashes[slot].dtflash + rt;
        r.drtresp = rt;
        r.islot = slot;
        if (raw.flashes[slot].fdurms >= 0.0f) {
            ++raw.nrtsum;
            raw.dsumrt += rt;
        }
    };
    for (int s = 0; s < scans; ++s) {
        for (int e = 0; e < prompts + cols * rows; ++e) {
            const int slot = raw.nflashes++;
            const bool prompt = e < prompts;
            const int cell = prompt ? (e * 4) % (cols * rows) : e - prompts;
            const int r = cell / cols, c = cell % cols;
            bv::FlashRecord& f = raw.flashes[slot];
            f.dtflash = clock;
            f.icx = xoff + c * pitch + pitch / 2;
            f.icy = r * pitch + pitch / 2;
            f.ix = f.icx + static_cast<int>((rnd.Unit() - 0.5) * pitch * 0.6);
            f.iy = f.icy + static_cast<int>((rnd.Unit() - 0.5) * pitch * 0.6);
            f.fsize = 0.1f;
            f.fbright = 1.0f;
            f.fdurms = prompt ? -50.0f : 1200.0f;
            const int index = (s * rows + r) * cols + c;
            if (prompt) raw.promptslot[index] = static_cast<int16_t>(slot);
            else raw.gridslot[index] = slot;
            const double dx = f.ix - 960.0, dy = f.iy - 540.0;
            const double base = 0.3 + (prompt ? 0.0 : 0.25 + 4e-7 * (dx * dx + dy * dy));
            if (rnd.Unit() < 0.9) answer(slot, base + 0.1 * rnd.Unit());
            clock += 2.5;
        }
    }
    return raw;
}

}  // namespace

int main() {
    bv::CParam param;
    param.idynmode = 1;
    param.irespjmode = 1;
    param.iseptime = 800;
    param.lfldytime = 1200;
    param.dyntidf = 800;
    param.fldynnorm = 0.0f;
    const int cols = 35, rows = 20, scans = 5;
    const int prompts = static_cast<int>(cols * rows * 0.25f + 0.5f);
    const bv::CRawdata original = MakeRecord(cols, rows, scans, prompts);

    {
        bv::CRawdata raw = original;
        bv::CParam working = param;
        const auto t0 = std::chrono::steady_clock::now();
        bv::EvaluateRun(raw, working, param.iseptime);
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("end-of-run evaluation (%d slots, %d responses): %.1f us\n", raw.nslots, raw.nresps,
                    std::chrono::duration<double, std::micro>(t1 - t0).count());
        std::printf("  hits %d, outside %d, ffixhor %.1f %%, ffixver %.1f %%, used value %.4g\n", raw.nhits,
                    raw.noutside, raw.ffixhor, raw.ffixver, raw.fnormused);
    }

    for (int interopt : {0, 1}) {
        for (int integr : {0, 1, 2}) {
            bv::CParam set = param;
            set.interopt = interopt;
            bv::CDense dense;
            dense.Init(set);
            bv::CRawdata raw = original;
            const int rounds = 200;
            const auto t0 = std::chrono::steady_clock::now();
            for (int k = 0; k < rounds; ++k) {
                bv::Reevaluate(raw, set, set, set.iseptime);
                dense.BuildMaps(raw, cols, rows, integr, scans, set.idynmode, set.irespjmode);
            }
            const auto t1 = std::chrono::steady_clock::now();
            std::printf("re-evaluate + build, I = %d, interpolation %d (%d x %d cells): %.1f us\n", integr,
                        interopt, dense.W(), dense.H(),
                        std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds);
        }
    }
    return 0;
}
