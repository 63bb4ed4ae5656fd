#pragma once
// What a flash held on display frames leaves in the raw record: its frame timing in the record's
// FrameRecord, its presented onset as dtflash, and — for a flash not shown as asked — the
// withdrawal of its record so that it can be shown again later in the run.

#include <cstdint>

#include "analysis/RawData.h"
#include "testrun/FrameVerdict.h"

namespace bv {

// Stores the timing of the flash in `slot` (a flash just recorded). The record's frame timing
// becomes present with `system` and `periodNs`; the presented onset, when known, replaces
// dtflash. `runClockFrequency` converts between the record's counter and nanoseconds.
void RecordFrameTiming(CRawdata& raw, int32_t slot, const FlashTiming& timing, DisplaySystem system,
                       int64_t periodNs, int64_t runClockFrequency);

// Takes back the latest flash record, which the screen did not show as asked, so that the
// sequence can show it again: the record's slot becomes free, its index shows no flash, an
// answer given to it is removed (it is neither a hit nor a miss), and it awaits no answer (it is
// not counted missed). The presentation stays counted in the frame record's totals. False, changing
// nothing, when there is no flash record.
bool WithdrawLatestFlash(CRawdata& raw);

}  // namespace bv
