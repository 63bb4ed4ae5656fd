#include "analysis/Evaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/DelayModel.h"
#include "analysis/NearestRingFill.h"

namespace bv {

namespace {

inline float MinB(float a, float b) { return a < b ? a : b; }

// Flash separation plus, in dynamic flash mode, the ramp time: unsigned milliseconds.
uint32_t SeparationInterval(int32_t separationMs, int32_t idynmode, int32_t lfldytime) {
    return static_cast<uint32_t>(separationMs) + (idynmode != 0 ? static_cast<uint32_t>(lfldytime) : 0u);
}

int32_t AddMs(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The settings of the dynamic-mode part, from whichever parameter set the entry point uses.
struct DynamicSettings {
    int32_t idynmode;
    int32_t lfldytime;
    int32_t dyntidf;
    float fldynnorm;
    float fdycrsmin;
    float fdynbrmin;
    int32_t irespjmode;
};

// Reference response time, and in dynamic flash mode the prompt time, the centre delay and
// the sensitivities.
void ReferenceAndSensitivity(CRawdata& raw, const DynamicSettings& set) {
    if (set.idynmode == 0) {
        raw.drtref = raw.davgrt;
        return;
    }
    raw.dpromptrt = PromptDelay(raw, AddMs(set.lfldytime, set.dyntidf));
    raw.drtref = raw.davgrt - raw.dcentredly;
    DynamicSensitivity(raw, raw.dpromptrt, raw.dcentredly, set.fldynnorm, set.fdycrsmin, set.fdynbrmin,
                       set.irespjmode);
}

// Time into the ramp, limited to 0 … T.
float LimitToRamp(float t, float rampSec) {
    if (t <= 0.0f) return 0.0f;
    if (t >= rampSec) return rampSec;
    return t;
}

}  // namespace

float RampTimeSeen(double drt, double promptTime, float rampSec) {
    return LimitToRamp(static_cast<float>(drt) - static_cast<float>(promptTime), rampSec);
}

void ApplyTimingWindow(CRawdata& raw, uint32_t intervalMs) {
    const double gate = (static_cast<double>(intervalMs) / 1000.0) * raw.dtgate;
    const double disc = raw.windisc * raw.davgrt;
    raw.dwindow = gate < disc ? gate : disc;
    const int32_t nresps = UsedResponseCount(raw);
    for (int32_t r = 0; r < nresps; ++r) {
        const ResponseRecord& resp = raw.responses[r];
        // An answer to a flash the screen did not show as asked is neither a hit nor a miss.
        if (IsInvalidFlash(raw.frames.VerdictOf(resp.islot))) continue;
        // Written as "within" rather than "not beyond" so that a time that is not a number is
        // never a hit.
        if (resp.drtresp <= raw.dwindow) {
            // A response that names no flash of the run cannot be a hit of any.
            if (!IsUsedSlot(raw, resp.islot)) continue;
            FlashRecord& f = raw.flashes[resp.islot];
            f.ihit = 1;
            f.drt = resp.drtresp;
            ++raw.nhits;
        } else {
            ++raw.noutside;
        }
    }
}

double PromptDelay(CRawdata& raw, int32_t rampMs) {
    const float ramp = static_cast<float>(rampMs) / 1000.0f;
    float sum = 0.0f;
    int count = 0;
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (f.ihit > 0 && f.fdurms < 0.0f) {
            sum += static_cast<float>(f.drt);
            ++count;
        }
    }
    double avg = count > 1 ? static_cast<double>(sum) / count : static_cast<double>(sum);
    if (std::isnan(avg)) avg = 0.0;  // a damaged time reads as no prompt time: the floor below
    if (avg >= 0.8) avg = 0.8;
    else if (avg < 0.15) avg = 0.15;
    raw.dpromptrt = avg;
    const auto toff = static_cast<float>(avg);

    SlopeFit fit = FitSlope(raw, 0.0f, 0.0f, toff);
    if (fit.status == 1) fit.c0 = ramp;
    const float x0 = FitCentre(raw, fit.s, fit.c0, 0, toff);
    const float y0 = FitCentre(raw, fit.s, fit.c0, 1, toff);
    fit = FitSlope(raw, x0, y0, toff);
    if (fit.status == 1) fit.c0 = ramp;
    float centre = MinB(fit.c0, ramp);
    if (centre < 0.0f) centre = 0.0f;
    raw.dcentredly = centre;
    return avg;
}

float RampStrength(float t, float stepSec, float grow, float bright, float smin, float bmin) {
    const float steps = SafeDiv(t, stepSec);
    const float v = smin * std::exp(steps * std::log(grow)) * (steps * bright + bmin);
    return std::isfinite(v) ? v : 0.0f;
}

void DynamicSensitivity(CRawdata& raw, double promptTime, double centreDelay, float norm, float smin, float bmin,
                        int32_t irespjmode) {
    raw.fnormref = norm;
    const size_t nslots = raw.flashes.size();
    // Both arrays hold one entry per flash slot; a record loaded without them gets them here.
    raw.fsensit.assign(nslots, 0.0f);
    if (raw.fpromptrt.size() != nslots) raw.fpromptrt.assign(nslots, 0.0f);

    const float rampSec = static_cast<float>(raw.irampms) / 1000.0f;
    const float stepSec = static_cast<float>(raw.irampstep) / 1000.0f;
    const auto prompt = static_cast<float>(promptTime);
    auto strength = [&](float t) {
        return RampStrength(t, stepSec, raw.frampgrow, raw.frampbright, smin, bmin);
    };
    auto sensitivity = [](float normUsed, float s) { return std::max(MinB(SafeDiv(normUsed, s), 1.0f), 0.0f); };

    const bool fixed = norm >= raw.fnormmin;
    if (fixed) {
        raw.fnormused = norm;
    } else {
        raw.fnormused = strength(LimitToRamp(static_cast<float>(centreDelay), rampSec));
    }
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        const FlashRecord& f = raw.flashes[k];
        if (f.ihit <= 0 || !(f.fdurms >= 0.0f)) continue;
        raw.fsensit[k] = sensitivity(raw.fnormused, strength(RampTimeSeen(f.drt, prompt, rampSec)));
    }

