#pragma once
// JSON views of a run's frame timing (the "FRAM" block): info and export.

#include "JsonDump.h"
#include "analysis/FrameRecord.h"

namespace bv::cli {

// One flash slot: verdict, frames asked and presented, onset and offset (ns since the run's
// start; null when unknown), measured duration.
Json FrameSlotJson(const FrameSlot& slot);
// The stored block: display system, refresh period, counts and every slot.
Json FrameRecordJson(const FrameRecord& record);

}  // namespace bv::cli
