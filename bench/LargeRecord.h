/*
 * Builds a synthetic dynamic-mode CRawdata in which each scan is a block of prompt flashes
 * followed by one flash per grid cell, 2.5 s apart, each placed with jitter around its cell
 * centre. About nine in ten flashes are answered, and the response time grows with distance from
 * the screen centre. Random is a fixed-seed linear congruential generator, so every call with the
 * same arguments yields the same record. Flash slots are indexed into promptslot and gridslot by
 * scan, row and column, and the answer lambda adds only non-negative-duration flashes to the
 * response-time sums.
 */
#pragma once
// A large dynamic-mode record (rows × columns × scans with prompt flashes), filled as a run
// would leave it, for the benchmarks. The program's generator makes it the same on every run.

#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/RawData.h"

namespace bench {

// The program's generator, so the record is the same on every run.
struct Random {
    // Fixed seed: every new Random replays the same sequence.
    uint32_t state = 12345;
    int Next() {
        state = state * 214013u + 2531011u;
        // Takes bits 16 to 30 of the state, giving 0 to 32767; Unit divides by 32767 to map this
        // onto 0 to 1.
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    double Unit() { return Next() / 32767.0; }
};

inline bv::CRawdata MakeRecord(int cols, int rows, int scans, int prompts) {
    Random rnd;
    bv::CRawdata raw;
    // One slot per prompt and per cell in each scan, e.g. 5 scans, 175 prompts and 35 × 20 cells
    // give 5 × (175 + 700) = 4375.
    const int n = scans * (prompts + cols * rows);
    raw.SizeForRun(cols, rows, scans, n);
    raw.rcscreen = {0, 0, 1920, 1080};
    raw.dtgate = 0.95;
    raw.windisc = 3.0;
    raw.dreactime = 0.14;
    raw.irampms = 1200;
    raw.irampstep = 50;
    raw.frampgrow = 1.1f;
    raw.frampbright = 0.05f;
    // The square cell pitch fits the rows into 1080 px (20 rows give 54 px), and xoff centres the
    // columns: 35 columns give (1920 − 1890) / 2 = 15.
    const int pitch = 1080 / rows;
    const int xoff = (1920 - cols * pitch) / 2;
    double clock = 1.0;
    auto answer = [&](int slot, double rt) {
        bv::ResponseRecord& r = raw.responses[raw.nresps++];
        r.dtresp = raw.flashes[slot].dtflash + rt;
        r.drtresp = rt;
        r.islot = slot;
        // Prompts carry a negative duration (−50), so only grid flashes enter nrtsum and dsumrt.
        if (raw.flashes[slot].fdurms >= 0.0f) {
            ++raw.nrtsum;
            raw.dsumrt += rt;
        }
    };
    for (int s = 0; s < scans; ++s) {
        for (int e = 0; e < prompts + cols * rows; ++e) {
            const int slot = raw.nflashes++;
            const bool prompt = e < prompts;
            // Prompt e lands on cell (4e) mod cells, e.g. with 700 cells prompt 180 lands on 720
            // mod 700 = 20.
            const int cell = prompt ? (e * 4) % (cols * rows) : e - prompts;
            const int r = cell / cols, c = cell % cols;
            bv::FlashRecord& f = raw.flashes[slot];
            f.dtflash = clock;
            f.icx = xoff + c * pitch + pitch / 2;
            f.icy = r * pitch + pitch / 2;
            // Jitter is at most ±30 % of the pitch in each axis.
            f.ix = f.icx + static_cast<int>((rnd.Unit() - 0.5) * pitch * 0.6);
            f.iy = f.icy + static_cast<int>((rnd.Unit() - 0.5) * pitch * 0.6);
            f.fsize = 0.1f;
            f.fbright = 1.0f;
            f.fdurms = prompt ? -50.0f : 1200.0f;
            const int index = (s * rows + r) * cols + c;
            if (prompt) raw.promptslot[index] = static_cast<int16_t>(slot);
            else raw.gridslot[index] = slot;
            const double dx = f.ix - 960.0, dy = f.iy - 540.0;
            // Prompts start from 0.3 s and grid flashes from 0.55 s plus 4e-7 × squared distance
            // to (960, 540); a corner flash at dx 960, dy 540 adds about 0.485 s.
            const double base = 0.3 + (prompt ? 0.0 : 0.25 + 4e-7 * (dx * dx + dy * dy));
            if (rnd.Unit() < 0.9) answer(slot, base + 0.1 * rnd.Unit());
            clock += 2.5;
        }
    }
    return raw;
}

}  // namespace bench
