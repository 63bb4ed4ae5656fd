#pragma once
// The "Acquisition Parameter" sheet without its window: where its values come from and what
// applying them changes (theParam, the document's working set, never its snapshot).

#include "params/Param.h"
#include "util/Status.h"

namespace bv {

class AppState;
class CBlinkvaleDoc;

struct AcquisitionSheetData {
    // The members of the four pages, held in a parameter set by their keys; dreactime in seconds.
    CParam values;
    // A stored measurement's acquisition settings are shown, never changed.
    bool readOnly = false;
};

// With an active document: its run copy for the mode, scan, interval, repeat, grid and time
// fields, its working set for the rest; else theParam. A stored measurement (read-only) shows the
// catch trials its run used: none ("icatch" off) for a run without them. Double fields are
// narrowed to single precision as the pages hold them.
AcquisitionSheetData FillAcquisitionSheet(const AppState& app, const CBlinkvaleDoc* active);

// A set the run controller would refuse (a ramp shorter than two updates, a flash held past
// the hold limit...): said when the sheet is applied, not minutes later at the start of a run.
Status CheckAcquisitionValues(const CParam& values);

// The apply step. Nothing happens when no page is modified or the document's acquisition is
// read-only. Else the dynamic flash sizes are put in order and the values go to theParam (no
// document) or to the document's working set and theParam, and the document is refreshed.
// Returns whether anything was applied.
bool ApplyAcquisitionSheet(AppState& app, CBlinkvaleDoc* active, const CParam& values, bool anyPageModified);

}  // namespace bv