    // Prompt response time per grid cell. A grid that does not fit the record (none in old
    // records, or more cells than slots in a damaged one) has no per-cell times.
    const int64_t rows = raw.nrows;
    const int64_t cols = raw.ncols;
    const int64_t ncells =
        rows > 0 && cols > 0 && rows * cols <= static_cast<int64_t>(raw.fpromptrt.size()) ? rows * cols : 0;
    const auto nprompt = static_cast<int64_t>(raw.promptslot.size());
    auto hitTime = [&](int64_t index, float& t) {
        if (index >= nprompt) return false;
        const int64_t slot = raw.promptslot[index];
        if (!IsUsedSlot(raw, slot) || raw.flashes[slot].ihit <= 0) return false;
        t = static_cast<float>(raw.flashes[slot].drt);
        return true;
    };
    std::vector<float> cells(static_cast<size_t>(ncells), 0.0f);
    float total = 0.0f;
    int hits = 0;
    if (raw.nscans < 2) {
        for (int64_t k = 0; k < ncells; ++k) {
            float t = 0.0f;
            if (!hitTime(k, t)) continue;
            cells[k] = t;
            total += t;
            ++hits;
        }
    } else if (ncells > 0) {
        std::vector<float> sum(cells.size(), 0.0f);
        std::vector<float> count(cells.size(), 1e-6f);
        for (int64_t s = 0; s < raw.nscans && s * ncells < nprompt; ++s) {
            for (int64_t k = 0; k < ncells; ++k) {
                float t = 0.0f;
                if (!hitTime(s * ncells + k, t)) continue;
                sum[k] += t;
                total += t;
                count[k] += 1.0f;
                ++hits;
            }
        }
        for (int64_t k = 0; k < ncells; ++k) cells[k] = sum[k] / count[k];
    }
    std::copy(cells.begin(), cells.end(), raw.fpromptrt.begin());
    const float mean = hits > 1 ? total / static_cast<float>(hits) : total;

    raw.bpromptrt = 0;
    if (mean > 0.001f && irespjmode != 0) {
        raw.drtref = mean;
        raw.bpromptrt = 1;
        FillEmptyCells(cells, rows, cols);
        std::copy(cells.begin(), cells.end(), raw.fpromptrt.begin());
    }
}

void EvaluateRun(CRawdata& raw, CParam& working, int32_t separationMs, std::optional<int64_t> measuredAt) {
    if (measuredAt) raw.tmeasured = *measuredAt;
    if (working.idynmode == 0) working.irespjmode = 1;
    const uint32_t interval = SeparationInterval(separationMs, working.idynmode, working.lfldytime);
    raw.fsepsec = static_cast<float>(static_cast<double>(interval) / 1000.0);
    if (UsedResponseCount(raw) == 0 || raw.nrtsum <= 0) {
        // Answers only to prompt flashes have no average to open a window on: none is a hit, as a
        // re-evaluation (a window of 0 s) finds too, and the page's counts still add up to the total.
        raw.noutside = UsedResponseCount(raw);
        raw.ffixhor = 0.0f;
        raw.ffixver = 0.0f;
        return;
    }
    raw.davgrt = raw.dsumrt / raw.nrtsum;
    ApplyTimingWindow(raw, interval);
    ReferenceAndSensitivity(raw, {working.idynmode, working.lfldytime, working.dyntidf, working.fldynnorm,
                                  working.fdycrsmin, working.fdynbrmin, working.irespjmode});
    FixationQuality(raw);
}

void Reevaluate(CRawdata& raw, const CParam& saved, const CParam& working, int32_t separationMs) {
    raw.noutside = 0;
    raw.nhits = 0;
    raw.dtgate = saved.dtgate;
    raw.windisc = saved.windisc;
    raw.imaxdly = saved.imaxdly;
    const int32_t used = UsedFlashCount(raw);
    for (int32_t k = 0; k < used; ++k) {
        raw.flashes[k].ihit = 0;
        raw.flashes[k].drt = 0.0;
    }
    ApplyTimingWindow(raw, SeparationInterval(separationMs, saved.idynmode, saved.lfldytime));
    ReferenceAndSensitivity(raw, {saved.idynmode, saved.lfldytime, saved.dyntidf, saved.fldynnorm, saved.fdycrsmin,
                                  saved.fdynbrmin, working.irespjmode});
    FixationQuality(raw);
}

}  // namespace bv
