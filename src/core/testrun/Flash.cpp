/*
 * Turns a run's parameters into a checked grid of flash positions and a presentation sequence,
 * then draws and times each flash and keeps a focus ring animated. PrepareRun validates the
 * settings, lays out and jitters positions with a seeded generator, and builds the sequence;
 * NextFlash then hands out positions one by one. Each draw method first sets size, brightness, arm
 * length and due time in members, and HoldFlash then draws, records, waits and erases. The focus
 * thread draws ring frames, and canvas drawing from either thread is done under drawLock_.
 */
#include "testrun/Flash.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>

#include "document/Document.h"
#include "params/Param.h"
#include "platform/Prompt.h"
#include "testrun/FlashLog.h"
#include "testrun/Recording.h"

namespace bv {
namespace {

// These are the bounds of the row count AutoGrid may choose, and the cap on ramp steps.
constexpr int32_t kMinAutoRows = 2;
constexpr int32_t kMaxAutoRows = 20;
constexpr int32_t kMaxRampSteps = 200;

}  // namespace

std::optional<RampSetup> ComputeRamp(const CParam& param) {
    // Needs a positive update period and ramp time. Steps are the ramp time divided by the period,
    // capped at 200: lfldytime 1000 and idynupd 20 give 50 steps.
    if (param.idynupd <= 0 || param.lfldytime <= 0) return std::nullopt;
    RampSetup r;
    r.steps = std::min(param.lfldytime / param.idynupd, kMaxRampSteps);
    // A single step leaves no ramp to grow over, and brightStep below divides by steps − 1.
    if (r.steps < 2) return std::nullopt;
    // The interval is recomputed from the capped steps, so steps × interval can fall short of
    // lfldytime by the integer remainder: 1000 ms over 3 steps is 333 ms each, 999 ms in all.
    r.intervalMs = param.lfldytime / r.steps;
    const float ratio = param.fdycrsmax / param.fdycrsmin;
    // A minimum size that is not positive, or a ratio that is NaN, infinite or not positive,
    // refuses the ramp; the ratio is only used after this check.
    if (!(param.fdycrsmin > 0.0f) || !(ratio > 0.0f) || !std::isfinite(ratio)) return std::nullopt;
    // Growth is the steps-th root of max/min, so that many multiplications carry the minimum size
    // to the maximum: a ratio of 4 over 2 steps gives 2.
    r.growth = static_cast<float>(std::exp(std::log(static_cast<double>(ratio)) / r.steps));
    // Brightness climbs linearly from fdynbrmin to 1 in steps − 1 increments, because the first
    // cross is drawn at the minimum: 0.5 over 6 steps gives 0.1 per step.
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
        case RunRefusal::HoldTooLong:
            return "The test cannot start: a flash can be held at most 1000 ms. Choose a shorter Flash Duration Time "
                   "(lfltime).";
        case RunRefusal::PeripheryHoldTooLong:
            return "The test cannot start: with the duration enhancement at the periphery the outer flashes would be "
                   "held longer than the 1000 ms a flash can be held. Choose a smaller Factor Enhancement Periphery "
                   "(fcrpera), a shorter Flash Duration Time (lfltime), or no duration enhancement (icrsperi).";
    }
    // Reached only for a value outside the enumerators.
    return "The test cannot start.";
}

double StaticHoldMs(int32_t lfltime, int32_t icrsperi, float fcrpera, int32_t dx, int32_t dy, float rmax) {
    float d = static_cast<float>(lfltime);
    // The periphery factor only lengthens the hold when icrsperi selects duration. Fractional ms
    // are truncated, so 50 × 1.33 gives 66.
    if (icrsperi > 0 && PeripheryLengthensDuration(icrsperi)) d *= PeripheryFactor(icrsperi, fcrpera, dx, dy, rmax);
    return std::trunc(static_cast<double>(d));
}

