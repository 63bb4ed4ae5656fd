// CFlash: the hold of a flash on display frames, and what it leaves in the raw record.

#include "testrun/FrameHold.h"

#include <algorithm>

#include "testrun/FlashLog.h"
#include "testrun/Flash.h"
#include "analysis/FramePacing.h"

namespace bv {
namespace {

// Counter value of a run-clock time in ns, and back; exact for the usual 1e9 counts per second.
int64_t NsToCounter(int64_t ns, int64_t frequency) {
    if (frequency == 1'000'000'000 || frequency <= 0) return ns;
    return static_cast<int64_t>(static_cast<long double>(ns) * frequency / 1e9L);
}
int64_t CounterToNs(int64_t counter, int64_t frequency) {
    if (frequency == 1'000'000'000 || frequency <= 0) return counter;
    return static_cast<int64_t>(static_cast<long double>(counter) * 1e9L / frequency);
}

}  // namespace

void RecordFrameTiming(CRawdata& raw, int32_t slot, const FlashTiming& t, DisplaySystem system, int64_t periodNs,
                       int64_t frequency) {
    if (slot < 0 || slot >= raw.nslots || static_cast<size_t>(slot) >= raw.flashes.size()) return;
    FrameRecord& fr = raw.frames;
    if (!fr.present) {
        fr = FrameRecord{};
        fr.present = true;
    }
    fr.system = system;
    fr.periodNs = periodNs;
    fr.entries.resize(static_cast<size_t>(raw.nslots));
    fr.heldFlashes += 1;
    if (IsInvalidFlash(t.verdict)) fr.invalidFlashes += 1;

    const int64_t startNs = CounterToNs(raw.qpcstart, frequency);
    FrameSlot& s = fr.entries[static_cast<size_t>(slot)];
    s.verdict = t.verdict;
    s.asked = t.asked;
    s.presented = t.presented;
    s.onsetNs = t.onsetNs && *t.onsetNs >= startNs ? *t.onsetNs - startNs : -1;
    s.offsetNs = t.offsetNs && *t.offsetNs >= startNs ? *t.offsetNs - startNs : -1;
    if (s.onsetNs >= 0 && s.offsetNs >= 0 && s.offsetNs < s.onsetNs) s.offsetNs = -1;
    s.measuredMs = static_cast<float>(t.measuredMs);
    if (s.onsetNs >= 0 && raw.dqpcfreq > 0) {
        // Response times count from the moment the screen showed the flash.
        const int64_t onset = NsToCounter(*t.onsetNs, frequency);
        raw.flashes[static_cast<size_t>(slot)].dtflash = static_cast<double>(onset - raw.qpcstart) / raw.dqpcfreq;
    }
}

bool WithdrawLatestFlash(CRawdata& raw) {
    const int32_t slot = raw.nflashes - 1;
    if (slot < 0 || static_cast<size_t>(slot) >= raw.flashes.size()) return false;
    // Answers come in time order and only the latest flash can await one: an answer to it is
    // among the last responses.
    while (raw.nresps > 0 && static_cast<size_t>(raw.nresps) <= raw.responses.size() &&
           raw.responses[static_cast<size_t>(raw.nresps - 1)].islot == slot) {
        const ResponseRecord& r = raw.responses[static_cast<size_t>(raw.nresps - 1)];
        if (raw.flashes[static_cast<size_t>(slot)].fdurms >= 0) {
            raw.nrtsum -= 1;
            raw.dsumrt -= r.drtresp;
        }
        raw.nresps -= 1;
    }
    const int32_t index = raw.ilastflash;
    if (index >= 0 && static_cast<size_t>(index) < raw.gridslot.size() && raw.gridslot[static_cast<size_t>(index)] == slot) {
        raw.gridslot[static_cast<size_t>(index)] = -1;
    } else if (index < 0 && static_cast<size_t>(~index) < raw.promptslot.size() &&
               raw.promptslot[static_cast<size_t>(~index)] == slot) {
        raw.promptslot[static_cast<size_t>(~index)] = -1;
    }
    // The slot is free again; its next flash may be one not held on frames (a ramp).
    if (static_cast<size_t>(slot) < raw.frames.entries.size()) raw.frames.entries[static_cast<size_t>(slot)] = FrameSlot{};
    raw.nflashes = slot;
    raw.bpending = 0;
    raw.bunanswered = 0;
    return true;
}

HoldOutcome CFlash::HoldOnFrames(int32_t x, int32_t y, LoggedFlash kind, CRawdata* raw, int32_t slot) {
    FrameDisplay& display = *services_.display;
    const int64_t period = display.PeriodNs();
    // A run whose flash is shorter than a frame is refused before it starts; a flash made
    // shorter still is shown on one frame rather than not at all.
    const int32_t frames = std::max(1, FramesForDuration(static_cast<double>(flashDueMs_), period));
    const FlashFrames shown = display.HoldFrames(
        frames,
        [&] {
            DrawingLockGuard guard(drawLock_);
            painter_.EraseCross(x, y, half_);
        },
        kTimerWaitLimitMs);
    lastTiming_ = JudgeFlash(shown, display.PeriodNs());
    if (lastTiming_.onsetNs && services_.clock != nullptr) {
        lastShownCounter_ = NsToCounter(*lastTiming_.onsetNs, services_.clock->Frequency());
    }
    if (raw != nullptr && slot >= 0 && services_.clock != nullptr) {
        RecordFrameTiming(*raw, slot, lastTiming_, display.System(), display.PeriodNs(), services_.clock->Frequency());
    }
    if (services_.flashLog != nullptr) services_.flashLog->Append(kind, lastTiming_);
    return HoldOutcome::Erased;
}

}  // namespace bv
