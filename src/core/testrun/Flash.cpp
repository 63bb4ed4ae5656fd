#include "testrun/Flash.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "document/Document.h"
#include "params/Param.h"

namespace bv {
namespace {

constexpr int32_t kMinAutoRows = 2;
constexpr int32_t kMaxAutoRows = 20;
constexpr int32_t kMaxRampSteps = 200;

}  // namespace

std::optional<RampSetup> ComputeRamp(const CParam& param) {
    if (param.idynupd <= 0 || param.lfldytime <= 0) return std::nullopt;
    RampSetup r;
    r.steps = std::min(param.lfldytime / param.idynupd, kMaxRampSteps);
    if (r.steps < 2) return std::nullopt;
    r.intervalMs = param.lfldytime / r.steps;
    const float ratio = param.fdycrsmax / param.fdycrsmin;
    if (!(param.fdycrsmin > 0.0f) || !(ratio > 0.0f) || !std::isfinite(ratio)) return std::nullopt;
    r.growth = static_cast<float>(std::exp(std::log(static_cast<double>(ratio)) / r.steps));
    r.brightStep = (1.0f - param.fdynbrmin) / static_cast<float>(r.steps - 1);
    return r;
}

const char* RunRefusalText(RunRefusal refusal) {
    switch (refusal) {
        case RunRefusal::None:
            return "";
        case RunRefusal::NoScreen:
            return "The test cannot start: the screen has no usable area.";
        case RunRefusal::NoPositions:
            return "The test cannot start: the flash grid needs at least one row, one column and one scan.";
        case RunRefusal::TooManySlots:
            return "The test cannot start: the flash grid has too many positions. Choose fewer rows or scans.";
        case RunRefusal::PromptsBeyondGrid:
            return "The test cannot start: there are more prompt flashes than grid positions. Set the share of prompt flashes to at most 100 %.";
        case RunRefusal::BadSpread:
            return "The test cannot start: the position variations must lie between 0 and 1.";
        case RunRefusal::FlashTooLarge:
            return "The test cannot start: the flash grid does not fit on the screen. Choose fewer rows or a smaller flash size.";
        case RunRefusal::BadRamp:
            return "The test cannot start: the ramp time must cover at least two update periods, and the dynamic flash sizes must be positive.";
        case RunRefusal::BadScreenSize:
            return "The test cannot start: the screen size must be positive.";
        case RunRefusal::SphericalUndefined:
            return "The test cannot start: the head distance is too short for the spherical correction on this screen.";
    }
    return "The test cannot start.";
}

float CFlash::EstimateRunTime(RunCopy& run, const ScreenRect& screen) {
    run.nflashx = ColumnsForRows(screen, run.nflashy);
    const int64_t n = run.nflashy >= 1 ? static_cast<int64_t>(run.nflashy) * run.nflashx : 0;
    // Prompt entries count in both modes; an absurd share counts as none rather than as garbage.
    const double promptsReal = static_cast<double>(run.fdynjump * static_cast<float>(n)) + 0.5;
    const double prompts = promptsReal >= 1.0 && std::isfinite(promptsReal) ? std::trunc(promptsReal) : 0.0;

    float t = static_cast<float>(static_cast<double>(n) + prompts);
    t = t * static_cast<float>(run.nscan);
    t = t * static_cast<float>(static_cast<uint32_t>(run.iseptime));
    t = t / 1000.0f;
    t = 1.5f * t;  // the mean of the random separation factor
    if (run.idynmode != 0) {
        float ramps = static_cast<float>(static_cast<int64_t>(run.nscan) * n);
        ramps = ramps * static_cast<float>(run.lfldytime);
        ramps = ramps / 1000.0f;
        t = t + ramps;
    }
    return t;
}

bool CFlash::AutoGrid(RunCopy& run, const ScreenRect& screen) {
    if (static_cast<int64_t>(screen.right) - screen.left <= 0 ||
        static_cast<int64_t>(screen.bottom) - screen.top <= 0) {
        return false;
    }
    const float target = run.ftimemax * 60.0f;
    const float t0 = EstimateRunTime(run, screen);

    // A first guess from the square-root law; the walks below settle the exact count.
    double rows = run.nflashy;
    if (t0 > 0.0f && std::isfinite(t0)) {
        const double guess = std::trunc(std::sqrt(static_cast<double>(target / t0)) * run.nflashy + 0.5);
        if (!std::isnan(guess)) rows = guess;
    }
    rows = std::clamp(rows, static_cast<double>(kMinAutoRows), static_cast<double>(kMaxAutoRows));
    run.nflashy = static_cast<int32_t>(rows);

    float t = EstimateRunTime(run, screen);
    while (t < target && run.nflashy < kMaxAutoRows) {
        ++run.nflashy;
        t = EstimateRunTime(run, screen);
    }
    while (t > target && run.nflashy > kMinAutoRows) {
        --run.nflashy;
        t = EstimateRunTime(run, screen);
    }
    return true;
}

int32_t CFlash::Refuse(RunRefusal why) {
    refusal_ = why;
    positions_.clear();
    sequence_.Clear();
    nscans_ = nprompt_ = 0;
    return 0;
}

int32_t CFlash::PrepareRun(RunCopy& run, CParam& param, CRawdata& raw, const ScreenRect& screen,
                           uint32_t seed) {
    refusal_ = RunRefusal::None;
    if (run.nflashy >= 1 && run.integr > run.nflashy - 1) run.integr = run.nflashy - 1;

    const int64_t w64 = static_cast<int64_t>(screen.right) - screen.left;
    const int64_t h64 = static_cast<int64_t>(screen.bottom) - screen.top;
    if (w64 <= 0 || h64 <= 0 || w64 > INT32_MAX / 2 || h64 > INT32_MAX / 2) {
        return Refuse(RunRefusal::NoScreen);
    }
    const int32_t ncols = run.nflashx;
    const int32_t nrows = run.nflashy;
    const int32_t nscans = run.nscan;
    const bool dynamic = run.idynmode != 0;
    const int32_t nprompt = dynamic ? run.njump : 0;
    if (ncols < 1 || nrows < 1 || nscans < 1) return Refuse(RunRefusal::NoPositions);
    const int64_t n = static_cast<int64_t>(ncols) * nrows;
    if (n > kMaxRunSlots) return Refuse(RunRefusal::TooManySlots);
    if (nprompt < 0 || nprompt > n) return Refuse(RunRefusal::PromptsBeyondGrid);
    if ((n + nprompt) * nscans > kMaxRunSlots) return Refuse(RunRefusal::TooManySlots);

    if (run.iautomode != 1) {
        flashSize = param.crssdf;
        fullBrightSize = param.crssdf / param.fbright;
    }
    const Spread spread{param.dvari, param.dvarf, param.dvaro};
    if (!spread.valid()) return Refuse(RunRefusal::BadSpread);
    if (!(param.fscreen > 0.0f) || !std::isfinite(param.fscreen)) {
        return Refuse(RunRefusal::BadScreenSize);
    }
    std::optional<RampSetup> ramp;
    if (dynamic) {
        ramp = ComputeRamp(param);
        if (!ramp) return Refuse(RunRefusal::BadRamp);
    }

    const std::optional<GridLayout> layout =
        ComputeLayout(static_cast<int32_t>(w64), static_cast<int32_t>(h64), ncols, nrows, flashSize,
                      PeripherySizeFactor(param.icrsperi, param.fcrpera));
    if (!layout) return Refuse(RunRefusal::FlashTooLarge);
    const int32_t perScan = static_cast<int32_t>(n);
    std::vector<FlashPosition> positions = BuildCells(*layout, nscans);
    random.Seed(seed);
    RandomisePositions(positions, perScan, layout->pitch, spread, random);
    const std::optional<ArrangeResult> arranged =
        ArrangePositions(positions, perScan, *layout, param.isphere, param.fscreen, param.fdisthead);
    if (!arranged) {
        return Refuse(param.isphere == kSphericalCorrection ? RunRefusal::SphericalUndefined
                                                            : RunRefusal::BadScreenSize);
    }

    if (dynamic) {
        sequence_.BuildDynamic(perScan, nprompt, nscans, random);
    } else {
        sequence_.BuildStatic(perScan, nscans, random);
    }
    layout_ = *layout;
    positions_ = std::move(positions);
    nscans_ = nscans;
    nprompt_ = nprompt;
    ppu_ = arranged->ppu;
    shrink_ = arranged->shrink;
    if (ramp) {
        ramp_ = *ramp;
        raw.irampms = ramp_.intervalMs * ramp_.steps;
        raw.irampstep = ramp_.intervalMs;
        raw.frampgrow = ramp_.growth;
        raw.frampbright = ramp_.brightStep;
    }
    param.fpixpcm = ppu_;
    param.fshrink = shrink_;
    return sequence_.total();
}

std::optional<FlashPosition> CFlash::PositionOf(int32_t entry) const {
    const int32_t i = entry >= 0 ? entry : ~entry;
    if (static_cast<size_t>(i) >= positions_.size()) return std::nullopt;
    return positions_[static_cast<size_t>(i)];
}

std::optional<FlashPosition> CFlash::NextFlash() {
    const std::optional<int32_t> entry = sequence_.Next();
    if (!entry) return std::nullopt;
    return PositionOf(*entry);
}

}  // namespace bv
