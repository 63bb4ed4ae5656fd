/*
 * Checks a parameter set for settings a test cannot run with and returns the first problem as a
 * failed Status whose message names the parameter and its value, or Ok when none is found. The
 * two-argument form tests the flash length against one display frame first and then goes on to the
 * parameter-only checks, so a caller that knows the refresh period gets both.
 */
#include "testrun/RunSettingsCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/FramePacing.h"
#include "testrun/Stimulus.h"
#include "testrun/Timing.h"

namespace bv {

Status CheckRunSettings(const CParam& p) {
    if (p.ncrcol < 2) {
        return Status::Fail("the focus ring needs at least 2 colours (ncrcol is " + std::to_string(p.ncrcol) + ").");
    }
    if (p.icolset < 0 || p.icolset > 3) {
        return Status::Fail("there is no flash colour set " + std::to_string(p.icolset + 1) +
                            " (icolset takes 0 to 3).");
    }
    // Only dynamic mode has a ramp; for example lfldytime 150 with idynupd 100 fails, because 150
    // is less than 2 × 100 = 200.
    if (p.idynmode != 0 && p.lfldytime < 2 * p.idynupd) {
        return Status::Fail("the ramp time (lfldytime " + std::to_string(p.lfldytime) +
                            " ms) must cover at least two ramp updates (idynupd " + std::to_string(p.idynupd) +
                            " ms).");
    }
    // The range is tested in negated form, so a NaN share fails as well.
    if (p.idynmode != 0 && !(p.fdynjump >= 0.0f && p.fdynjump <= 1.0f)) {
        return Status::Fail("the share of prompt flashes (fdynjump) must lie between 0 and 1.");
    }
    // A flash lengthened towards the edge of the field (up to fcrpera times lfltime) is held on a
    // timer whose wait gives up after kTimerWaitLimitMs: a longer hold fails at every such flash.
    const bool lengthened = PeripheryLengthensDuration(p.icrsperi) && p.fcrpera > 1.0f;
    // For example, lfltime 200 with a lengthening periphery and fcrpera 1.5 gives a longest hold
    // of 300 ms, and the check compares that 300 against the limit.
    const double longest = static_cast<double>(p.lfltime) * (lengthened ? static_cast<double>(p.fcrpera) : 1.0);
    if (!(longest <= kTimerWaitLimitMs)) {
        // The printed value is capped at 1e15 so that an infinite hold still converts to long long
        // within range.
        return Status::Fail("a flash would be held " + std::to_string(static_cast<long long>(std::min(longest, 1e15))) +
                            " ms (lfltime " + std::to_string(p.lfltime) + " ms" +
                            (lengthened ? " times fcrpera at the edge of the field" : "") +
                            "), longer than the timer's limit of " + std::to_string(kTimerWaitLimitMs) + " ms.");
    }
    return Status::Ok();
}

Status CheckRunSettings(const CParam& p, int64_t refreshPeriodNs) {
    if (ShorterThanOneFrame(p.lfltime, refreshPeriodNs)) {
        const double frameMs = static_cast<double>(refreshPeriodNs) / 1e6;
        char text[200];
        std::snprintf(text, sizeof text, "a flash (lfltime %d ms) would be shorter than one frame of the display (%.1f ms).",
                      p.lfltime, frameMs);
        return Status::Fail(text);
    }
    return CheckRunSettings(p);
}

}  // namespace bv