float CFlash::EstimateRunTime(RunCopy& run, const ScreenRect& screen) {
    // Columns follow from the rows and the screen and are written back into run, so an estimate
    // also fixes nflashx.
    run.nflashx = ColumnsForRows(screen, run.nflashy);
    const int64_t n = run.nflashy >= 1 ? static_cast<int64_t>(run.nflashy) * run.nflashx : 0;
    // Prompt entries count in both modes; an absurd share counts as none rather than as garbage.
    const double promptsReal = static_cast<double>(run.fdynjump * static_cast<float>(n)) + 0.5;
    const double prompts = promptsReal >= 1.0 && std::isfinite(promptsReal) ? std::trunc(promptsReal) : 0.0;

    // The time in seconds is (cells + prompts) × scans × iseptime ms / 1000 × 1.5. For example, 50
    // cells, no prompts, 3 scans and 1000 ms give 225 s.
    float t = static_cast<float>(static_cast<double>(n) + prompts);
    t = t * static_cast<float>(run.nscan);
    t = t * static_cast<float>(static_cast<uint32_t>(run.iseptime));
    t = t / 1000.0f;
    t = 1.5f * t;  // the mean of the random separation factor
    // Dynamic mode adds one ramp of lfldytime per grid cell and scan; prompts add no ramp time
    // here.
    if (run.idynmode != 0) {
        float ramps = static_cast<float>(static_cast<int64_t>(run.nscan) * n);
        ramps = ramps * static_cast<float>(run.lfldytime);
        ramps = ramps / 1000.0f;
        t = t + ramps;
    }
    return t;
}

bool CFlash::AutoGrid(RunCopy& run, const ScreenRect& screen) {
    // The sides are computed in 64 bits so that extreme coordinates do not overflow the
    // subtraction.
    if (static_cast<int64_t>(screen.right) - screen.left <= 0 ||
        static_cast<int64_t>(screen.bottom) - screen.top <= 0) {
        return false;
    }
    // The target is ftimemax × 60, compared with the estimate in seconds.
    const float target = run.ftimemax * 60.0f;
    const float t0 = EstimateRunTime(run, screen);

    // A first guess from the square-root law; the walks below settle the exact count.
    double rows = run.nflashy;
    if (t0 > 0.0f && std::isfinite(t0)) {
        // Time grows about as rows squared, since columns follow rows. A target of 600 s against
        // 150 s at 5 rows gives √4 × 5 = 10 rows.
        const double guess = std::trunc(std::sqrt(static_cast<double>(target / t0)) * run.nflashy + 0.5);
        if (!std::isnan(guess)) rows = guess;
    }
    rows = std::clamp(rows, static_cast<double>(kMinAutoRows), static_cast<double>(kMaxAutoRows));
    run.nflashy = static_cast<int32_t>(rows);

    float t = EstimateRunTime(run, screen);
    // The climb runs while under target and the descent while over. With an estimate that grows
    // with rows, the result is the largest count at or under target, 2 when even 2 is over, or 20
    // however short that run is.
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
    // A refusal leaves no positions, sequence or counts behind, so the refused run has nothing to
    // present, and 0 entries are returned.
    refusal_ = why;
    positions_.clear();
    sequence_.Clear();
    nscans_ = nprompt_ = 0;
    return 0;
}

