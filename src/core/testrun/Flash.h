#pragma once
// CFlash: the test-run engine of a document. This part lays out the flash grid of a run, gives
// every position of every scan its random place in its cell, arranges the positions, and builds
// and hands out the presentation sequence. The run controller drives it: AutoGrid (optional),
// SetUpRecord, PrepareRun, then per main tick PeekEntry/NextFlash, and StepBack plus
// RequeueFlash for the repeat of an unanswered flash.
//
// The engine reads no document: the caller passes the run copy, the parameter set and the
// screen rectangle, and receives what the run writes back (nflashx, njump, integr, fpixpcm,
// fshrink, the ramp fields of the record) in the same objects.

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/RawData.h"
#include "testrun/FlashGrid.h"
#include "testrun/Sequence.h"
#include "util/MsvcRandom.h"

namespace bv {

class CParam;
struct RunCopy;

// The steps of a dynamic flash's ramp.
struct RampSetup {
    int32_t steps = 0;       // at most 200
    int32_t intervalMs = 0;  // ramp time per step: lfldytime / steps
    float growth = 1.0f;     // size factor per step
    float brightStep = 0.0f; // brightness increase per step
};

// The ramp of lfldytime, idynupd, fdycrsmin, fdycrsmax and fdynbrmin. None when it has fewer
// than two steps or the sizes are not positive numbers: the brightness step and the growth
// would be undefined.
std::optional<RampSetup> ComputeRamp(const CParam& param);

// Why a run could not be prepared.
enum class RunRefusal {
    None,
    NoScreen,           // the screen rectangle has no area
    NoPositions,        // fewer than one row, column or scan
    TooManySlots,       // more entries than the record can number
    PromptsBeyondGrid,  // more prompt entries per scan than positions
    BadSpread,          // dvari, dvarf or dvaro outside 0 … 1
    FlashTooLarge,      // no cell of one pixel fits beside the largest flash
    BadRamp,            // dynamic flash mode with fewer than two ramp steps or bad sizes
    BadScreenSize,      // fscreen ≤ 0
    SphericalUndefined, // head distance too short for the spherical correction
};

// A message for the user, in the program's words.
const char* RunRefusalText(RunRefusal refusal);

class CFlash {
public:
    // Sets run.nflashx for run.nflashy on `screen` and returns the expected duration of a run
    // with the run copy's settings, in seconds.
    static float EstimateRunTime(RunCopy& run, const ScreenRect& screen);

    // Sets run.nflashy (2 … 20) to the largest row count whose estimate does not exceed
    // run.ftimemax minutes (or the bound), and run.nflashx with it. False, changing nothing,
    // when the screen has no area.
    static bool AutoGrid(RunCopy& run, const ScreenRect& screen);

    // Builds everything for a run after SetUpRecord: grid, positions, sequence, and in dynamic
    // flash mode the ramp (also written into `raw`). Outside automatic mode it first takes the
    // flash size from param.crssdf. Seeds `random` with `seed` (the time in seconds). Clamps
    // run.integr to nflashy − 1 and writes param.fpixpcm and param.fshrink.
    // Returns the number of sequence entries, or 0 when refused (see refusal()); then there is
    // nothing to present and param and raw are untouched.
    // The focus thread and the flash timer are the controller's to start afterwards.
    int32_t PrepareRun(RunCopy& run, CParam& param, CRawdata& raw, const ScreenRect& screen,
                       uint32_t seed);

    // The sequence entry the next NextFlash presents (< 0 for a prompt); none at the end.
    std::optional<int32_t> PeekEntry() const { return sequence_.Peek(); }
    // The position of the next entry; the sequence moves on. None at the end.
    std::optional<FlashPosition> NextFlash();
    // Moves back onto the entry presented last (for a repeat); false at the start.
    bool StepBack() { return sequence_.StepBack(); }
    // After StepBack onto an unanswered entry: puts it at a random later place of its scan.
    void RequeueFlash() { sequence_.Requeue(random); }

    // The position an entry presents (record v, or ~v for a prompt); none out of range.
    std::optional<FlashPosition> PositionOf(int32_t entry) const;

    const GridLayout& layout() const { return layout_; }
    const std::vector<FlashPosition>& positions() const { return positions_; }
    const FlashSequence& sequence() const { return sequence_; }
    int32_t total() const { return sequence_.total(); }
    int32_t seqpos() const { return sequence_.position(); }
    int32_t nscans() const { return nscans_; }
    int32_t nprompt() const { return nprompt_; }
    float ppu() const { return ppu_; }
    float shrink() const { return shrink_; }
    const RampSetup& ramp() const { return ramp_; }
    RunRefusal refusal() const { return refusal_; }

    // Current flash size (a fraction of the screen height) and the size at full brightness.
    // The controller owns them; PrepareRun sets them outside automatic mode.
    float flashSize = 0.01f;
    float fullBrightSize = 0.01f;

    // The run's one generator, used on the GUI thread for every random draw of the run.
    MsvcRandom random;

private:
    int32_t Refuse(RunRefusal why);

    GridLayout layout_;
    std::vector<FlashPosition> positions_;
    FlashSequence sequence_;
    int32_t nscans_ = 0;
    int32_t nprompt_ = 0;
    float ppu_ = 0.0f;
    float shrink_ = 1.0f;
    RampSetup ramp_;
    RunRefusal refusal_ = RunRefusal::None;
};

}  // namespace bv
