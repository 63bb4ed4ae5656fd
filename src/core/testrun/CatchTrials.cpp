/*
 * Schedules catch presentations between the grid flashes of a run and logs them in a CatchRecord
 * that is held by pointer until Stop. Begin fixes the rates and the bar size, then locates the
 * blind spot with BlindSpotLocator. Decide is asked before each grid flash and may return a
 * locating flash, a blind-spot check, a blank or a stronger repeat of an answered grid flash;
 * Presented, GridPresented, TakePress, TakePause and Resumed report back what happened. Each kind
 * counts the grid flashes since it was last shown against a randomly drawn gap.
 */
#include "testrun/CatchTrials.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "params/Param.h"

namespace bv {
namespace {

// Bar length of catch flashes: the test's own size, but never so small that it is near threshold
// nor so large that it does not fit inside the blind spot (about 5.5° × 7.5°).
constexpr double kMinCatchBarDegrees = 0.4;
constexpr double kMaxCatchBarDegrees = 1.0;

}  // namespace

CatchConfig CatchConfigOf(const CParam& p) {
    CatchConfig c;
    c.on = p.icatch != 0;
    c.blindSpotRate = p.fcatchbs;
    c.blankRate = p.fcatchfp;
    c.falseNegativeRate = p.fcatchfn;
    c.minBlindSpotChecks = p.icatchmin;
    return c;
}

// The pause messages; None, or a value not listed, gives an empty string.
const char* CatchPauseText(CatchPause reason) {
    switch (reason) {
        case CatchPause::None: return "";
        case CatchPause::WatchRing:
            return "Flashes in your blind spot were seen.\nKeep your eye on the ring, not on the flashes.";
        case CatchPause::NotFound:
            return "Your blind spot was not found.\nCover the other eye, sit at the set distance\nand keep your eye "
                   "on the ring.";
    }
    return "";
}

void CatchTrials::Begin(const CatchConfig& config, const CatchRunGeometry& geometry, int32_t gridEntries,
                        uint32_t seed, CatchRecord& record) {
    // Stop first clears the pointer to any earlier record, so an early return below leaves catch
    // trials off with an empty record.
    Stop();
    record = CatchRecord{};
    angle_ = VisualAngle(geometry.screen, geometry.fscreen, geometry.fdisthead);
    // Without catch trials switched on, a valid visual angle, a positive height or grid entries,
    // nothing more is set, and the methods that use the record return early.
    if (!config.on || !angle_.Valid() || geometry.height <= 0 || gridEntries <= 0) return;
    // Rates are clamped to 0..1: 1.7 becomes 1, and −0.2 or NaN becomes 0; a negative minimum
    // becomes 0.
    CatchConfig used = config;
    // Whatever a settings file held, the record stores rates a reader accepts.
    for (float* rate : {&used.blindSpotRate, &used.blankRate, &used.falseNegativeRate}) {
        *rate = *rate > 0.0f ? std::min(*rate, 1.0f) : 0.0f;
    }
    used.minBlindSpotChecks = std::max(0, used.minBlindSpotChecks);
    geometry_ = geometry;
    record_ = &record;
    record.present = true;
    record.blindSpotRate = used.blindSpotRate;
    record.blankRate = used.blankRate;
    record.falseNegativeRate = used.falseNegativeRate;
    record.minBlindSpotChecks = used.minBlindSpotChecks;
    // Its own streams: the grid's generator draws exactly what it draws without catch trials.
    random_.Seed(seed ^ 0x5EED5EEDu);
    locator_ = BlindSpotLocator(seed ^ 0xB11D5707u);

    // The pixels per degree at 15.5°, the blind spot's expected eccentricity, convert between a
    // size given as a share of the screen height and degrees.
    const double ppd = angle_.PixelsPerDegreeAt(15.5);
    // Example: flashSize 0.01 on a 1080-pixel screen at 40 pixels per degree is 0.27°, raised to
    // 0.4°, so catchSize_ becomes 16/1080, about 0.0148.
    const double bar = std::clamp(static_cast<double>(geometry.flashSize) * geometry.height / ppd,
                                  kMinCatchBarDegrees, kMaxCatchBarDegrees);
    catchSize_ = static_cast<float>(bar * ppd / geometry.height);

    // Enough checks even in a short test: at least the minimum over the grid's entries.
    float check = used.blindSpotRate;
    if (check > 0 && used.minBlindSpotChecks > 0) {
        // Example: a rate of 0.02 with 10 checks required over 200 grid entries becomes 0.05.
        check = std::max(check, static_cast<float>(used.minBlindSpotChecks) / static_cast<float>(gridEntries));
    }
    // Blanks and stronger flashes: at least the trials a rate needs to be judged.
    const auto atLeast = [&](float rate) {
        // A positive rate is raised to at least kMinTrialsPerKind over the grid entries; a zero
        // rate stays zero.
        return rate > 0 ? std::max(rate, static_cast<float>(kMinTrialsPerKind) / static_cast<float>(gridEntries)) : rate;
    };
    rates_[kCheck] = std::min(check, 0.5f);
    rates_[kBlank] = std::min(atLeast(used.blankRate), 0.5f);
    rates_[kFalseNegative] = std::min(atLeast(used.falseNegativeRate), 0.5f);
    for (int k = 0; k < kKinds; ++k) {
        since_[k] = 0;
        // Every count starts at zero, so each kind first waits out its own freshly drawn gap.
        gap_[k] = DrawGap(rates_[k]);
    }
    lastWasCatch_ = false;
    usedForFalseNegative_.clear();
    checksOn_ = false;
    // Every run begins by locating the blind spot; checks stay off until it is found.
    StartLocating();
}

void CatchTrials::Stop() {
    record_ = nullptr;
    mode_ = Mode::Off;
    pendingLocate_.reset();
    pauseRequest_ = CatchPause::None;
    relocateOnResume_ = retryOnResume_ = false;
}

int32_t CatchTrials::DrawGap(float rate) {
    // A zero, negative or NaN rate gives the largest int32 gap.
    if (!(rate > 0)) return std::numeric_limits<int32_t>::max();
    // Uniform in [0.5, 1.5] times the mean gap, so a person cannot learn the rhythm. A rate too
    // small for any run is a gap no run reaches (and no overflow).
    const double u = 0.5 + static_cast<double>(random_.Next()) / 32767.0;
    const double gap = std::min(u / static_cast<double>(rate), 1.0e6);
    // Example: a rate of 0.1 and a u of 1.0 give lround(10) − 1 = 9; any result below 1 is raised
    // to 1.
    return std::max(1, static_cast<int32_t>(std::lround(gap)) - 1);
}

void CatchTrials::StartLocating() {
    locator_.Start();
    mode_ = Mode::Locating;
    // attempts_ counts the locating tries since the last success or relocation; LocatingFinished
    // allows a second try after a pause.
    attempts_ += 1;
    pendingLocate_.reset();
}

CatchEvent& CatchTrials::Add(const CatchEvent& e) {
    record_->events.push_back(e);
    return record_->events.back();
}

CatchPresentation CatchTrials::At(CatchKind kind, Degrees where) {
    double px = 0, py = 0;
    angle_.ToPixels(where, px, py);
    const int32_t half = static_cast<int32_t>(geometry_.height * catchSize_ * 0.5f + 0.5f);
    const double xmin = half + 1.0, xmax = geometry_.width - half - 2.0;
    const double ymin = half + 1.0, ymax = geometry_.height - half - 2.0;
    CatchPresentation p;
    p.kind = kind;
    // The min and max keep the clamp bounds in order even on a screen narrower than the bar.
    p.x = static_cast<int32_t>(std::lround(std::clamp(px, std::min(xmin, xmax), std::max(xmin, xmax))));
    p.y = static_cast<int32_t>(std::lround(std::clamp(py, std::min(ymin, ymax), std::max(ymin, ymax))));
    p.size = catchSize_;
    p.brightness = 1.0f;
    p.durationMs = static_cast<float>(geometry_.lfltime);
    return p;
}

void CatchTrials::LocatingFinished() {
    LocatedBlindSpot& b = record_->blindSpot;
    if (locator_.result() == BlindSpotLocator::Result::Found) {
        double px = 0, py = 0;
        angle_.ToPixels(locator_.centre(), px, py);
        b.status = BlindSpotStatus::Found;
        b.side = locator_.side();
        b.x = px;
        b.y = py;
        b.sdX = locator_.uncertainty().x * angle_.PixelsPerDegreeAt(locator_.centre().x);
        b.sdY = locator_.uncertainty().y * angle_.PixelsPerDegreeAt(locator_.centre().y);
        b.locations += 1;
        checksOn_ = true;
        attempts_ = 0;
        remindersSinceLocated_ = 0;
        reminderFrom_ = record_->events.size();
        mode_ = Mode::Running;
        return;
    }
    // After the first failed try, the run pauses with the NotFound text and Resumed starts
    // locating again.
    if (attempts_ < 2) {
        // Once more after the person has heard what to do.
        pauseRequest_ = CatchPause::NotFound;
        retryOnResume_ = true;
        mode_ = Mode::Waiting;
        return;
    }
    // Not found twice: the run goes on without checks. A blind spot found earlier in the run
    // keeps its place; the checks made there still count.
    if (b.status != BlindSpotStatus::Found) b.status = BlindSpotStatus::NotFound;
    checksOn_ = false;
    attempts_ = 0;
    mode_ = Mode::Running;
}

std::optional<CatchPresentation> CatchTrials::Decide(const CRawdata& raw) {
    if (record_ == nullptr) return std::nullopt;
    if (mode_ == Mode::Locating) {
        if (pendingLocate_) {
            // The answer to the previous locating flash, set by TakePress, is passed to the
            // locator before the next place is asked for.
            locator_.Outcome(record_->events[*pendingLocate_].answered != 0);
            pendingLocate_.reset();
        }
        if (const std::optional<Degrees> where = locator_.Next()) return At(CatchKind::Locate, *where);
        LocatingFinished();
        return std::nullopt;
    }
    // Catch presentations never come back to back: GridPresented must clear lastWasCatch_ first.
    if (mode_ != Mode::Running || lastWasCatch_) return std::nullopt;

    // The most overdue kind that can be shown now. Checks come after an answer (CheckAfterAnswer)
    // unless one has waited too long for it.
    int best = -1;
    int32_t bestOver = -1;
    // A check requested by CheckAfterAnswer takes precedence over the overdue kinds, and
    // checkNext_ is cleared whatever is chosen.
    if (checkNext_ && checksOn_) {
        best = kCheck;
    }
    for (int k = 0; k < kKinds && best < 0; ++k) {
        if (since_[k] < gap_[k]) continue;
        if (k == kCheck && (!checksOn_ || since_[k] < gap_[k] * kCheckWaitGaps)) continue;
        const int32_t over = since_[k] - gap_[k];
        // Ties go to the lower kind index, since only a strictly larger overdue count replaces the
        // current best.
        if (over > bestOver) {
            best = k;
            bestOver = over;
        }
    }
    checkNext_ = false;
    if (best < 0) return std::nullopt;
    std::optional<CatchPresentation> p;
    if (best == kCheck) {
        const LocatedBlindSpot& b = record_->blindSpot;
        p = At(CatchKind::BlindSpot, angle_.FromPixels(b.x, b.y));
    } else if (best == kBlank) {
        p = CatchPresentation{};
        p->kind = CatchKind::Blank;
        p->durationMs = static_cast<float>(geometry_.lfltime);
    } else {
        p = FalseNegative(raw);
        // since_ and gap_ are left unchanged, so the false negative is tried again at the next
        // grid flash.
        if (!p) return std::nullopt;  // no position qualifies yet: it stays due
    }
    since_[best] = 0;
    gap_[best] = DrawGap(rates_[best]);
    return p;
}

std::optional<CatchPresentation> CatchTrials::FalseNegative(const CRawdata& raw) {
    const int32_t cols = raw.ncols, rows = raw.nrows;
    if (cols < 1 || rows < 1) return std::nullopt;
    // gridslot holds one slot per cell per scan, so v % cells is the cell of entry v.
    const int64_t cells = static_cast<int64_t>(cols) * rows;
    const int64_t shown = std::min<int64_t>(raw.nflashes, static_cast<int64_t>(raw.flashes.size()));
    // answered marks each flash slot that a response points to; responses with slots out of range
    // are ignored.
    std::vector<char> answered(static_cast<size_t>(std::max<int64_t>(shown, 0)), 0);
    const int64_t nresps = std::min<int64_t>(raw.nresps, static_cast<int64_t>(raw.responses.size()));
    for (int64_t i = 0; i < nresps; ++i) {
        const int32_t slot = raw.responses[static_cast<size_t>(i)].islot;
        if (slot >= 0 && slot < shown) answered[static_cast<size_t>(slot)] = 1;
    }
    // Cells missed in any scan, with their neighbours, are never tested: a miss there may be a
    // scotoma, and a false negative must not be one.
    std::vector<char> excluded(static_cast<size_t>(cells), 0);
    const int64_t entries = std::min<int64_t>(static_cast<int64_t>(raw.gridslot.size()), cells * std::max(1, raw.nscans));
    for (int64_t v = 0; v < entries; ++v) {
        const int32_t slot = raw.gridslot[static_cast<size_t>(v)];
        if (slot < 0 || slot >= shown || answered[static_cast<size_t>(slot)]) continue;
        if (slot == shown - 1 && raw.bpending != 0) continue;  // still awaiting its answer
        const int64_t c = v % cells;
        // Example: with 5 columns, cell 12 is row 2, column 2, and its 3×3 neighbourhood, clipped
        // at the grid border, is excluded.
        const int64_t r = c / cols, k = c % cols;
        for (int64_t dr = -1; dr <= 1; ++dr) {
            for (int64_t dk = -1; dk <= 1; ++dk) {
                if (r + dr < 0 || r + dr >= rows || k + dk < 0 || k + dk >= cols) continue;
                excluded[static_cast<size_t>((r + dr) * cols + k + dk)] = 1;
            }
        }
    }
    std::vector<int32_t> candidates;
    for (int64_t v = 0; v < entries; ++v) {
        const int32_t slot = raw.gridslot[static_cast<size_t>(v)];
        if (slot < 0 || slot >= shown || !answered[static_cast<size_t>(slot)]) continue;
        if (excluded[static_cast<size_t>(v % cells)]) continue;
        const FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
        // Only flashes with a positive size and brightness and a non-negative duration are
        // repeated.
        if (!(f.fsize > 0 && f.fbright > 0) || f.fdurms < 0) continue;
        // Each grid entry is used for a false negative at most once per Begin.
        if (std::find(usedForFalseNegative_.begin(), usedForFalseNegative_.end(), static_cast<int32_t>(v)) !=
            usedForFalseNegative_.end()) {
            continue;
        }
        candidates.push_back(static_cast<int32_t>(v));
    }
    if (candidates.empty()) return std::nullopt;
    const int32_t v = candidates[static_cast<size_t>(random_.Next()) * candidates.size() / 32768];
    usedForFalseNegative_.push_back(v);
    const FlashRecord& f = raw.flashes[static_cast<size_t>(raw.gridslot[static_cast<size_t>(v)])];
    // The repeat gives size times brightness kFalseNegativeGain times the original's value;
    // brightness is capped at 1 and the size makes up the rest. Example: a gain of 2, size 0.01
    // and brightness 0.6 give brightness 1 and size 0.012.
    const float strength = kFalseNegativeGain * f.fsize * f.fbright;
    CatchPresentation p;
    p.kind = CatchKind::FalseNegative;
    p.x = f.ix;
    p.y = f.iy;
    p.brightness = std::min(1.0f, kFalseNegativeGain * f.fbright);
    p.size = strength / p.brightness;
    // A positive maxSize caps the size, but never below the original flash's size.
    if (geometry_.maxSize > 0) p.size = std::min(p.size, std::max(geometry_.maxSize, f.fsize));
    p.durationMs = static_cast<float>(geometry_.lfltime);
    p.gridIndex = v;
    return p;
}

void CatchTrials::Presented(const CatchPresentation& p, double onset) {
    if (record_ == nullptr) return;
    CatchEvent e;
    e.kind = p.kind;
    e.onset = onset;
    e.x = p.x;
    e.y = p.y;
    e.size = p.size;
    e.brightness = p.brightness;
    e.durationMs = p.durationMs;
    e.gridIndex = p.gridIndex;
    Add(e);
    if (p.kind == CatchKind::Locate) {
        // A locating flash does not set lastWasCatch_; its answer is read through this index at
        // the next Decide.
        pendingLocate_ = record_->events.size() - 1;
    } else {
        lastWasCatch_ = true;
    }
}

void CatchTrials::GridPresented() {
    if (record_ == nullptr) return;
    lastWasCatch_ = false;
    for (int k = 0; k < kKinds; ++k) {
        if (since_[k] < std::numeric_limits<int32_t>::max()) since_[k] += 1;
    }
}

bool CatchTrials::TakePress(double t, double gridOnset) {
    if (record_ == nullptr) return false;
    // The latest presentation shown at least dreactime before the press, as for grid flashes.
    for (auto it = record_->events.rbegin(); it != record_->events.rend(); ++it) {
        if (it->kind == CatchKind::StrayPress) continue;
        if (t - it->onset < geometry_.dreactime) continue;
        // A grid flash shown after that presentation owns the press, so false is returned for the
        // grid to handle it.
        if (it->onset < gridOnset) return false;
        // A second press, or one after kAnswerWindow, is logged as a stray press but still counts
        // as taken.
        if (it->answered != 0 || t - it->onset > kAnswerWindow) {
            StrayPress(t);
        } else {
            it->answered = 1;
            it->rt = t - it->onset;
        }
        return true;
    }
    return false;
}

std::optional<uint32_t> CatchTrials::CheckAfterAnswer() {
    if (record_ == nullptr || mode_ != Mode::Running || !checksOn_ || lastWasCatch_) return std::nullopt;
    if (since_[kCheck] < gap_[kCheck]) return std::nullopt;
    checkNext_ = true;
    const uint32_t span = kCheckDelayMaxMs - kCheckDelayMinMs;
    // Scales the catch generator's draw into a delay that starts at kCheckDelayMinMs.
    return kCheckDelayMinMs + static_cast<uint32_t>(random_.Next()) * span / 32767u;
}

void CatchTrials::StrayPress(double t) {
    if (record_ == nullptr) return;
    CatchEvent e;
    e.kind = CatchKind::StrayPress;
    e.onset = t;
    Add(e);
}

CatchPause CatchTrials::TakePause(double now) {
    if (record_ == nullptr) return CatchPause::None;
    // A pending pause request, set when locating failed, is returned once and then cleared.
    if (pauseRequest_ != CatchPause::None) {
        const CatchPause r = pauseRequest_;
        pauseRequest_ = CatchPause::None;
        return r;
    }
    if (mode_ != Mode::Running || !checksOn_) return CatchPause::None;
    // The last five checks whose answer window has closed.
    int considered = 0, seen = 0;
    // Walks back from the newest event to reminderFrom_, taking at most kReminderWindow checks
    // whose answer window has closed.
    for (size_t i = record_->events.size(); i-- > reminderFrom_ && considered < kReminderWindow;) {
        const CatchEvent& e = record_->events[i];
        if (e.kind != CatchKind::BlindSpot || now - e.onset <= kAnswerWindow) continue;
        considered += 1;
        seen += e.answered;
    }
    // Fewer seen checks than kReminderSeen give no pause; otherwise the count restarts after the
    // latest event.
    if (seen < kReminderSeen) return CatchPause::None;
    record_->reminderPauses += 1;
    reminderFrom_ = record_->events.size();
    remindersSinceLocated_ += 1;
    // Losses again after a reminder: the head may have moved, so the blind spot is looked for
    // anew once the person goes on.
    if (remindersSinceLocated_ >= 2) relocateOnResume_ = true;
    return CatchPause::WatchRing;
}

void CatchTrials::Resumed() {
    if (record_ == nullptr) return;
    if (retryOnResume_ || relocateOnResume_) {
        const bool retry = retryOnResume_;
        retryOnResume_ = relocateOnResume_ = false;
        // A retry keeps attempts_, so a second failure ends locating; a relocation after reminders
        // starts the count afresh.
        if (!retry) attempts_ = 0;
        StartLocating();
    }
}

uint32_t CatchTrials::Separation(uint32_t iseptime) {
    // Example: iseptime 1000 and a draw of 16383 give a factor of about 1.125, which is 1124 ms
    // after truncation.
    const double factor = 1.0 + 0.25 * static_cast<double>(random_.Next()) / 32767.0;
    return static_cast<uint32_t>(std::min(4294967295.0, std::trunc(factor * iseptime)));
}

void CatchTrials::AddExtraSeconds(double s) {
    if (record_ != nullptr && std::isfinite(s) && s > 0) record_->extraSeconds += s;
}

}  // namespace bv