int32_t CFlash::PrepareRun(RunCopy& run, CParam& param, CRawdata& raw, const ScreenRect& screen,
                           uint32_t seed) {
    refusal_ = RunRefusal::None;
    // integr is limited to one less than the rows before any check; with no rows it is left as it
    // is.
    if (run.nflashy >= 1 && run.integr > run.nflashy - 1) run.integr = run.nflashy - 1;

    const int64_t w64 = static_cast<int64_t>(screen.right) - screen.left;
    const int64_t h64 = static_cast<int64_t>(screen.bottom) - screen.top;
    // Width and height must be positive and at most INT32_MAX / 2 before they are narrowed to 32
    // bits below.
    if (w64 <= 0 || h64 <= 0 || w64 > INT32_MAX / 2 || h64 > INT32_MAX / 2) {
        return Refuse(RunRefusal::NoScreen);
    }
    const int32_t ncols = run.nflashx;
    const int32_t nrows = run.nflashy;
    const int32_t nscans = run.nscan;
    const bool dynamic = run.idynmode != 0;
    // Prompt flashes exist only in dynamic mode; a static run ignores njump.
    const int32_t nprompt = dynamic ? run.njump : 0;
    if (ncols < 1 || nrows < 1 || nscans < 1) return Refuse(RunRefusal::NoPositions);
    const int64_t n = static_cast<int64_t>(ncols) * nrows;
    // Slots are checked in 64 bits twice: first the cells of one scan, then the cells plus prompts
    // over all scans.
    if (n > kMaxRunSlots) return Refuse(RunRefusal::TooManySlots);
    if (nprompt < 0 || nprompt > n) return Refuse(RunRefusal::PromptsBeyondGrid);
    if ((n + nprompt) * nscans > kMaxRunSlots) return Refuse(RunRefusal::TooManySlots);

    // Unless iautomode is 1, the size comes from crssdf and the full-bright size from crssdf /
    // fbright; with mode 1, the sizes already in the members are kept.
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

    // The layout gets the periphery's size factor as well. No layout means the grid does not fit.
    const std::optional<GridLayout> layout =
        ComputeLayout(static_cast<int32_t>(w64), static_cast<int32_t>(h64), ncols, nrows, flashSize,
                      PeripherySizeFactor(param.icrsperi, param.fcrpera));
    if (!layout) return Refuse(RunRefusal::FlashTooLarge);
    const int32_t perScan = static_cast<int32_t>(n);
    std::vector<FlashPosition> positions = BuildCells(*layout, nscans);
    // The generator is seeded here, then drawn from for the position jitter and after that for the
    // sequence. The same seed and settings therefore give the same run, and reordering these calls
    // changes it.
    random.Seed(seed);
    RandomisePositions(positions, perScan, layout->pitch, spread, random);
    const std::optional<ArrangeResult> arranged =
        ArrangePositions(positions, perScan, *layout, param.isphere, param.fscreen, param.fdisthead);
    if (!arranged) {
        return Refuse(param.isphere == kSphericalCorrection ? RunRefusal::SphericalUndefined
                                                            : RunRefusal::BadScreenSize);
    }
    // A hold is limited to the wait limit of its timer: a longer flash would stay on the screen
    // with an error at every presentation. Refused here, before the run, in either clock.
    if (param.lfltime > static_cast<int32_t>(kTimerWaitLimitMs)) return Refuse(RunRefusal::HoldTooLong);
    // In static mode, each position's own hold, lengthened at the periphery, must be within the
    // wait limit; the negated comparison also refuses a NaN hold.
    if (!dynamic) {
        for (const FlashPosition& at : positions) {
            const double hold = StaticHoldMs(param.lfltime, param.icrsperi, param.fcrpera, at.x - layout->cx,
                                             at.y - layout->cy, layout->rmax);
            if (!(hold <= static_cast<double>(kTimerWaitLimitMs))) return Refuse(RunRefusal::PeripheryHoldTooLong);
        }
    }

    if (dynamic) {
        sequence_.BuildDynamic(perScan, nprompt, nscans, random);
    } else {
        sequence_.BuildStatic(perScan, nscans, random);
    }
    // Every refusal comes before these assignments, so no member is replaced until all checks have
    // passed.
    layout_ = *layout;
    positions_ = std::move(positions);
    nscans_ = nscans;
    nprompt_ = nprompt;
    ppu_ = arranged->ppu;
    shrink_ = arranged->shrink;
    if (ramp) {
        ramp_ = *ramp;
        // The record gets the ramp as it will run: its total is steps × interval, which may be
        // less than lfldytime.
        raw.irampms = ramp_.intervalMs * ramp_.steps;
        raw.irampstep = ramp_.intervalMs;
        raw.frampgrow = ramp_.growth;
        raw.frampbright = ramp_.brightStep;
    }
    param.fpixpcm = ppu_;
    param.fshrink = shrink_;
    // Returns the number of sequence entries; a refusal returns 0.
    return sequence_.total();
}

