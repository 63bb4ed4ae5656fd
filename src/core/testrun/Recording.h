#pragma once
// Capture of a run into the raw record: the record is sized and reset at the run start, every
// shown flash writes one flash record (a repeated or re-shown flash overwrites the record of
// its unanswered presentation), and every answer is timed and attributed to a flash.
//
// All of it runs on the GUI thread; times come from the Clock the run was set up with.

#include <cstdint>

#include "analysis/RawData.h"
#include "testrun/FlashGrid.h"

namespace bv {

class Clock;
class CParam;
struct RunCopy;

// Counter frequency taken when the counter reports none.
constexpr double kFallbackCounterFrequency = 3500000.0;

// Sizes and resets `raw` for a run of the run copy's grid (nflashx × nflashy, nscan scans) and
// stores the run's prompt count per scan in run.njump (0 in static flash mode). Copies the
// timing parameters from `param`, reads the counter frequency and start from `clock`; the
// frequency used goes into param.proc_freq when the counter reported one, and always into
// appParam.proc_freq. `screen` is the monitor rectangle of the stimulus window.
// Returns the flashes per scan, or 0 when the grid cannot be run (no positions, prompts beyond
// the positions, more slots than kMaxRunSlots); the record then has no slots and run, param and
// appParam are unchanged.
int32_t SetUpRecord(CRawdata& raw, RunCopy& run, CParam& param, CParam& appParam,
                    const ScreenRect& screen, const Clock& clock);

// Records a flash just drawn. `index` is the sequence entry that presented it (< 0 for a prompt
// flash), `where` its position; `size`, `brightness` and `durationMs` as shown (a negative
// duration marks a prompt flash). `repeat` is the controller's repeat decision of this tick;
// `pausedSinceFlash` is the stimulus window's flag, cleared here when a pause made the flash
// replace its unanswered presentation.
// The caller sets raw.bunanswered = raw.bpending at the tick before. Returns false, changing
// nothing, when the index has no slot in this record or no flash slot is left.
bool RecordFlash(CRawdata& raw, const Clock& clock, int32_t index, const FlashPosition& where,
                 float size, float brightness, float durationMs, bool repeat,
                 bool& pausedSinceFlash);

enum class AnswerOutcome {
    Ignored,   // no flash awaits an answer, or no response slot is left: nothing counted
    Early,     // sooner than dreactime after the run's first flash: counted in nearly
    Recorded,  // a response record attributed to a flash
};

// Records an answer now with the size and brightness the engine shows at this moment. The
// answer goes to the latest flash shown at least dreactime before it.
AnswerOutcome RecordAnswer(CRawdata& raw, const Clock& clock, float size, float brightness);
// The same for an answer given at counter value `pressedAt` (the time of the key press, which
// may lie before the moment it is handled).
AnswerOutcome RecordAnswerAt(CRawdata& raw, int64_t pressedAt, float size, float brightness);

// Size of a prompt flash for sequence entry `entry` (< 0): the size the ramp of its location
// reached, from the flash record gridslot names; `fdycrsmax` when there is none or it is ≤ 0.
float PromptFlashSize(const CRawdata& raw, int32_t entry, float fdycrsmax);

}  // namespace bv
