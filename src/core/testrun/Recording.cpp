/*
 * Fills the raw run record as a run goes. SetUpRecord checks the grid against kMaxRunSlots, sizes
 * the record through SizeForRun, zeroes its counters and stamps the counter start and frequency.
 * RecordFlash then writes each shown flash into raw.flashes, reusing the last record when an
 * unanswered flash is repeated or shown again after a pause. RecordAnswerAt times a press and
 * gives it to a flash. Grid entries are indexed by non-negative numbers and prompt entries by
 * their bitwise complement, and every time is counter ticks since qpcstart divided by dqpcfreq.
 */
#include "testrun/Recording.h"

#include <algorithm>
#include <limits>

#include "document/Document.h"
#include "params/Param.h"
#include "platform/Clock.h"

namespace bv {
namespace {

// Empties the record: a run that cannot be held gets no slots, so nothing is ever written.
void ClearRun(CRawdata& raw) {
    raw.nslots = raw.nrespslots = 0;
    raw.flashes.clear();
    raw.responses.clear();
    raw.gridslot.clear();
    raw.gridrep.clear();
    raw.promptslot.clear();
    raw.promptrep.clear();
    raw.fsensit.clear();
    raw.fpromptrt.clear();
    raw.nflashes = raw.nresps = raw.nrtsum = 0;
    raw.bpending = 0;
    // One entry per slot: with the slots gone, the frame timing goes too.
    raw.frames = FrameRecord{};
}

// The repeat counter of a flash index: gridrep for a grid flash, promptrep for a prompt.
int16_t* RepeatCounter(CRawdata& raw, int32_t index) {
    // The sign picks the table: entry 4 is gridrep[4], entry -1 is promptrep[~(-1)] =
    // promptrep[0], and entry -3 is promptrep[2].
    if (index >= 0) {
        if (static_cast<size_t>(index) < raw.gridrep.size()) return &raw.gridrep[static_cast<size_t>(index)];
    } else if (static_cast<size_t>(~index) < raw.promptrep.size()) {
        return &raw.promptrep[static_cast<size_t>(~index)];
    }
    // An entry outside both tables has no counter, so RecordFlash cannot count a repeat for it and
    // gives the flash a new record instead.
    return nullptr;
}

// Same complement rule for the slot tables; RecordFlash refuses a flash whose entry has no place
// here before it changes anything.
bool HasSlotFor(const CRawdata& raw, int32_t index) {
    if (index >= 0) return static_cast<size_t>(index) < raw.gridslot.size();
    return static_cast<size_t>(~index) < raw.promptslot.size();
}

}  // namespace

int32_t SetUpRecord(CRawdata& raw, RunCopy& run, CParam& param, CParam& appParam,
                    const ScreenRect& screen, const Clock& clock) {
    const int32_t ncols = run.nflashx;
    const int32_t nrows = run.nflashy;
    const int32_t nscans = run.nscan;
    // The product is taken in 64 bits, so a huge grid such as 50000 × 50000 cannot wrap before it
    // is compared with kMaxRunSlots.
    const int64_t grid = static_cast<int64_t>(ncols) * nrows;
    // A refused grid returns before run, param or appParam are written, so a failed setup leaves
    // them as they were.
    if (ncols < 1 || nrows < 1 || nscans < 1 || grid > kMaxRunSlots) {
        ClearRun(raw);
        return 0;
    }
    // Prompts exist only in dynamic mode; a negative PromptCount is refused below, and
    // RecordRefusal reports it as prompts beyond the grid.
    const int32_t prompts =
        run.idynmode != 0 ? PromptCount(static_cast<int32_t>(grid), run.fdynjump) : 0;
    // Example: an 8 × 6 grid with 4 prompts and 3 scans needs 3 × (4 + 48) = 156 slots.
    const int64_t slots = static_cast<int64_t>(nscans) * (prompts + grid);
    if (prompts < 0 || slots > kMaxRunSlots) {
        ClearRun(raw);
        return 0;
    }
    const int32_t n = static_cast<int32_t>(slots);

    // njump is set only after every check has passed.
    run.njump = prompts;
    raw.SizeForRun(ncols, nrows, nscans, n);
    // A new run: what an earlier run or file added after the record goes with it.
    raw.catches = CatchRecord{};
    raw.display = DisplayConditions{};
    raw.frames = FrameRecord{};
    raw.otherBlocks.clear();
    raw.rcscreen = screen;

    raw.dsumrt = 0;
    raw.bpromptrt = 0;
    raw.davgrt = 0;
    raw.nflashes = 0;
    raw.drtref = 0;
    raw.nresps = 0;
    raw.nrtsum = 0;
    raw.noutside = 0;
    raw.nhits = 0;
    raw.nearly = 0;
    raw.nmissed = 0;
    raw.nrepeats = 0;
    raw.ilastflash = 0;
    raw.bpending = 0;

    // From here on the run reads its thresholds from raw, e.g. RecordAnswerAt uses raw.dreactime;
    // imaxrep caps the repeats counted per entry in RecordFlash.
    raw.dreactime = param.dreactime;
    raw.dtgate = param.dtgate;
    raw.windisc = param.windisc;
    raw.imaxdly = param.imaxdly;
    raw.imaxrep = param.irepeatm;

    const int64_t frequency = clock.Frequency();
    raw.qpcfreq = frequency;
    // A counter without a frequency gets the fallback in the record and in appParam, but
    // param.proc_freq keeps its old value.
    if (frequency > 0) {
        raw.dqpcfreq = static_cast<double>(frequency);
        param.proc_freq = raw.dqpcfreq;
    } else {
        raw.dqpcfreq = kFallbackCounterFrequency;
    }
    appParam.proc_freq = raw.dqpcfreq;

    raw.qpcstart = clock.Now();
    raw.dqpcstart = static_cast<double>(raw.qpcstart);
    // The flashes of one scan, e.g. 48 + 4 = 52 for the grid above.
    return static_cast<int32_t>(prompts + grid);
}

bool RecordFlash(CRawdata& raw, const Clock& clock, int32_t index, const FlashPosition& where,
                 float size, float brightness, float durationMs, bool repeat,
                 bool& pausedSinceFlash) {
    // A non-positive frequency is refused here because dtflash divides by it.
    if (!HasSlotFor(raw, index) || !(raw.dqpcfreq > 0)) return false;
    const int64_t now = clock.Now();

    // Which record this flash takes: the next free one, or — after an unanswered flash that a
    // pause interrupted or that is repeated — the one of that unanswered presentation.
    const bool unanswered = raw.bunanswered != 0;
    int16_t* repeats = nullptr;
    bool replace = false;
    // After a pause the flash replaces its unanswered presentation whatever the repeat cap says.
    if (unanswered && pausedSinceFlash) {
        replace = true;
    } else if (unanswered && repeat) {
        // The counter belongs to the previous flash's entry, the one left unanswered.
        repeats = RepeatCounter(raw, raw.ilastflash);
        // Replacing stops at imaxrep and below the int16 limit so the increment cannot wrap; with
        // imaxrep 2, the third unanswered repeat of an entry gets a new record.
        replace = repeats != nullptr && *repeats < raw.imaxrep &&
                  *repeats < std::numeric_limits<int16_t>::max();
    }
    // With no record yet there is nothing to overwrite.
    if (raw.nflashes <= 0) replace = false;
    const int32_t slot = raw.nflashes - (replace ? 1 : 0);
    // A full flash table returns here, before any counter is touched.
    if (slot < 0 || static_cast<size_t>(slot) >= raw.flashes.size()) return false;

    // The earlier unanswered flash counts as missed unless a pause interrupted it; that pause is
    // used up here.
    if (unanswered) {
        if (pausedSinceFlash) {
            pausedSinceFlash = false;
        } else {
            raw.nmissed += 1;
            if (replace) {
                *repeats += 1;
                raw.nrepeats += 1;
            }
        }
    }

    FlashRecord& f = raw.flashes[static_cast<size_t>(slot)];
    f.dtflash = static_cast<double>(now - raw.qpcstart) / raw.dqpcfreq;
    f.ix = where.x;
    f.iy = where.y;
    f.icx = where.cellX;
    f.icy = where.cellY;
    f.reserved1 = f.reserved2 = 0;
    f.fbright = brightness;
    f.fsize = size;
    // Hit and reaction time are cleared because a replaced record still holds the values of its
    // earlier presentation.
    f.ihit = 0;
    f.drt = 0.0;
    f.fdurms = durationMs;

    if (index >= 0) {
        raw.gridslot[static_cast<size_t>(index)] = slot;
    } else {
        raw.promptslot[static_cast<size_t>(~index)] = static_cast<int16_t>(slot);
    }
    // Unchanged when a record was replaced, one more otherwise.
    raw.nflashes = slot + 1;
    raw.ilastflash = index;
    // Marks the flash as awaiting an answer; RecordAnswerAt clears the mark, and the next MainTick
    // copies it into bunanswered.
    raw.bpending = 1;
    return true;
}

AnswerOutcome RecordAnswer(CRawdata& raw, const Clock& clock, float size, float brightness) {
    return RecordAnswerAt(raw, clock.Now(), size, brightness);
}

AnswerOutcome RecordAnswerAt(CRawdata& raw, int64_t now, float size, float brightness) {
    // The shown count never exceeds the vector, so the loop below stays inside raw.flashes.
    const int32_t shown = static_cast<int32_t>(std::min<int64_t>(raw.nflashes, static_cast<int64_t>(raw.flashes.size())));
    // Nothing pending means the current flash was already answered, so a second press is Ignored,
    // as is a press with the response table full.
    if (shown <= 0 || raw.bpending == 0 || raw.nresps < 0 || raw.nresps > raw.nrespslots - 1 ||
        static_cast<size_t>(raw.nresps) >= raw.responses.size() || !(raw.dqpcfreq > 0)) {
        return AnswerOutcome::Ignored;
    }
    const double t = static_cast<double>(now - raw.qpcstart) / raw.dqpcfreq;
    // The early test is against flashes[0], the run's first flash; an early press leaves bpending
    // set, so a later press can still answer.
    if (t - raw.flashes[0].dtflash < raw.dreactime) {
        raw.nearly += 1;
        return AnswerOutcome::Early;
    }

    raw.bpending = 0;
    ResponseRecord& r = raw.responses[static_cast<size_t>(raw.nresps)];
    r.dtresp = t;
    int32_t l = shown - 1;
    while (t - raw.flashes[static_cast<size_t>(l)].dtflash < raw.dreactime && l > 0) --l;
    FlashRecord& f = raw.flashes[static_cast<size_t>(l)];
    r.islot = l;
    r.drtresp = t - f.dtflash;
    // The record takes the size and brightness shown at the press, e.g. what a ramp had reached.
    f.fsize = size;
    f.fbright = brightness;
    // Negative durations mark prompt flashes, which stay out of the reaction time sum.
    if (f.fdurms >= 0) {
        raw.nrtsum += 1;
        raw.dsumrt += r.drtresp;
    }
    raw.nresps += 1;
    return AnswerOutcome::Recorded;
}

float PromptFlashSize(const CRawdata& raw, int32_t entry, float fdycrsmax) {
    // A prompt entry's complement indexes gridslot here, the table of grid entries, not
    // promptslot.
    if (entry >= 0 || static_cast<size_t>(~entry) >= raw.gridslot.size()) return fdycrsmax;
    const int32_t slot = raw.gridslot[static_cast<size_t>(~entry)];
    const int64_t shown = std::min<int64_t>(raw.nflashes, static_cast<int64_t>(raw.flashes.size()));
    // A slot not yet shown in this run gives the default.
    if (slot < 0 || slot >= shown) return fdycrsmax;
    const float s = raw.flashes[static_cast<size_t>(slot)].fsize;
    return s > 0.0f ? s : fdycrsmax;
}

}  // namespace bv