std::optional<FlashPosition> CFlash::PositionOf(int32_t entry) const {
    // A negative entry is the bitwise complement of a position index, so −1 maps to 0 and −5 to 4;
    // an index outside the positions gives none.
    const int32_t i = entry >= 0 ? entry : ~entry;
    if (static_cast<size_t>(i) >= positions_.size()) return std::nullopt;
    return positions_[static_cast<size_t>(i)];
}

std::optional<FlashPosition> CFlash::NextFlash() {
    const std::optional<int32_t> entry = sequence_.Next();
    if (!entry) return std::nullopt;
    return PositionOf(*entry);
}

// ---------------------------------------------------------------------------------------------
// Drawing

CFlash::~CFlash() {
    // The focus loop is told to stop before the join, so the destructor does not wait on a thread
    // that keeps drawing.
    threadRun_.store(0);
    if (focusThread_.joinable()) focusThread_.join();
}

void CFlash::LoadParameters(const CParam& param) {
    params_ = StimulusParams::From(param);
}

void CFlash::SetUpDrawing(StimulusSurface& surface) {
    // Setup runs once: while the painter is ready, pens and arm length are kept and not rebuilt.
    if (painter_.ready()) return;
    painter_.SetUp(surface, params_);
    focusPens_.clear();
    SetFlashSize(flashSize);
}

void CFlash::SetFlashSize(float x) {
    // Arm length, brightness and both pen kinds follow the size, with brightness taken from
    // FlashBrightness of the size against fullBrightSize.
    half_ = HalfArm(painter_.height(), x);
    brightness = FlashBrightness(x, fullBrightSize);
    std::vector<Pen> pens = FocusPens(params_, brightness);
    if (threadRunning_ != 0) {
        // The focus thread draws with these pens; replace them only between its frames.
        DrawingLockGuard guard(drawLock_);
        focusPens_ = std::move(pens);
    } else {
        focusPens_ = std::move(pens);
    }
    flashPen_ = FlashPen(params_, brightness);
}

void CFlash::MakeRampPens() {
    // Builds one pen set from the prepared ramp's step count and brightness step; StartRamp,
    // RampStep and DrawPromptFlash pick from it.
    rampPens_ = RampPens(params_, ramp_.steps, ramp_.brightStep);
}

void CFlash::ReleaseDrawing() {
    // Pens are dropped before the painter they were made for is released.
    if (!painter_.ready()) return;
    focusPens_.clear();
    rampPens_.clear();
    painter_.Release();
}

void CFlash::Present() {
    if (StimulusSurface* surface = painter_.surface()) surface->PresentNow();
}

void CFlash::Notify(FlashEvent event) {
    // Without a listener nothing is sent; the event's counter is the clock reading at notify time,
    // or 0 without a clock.
    if (services_.listener == nullptr) return;
    event.counter = services_.clock != nullptr ? services_.clock->Now() : 0;
    services_.listener->OnFlashShown(event);
}

HoldOutcome CFlash::HoldFlash(bool calibration, int32_t x, int32_t y, const Pen& pen, const FlashEvent& event,
                              CRawdata* raw, int32_t entry, const FlashPosition* where, float recordSize,
                              float recordDurationMs, bool repeat, bool* pausedSinceFlash) {
    // Without a painter or a clock, nothing is drawn, recorded or waited for.
    if (!painter_.ready() || services_.clock == nullptr) return HoldOutcome::NotDrawn;
    const Clock& clock = *services_.clock;
    int32_t slot = -1;
    {
        DrawingLockGuard guard(drawLock_);
        painter_.DrawCross(x, y, half_, pen);
        // The onset is read right after the cross is drawn, inside the lock. A calibration flash
        // stores it for its latency, and a recorded grid flash takes the raw record's last index
        // as its slot.
        lastShownCounter_ = clock.Now();
        if (calibration) {
            autoPhase.flashCounter = clock.Now();
        } else if (raw != nullptr && where != nullptr && pausedSinceFlash != nullptr) {
            if (RecordFlash(*raw, clock, entry, *where, recordSize, brightness, recordDurationMs, repeat,
                            *pausedSinceFlash)) {
                slot = raw->nflashes - 1;
            }
        }
        Notify(event);
    }
    // With a frame display, the hold is counted in frames and that path's outcome is returned;
    // otherwise a timer waits for flashDueMs_.
    lastHeldOnFrames_ = services_.display != nullptr;
    if (lastHeldOnFrames_) {
        // The kind is checked in this order: calibration, then prompt, then any flash without a
        // raw record as catch, and grid otherwise.
        const LoggedFlash kind = calibration ? LoggedFlash::Calibration
                                 : event.kind == FlashEvent::Kind::Prompt ? LoggedFlash::Prompt
                                 : raw == nullptr                          ? LoggedFlash::Catch
                                                                           : LoggedFlash::Grid;
        const HoldOutcome outcome = HoldOnFrames(x, y, kind, raw, slot);
        // The calibration's latency counts from the presented onset too.
        if (calibration) autoPhase.flashCounter = lastShownCounter_;
        return outcome;
    }
    Present();

    // The deadline is now plus flashDueMs_ in clock counts; the timer gives up after
    // kTimerWaitLimitMs, the limit PrepareRun refuses longer holds against.
    const int64_t deadline = clock.Now() + CountsForMs(clock.Frequency(), static_cast<double>(flashDueMs_));
    const HoldResult held = services_.flashTimer != nullptr ? services_.flashTimer->HoldUntil(deadline, kTimerWaitLimitMs)
                                                            : HoldResult::Failed;
    // A failed timer and a wait that did not reach the deadline show different messages for
    // calibration and the main run, and both return before the erase.
    if (held != HoldResult::Reached) {
        const bool set = held == HoldResult::Failed;
        const char* text = calibration ? (set ? kMsgAutoSet : kMsgAutoWait) : (set ? kMsgMainSet : kMsgMainWait);
        if (services_.prompt != nullptr) services_.prompt->ShowMessage(text, kMsgTitleAttention, MessageIcon::Exclamation);
        return set ? HoldOutcome::SetFailed : HoldOutcome::WaitFailed;
    }
    {
        DrawingLockGuard guard(drawLock_);
        painter_.EraseCross(x, y, half_);
    }
    Present();
    return HoldOutcome::Erased;
}

HoldOutcome CFlash::DrawStaticFlash(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw,
                                    bool& pausedSinceFlash) {
    // Size and duration start from flashSize and lfltime; at the periphery the same factor g
    // enlarges one, the other or both, as icrsperi selects.
    float s = flashSize;
    float d = static_cast<float>(params_.lfltime);
    if (params_.icrsperi > 0) {
        const float g = PeripheryFactor(params_.icrsperi, params_.fcrpera, where.x - painter_.cx(),
                                        where.y - painter_.cy(), layout_.rmax);
        if (PeripheryEnlargesSize(params_.icrsperi)) s *= g;
        if (PeripheryLengthensDuration(params_.icrsperi)) d *= g;
    }
    drawSize = s;
    const double dt = std::trunc(static_cast<double>(d));
    // The due time is the truncated duration clamped to ±1e12 ms, and 0 when not finite, so the
    // int64 conversion stays defined.
    flashDueMs_ = std::isfinite(dt) ? static_cast<int64_t>(std::clamp(dt, -1.0e12, 1.0e12)) : 0;
    half_ = HalfArm(painter_.height(), s);

    FlashEvent event;
    event.kind = FlashEvent::Kind::Static;
    event.x = where.x;
    event.y = where.y;
    event.size = drawSize;
    event.brightness = brightness;
    event.durationMs = static_cast<double>(d);
    return HoldFlash(false, where.x, where.y, flashPen_, event, &raw, entry, &where, drawSize, d, repeat,
                     &pausedSinceFlash);
}

HoldOutcome CFlash::DrawPromptFlash(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw,
                                    bool& pausedSinceFlash) {
    // A prompt flash is drawn at full brightness with the size PromptFlashSize gives, using the
    // last ramp pen when ramp pens exist.
    const float s = PromptFlashSize(raw, entry, params_.fdycrsmax);
    drawSize = s;
    brightness = 1.0f;
    flashDueMs_ = params_.lfltime;
    half_ = HalfArm(painter_.height(), s);
    const Pen pen = rampPens_.empty() ? FlashPen(params_, 1.0f) : rampPens_.back();

    FlashEvent event;
    event.kind = FlashEvent::Kind::Prompt;
    event.x = where.x;
    event.y = where.y;
    event.size = s;
    event.brightness = 1.0f;
    event.durationMs = params_.lfltime;
    return HoldFlash(false, where.x, where.y, pen, event, &raw, entry, &where, s,
                     -static_cast<float>(params_.lfltime), repeat, &pausedSinceFlash);
}

void CFlash::StartRamp(const FlashPosition& where, int32_t entry, bool repeat, CRawdata& raw, bool& pausedSinceFlash) {
    // The ramp starts at the minimum size and brightness, while the record holds the final size
    // fdycrsmax, brightness 1 and the ramp time. Each RampStep then multiplies the size by growth
    // and adds brightStep.
    drawSize = params_.fdycrsmin;
    brightness = params_.fdynbrmin;
    rampX = where.x;
    rampY = where.y;
    rampStep = 0;
    half_ = HalfArm(painter_.height(), drawSize);
    // Without a painter or a clock, the ramp state is set but nothing is drawn or recorded, and
    // rampStep stays 0.
    if (!painter_.ready() || services_.clock == nullptr) return;
    {
        DrawingLockGuard guard(drawLock_);
        painter_.DrawCross(rampX, rampY, half_, rampPens_.empty() ? flashPen_ : rampPens_.front());
        RecordFlash(raw, *services_.clock, entry, where, params_.fdycrsmax, 1.0f,
                    static_cast<float>(params_.lfldytime), repeat, pausedSinceFlash);
        FlashEvent event;
        event.kind = FlashEvent::Kind::RampStart;
        event.x = rampX;
        event.y = rampY;
        event.size = drawSize;
        event.brightness = brightness;
        event.step = 0;
        Notify(event);
    }
    Present();
    rampStep = 1;
}

void CFlash::RampStep() {
    drawSize *= ramp_.growth;
    brightness += ramp_.brightStep;
    half_ = HalfArm(painter_.height(), drawSize);
    if (painter_.ready()) {
        DrawingLockGuard guard(drawLock_);
        // The pen index is clamped to the pens made, so steps beyond them reuse the last pen and a
        // negative rampStep uses the first.
        const size_t j = static_cast<size_t>(std::max(rampStep, 0));
        const Pen& pen = rampPens_.empty() ? flashPen_ : rampPens_[std::min(j, rampPens_.size() - 1)];
        painter_.DrawCross(rampX, rampY, half_, pen);
        FlashEvent event;
        event.kind = FlashEvent::Kind::RampStep;
        event.x = rampX;
        event.y = rampY;
        event.size = drawSize;
        event.brightness = brightness;
        event.step = rampStep;
        Notify(event);
    }
    Present();
    rampStep += 1;
}

void CFlash::EndRamp() {
    if (painter_.ready()) {
        DrawingLockGuard guard(drawLock_);
        painter_.EraseCross(rampX, rampY, half_);
    }
    Present();
    rampStep = -1;
}

HoldOutcome CFlash::DrawCalibrationFlash(int32_t x, int32_t y) {
    FlashEvent event;
    event.kind = FlashEvent::Kind::Calibration;
    event.x = x;
    event.y = y;
    // Reports the size under test, but draws with flashPen_, the arm length and the due time
    // already set.
    event.size = autoPhase.tested;
    event.brightness = brightness;
    event.durationMs = static_cast<double>(flashDueMs_);
    // Passes no raw record, so calibration flashes are timed but not recorded.
    return HoldFlash(true, x, y, flashPen_, event, nullptr, 0, nullptr, 0.0f, 0.0f, false, nullptr);
}

void CFlash::ShowPause(bool on, const std::string& reason) {
    if (on) {
        if (!painter_.ready()) return;
        // Where the person is, and what the two keys do.
        const std::string progress = autoPhase.running != 0
                                         ? std::string("calibrating the flash size")
                                         : std::to_string(seqpos()) + " of " + std::to_string(total()) + " flashes";
        std::vector<std::string> lines{"PAUSED", progress, "ENTER continues, ESC ends the test"};
        // The reason's own lines, under "PAUSED".
        size_t at = 1;
        for (size_t from = 0; !reason.empty() && from <= reason.size();) {
            const size_t nl = std::min(reason.find('\n', from), reason.size());
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at++), reason.substr(from, nl - from));
            from = nl + 1;
        }
        {
            DrawingLockGuard guard(drawLock_);
            painter_.DrawPauseText(lines);
        }
        Present();
        return;
    }
    // Resuming sleeps 1 s, clears the text, then sleeps 1 s more before returning.
    if (services_.sleeper != nullptr) services_.sleeper->SleepMs(1000);
    if (painter_.ready()) {
        {
            DrawingLockGuard guard(drawLock_);
            painter_.ClearPauseText();
        }
        // Presented after the lock is released: the window's paint takes the lock itself.
        Present();
    }
    if (services_.sleeper != nullptr) services_.sleeper->SleepMs(1000);
}

Pen CFlash::RingErasePen() const {
    // As wide as the ring was drawn: a focus pen wider than the flash line would otherwise leave
    // a trail of every frame on the screen.
    Pen pen = painter_.backgroundPen();
    if (!focusPens_.empty()) pen.width = std::max(pen.width, focusPens_.front().width);
    return pen;
}

void CFlash::DrawFocusFrame() {
    if (!painter_.ready()) return;
    {
        DrawingLockGuard guard(drawLock_);
        Canvas& canvas = *painter_.canvas();
        // Each frame erases the previous ring, advances the ring (which also chooses a pen index),
        // draws the new shape with that index clamped to the focus pens, and keeps the shape for
        // the next erase.
        DrawRingShape(canvas, ring_.previous(), RingErasePen());
        int32_t pen = 0;
        const RingShape shape = ring_.Advance(pen);
        if (!focusPens_.empty()) {
            DrawRingShape(canvas, shape, focusPens_[static_cast<size_t>(std::clamp<int32_t>(
                                             pen, 0, static_cast<int32_t>(focusPens_.size()) - 1))]);
        }
        ring_.SetPrevious(shape);
    }
    if (StimulusSurface* surface = painter_.surface()) {
        // In thread mode the frame is only requested, not presented on this thread.
        if (services_.focusMode == FocusMode::Thread) {
            surface->RequestPresent();
        } else {
            surface->PresentNow();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Timing

bool CFlash::StartFocusThread() {
    // Starting again while running does nothing and reports success.
    if (threadRunning_ != 0) return true;
    // The ring is set up from the painter's centre and height, and its size is stored as mfsize.
    params_.mfsize = ring_.SetUp(params_, painter_.cx(), painter_.cy(), painter_.height());
    // The timer resolution of the original platform: nothing to raise on Linux.
    timerPeriod_ = 0;
    drawLock_.Release();
    threadRun_.store(1);
    focusMessagesShown_.store(0);
    // A thread is started only in thread mode; other modes count as running without one. If the
    // thread cannot start, running stays 0 and false is returned.
    if (services_.focusMode == FocusMode::Thread) {
        try {
            focusThread_ = std::jthread([this] { FocusThreadMain(); });
        } catch (const std::system_error&) {
            threadRun_.store(0);
            threadRunning_ = 0;
            return false;
        }
    }
    threadRunning_ = 1;
    if (services_.beeper != nullptr) services_.beeper->Beep(3000, 300);
    return true;
}

void CFlash::FocusMessage(int which, const char* text) {
    // Each message has its own bit, and fetch_or lets it show only once until StartFocusThread
    // clears the bits, whichever thread asks.
    const uint32_t bit = 1u << which;
    if ((focusMessagesShown_.fetch_or(bit) & bit) != 0) return;
    if (services_.threadPrompt != nullptr) {
        services_.threadPrompt->ShowMessage(text, kMsgTitleAttention, MessageIcon::Exclamation);
    }
}

void CFlash::FocusThreadMain() {
    HoldTimer* timer = services_.focusTimer;
    // Without a usable timer or clock, the thread shows message 0 and ends at once, drawing no
    // ring.
    if (timer == nullptr || services_.clock == nullptr || (!timer->IsOpen() && !timer->Open())) {
        FocusMessage(0, kMsgFocusTimerCreate);
        return;
    }
    const Clock& clock = *services_.clock;
    // mtimcirc taken as unsigned, as the due time always was.
    const double dueMs = static_cast<double>(static_cast<uint32_t>(params_.mtimcirc));
    // Frames repeat every mtimcirc ms until threadRun_ leaves 1, with each timer wait capped at
    // kTimerWaitLimitMs.
    while (threadRun_.load() == 1) {
        DrawFocusFrame();
        const int64_t deadline = clock.Now() + CountsForMs(clock.Frequency(), dueMs);
        const HoldResult held = timer->HoldUntil(deadline, kTimerWaitLimitMs);
        if (held == HoldResult::Failed) {
            FocusMessage(1, kMsgFocusSet);
            // An unarmed timer is waited for until the wait limit, as a lost timer would be;
            // without it the thread would spin.
            for (int i = 0; i < 100 && threadRun_.load() == 1; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (held == HoldResult::TimedOut) {
            // After a timed-out wait, the loop still goes on to the next frame.
            FocusMessage(2, kMsgFocusWait);
        }
    }
    // The thread closes its own timer on leaving the loop.
    timer->Close();
}

void CFlash::StopFocusThread() {
    // Only a running thread is stopped, but drawing is released and the running flag cleared in
    // every case.
    if (threadRunning_ == 1) {
        threadRun_.store(0);
        if (focusThread_.joinable()) {
            try {
                focusThread_.join();
            } catch (const std::system_error&) {
                if (services_.prompt != nullptr) {
                    services_.prompt->ShowMessage(kMsgThreadJoin, kMsgTitleThreadError, MessageIcon::Error);
                }
                // If the join fails, the thread is detached after the message, leaving the member
                // no longer joinable.
                focusThread_.detach();
            }
        }
    }
    timerPeriod_ = 0;
    ReleaseDrawing();
    threadRunning_ = 0;
}

void CFlash::CloseRunTimers() {
    // Each timer is closed only when it is present and open.
    if (services_.flashTimer != nullptr && services_.flashTimer->IsOpen()) services_.flashTimer->Close();
    if (services_.focusTimer != nullptr && services_.focusTimer->IsOpen()) services_.focusTimer->Close();
}

}  // namespace bv
