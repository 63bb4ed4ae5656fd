#pragma once
// Response evaluation: which answers are hits (a timing window, the shorter of a time gate on
// the flash separation and a multiple of the average response time), the average and reference
// response times, the fixation quality, and in dynamic flash mode the prompt reaction time, the
// delay at the fixation centre, the relative sensitivity of every ramp flash and the prompt
// response time of every grid cell.
//
// The functions read and write the raw record only; the parameter values come in as arguments.
// The map builder (CDense::BuildMaps) runs after either entry point. Counts and slots of the
// record are checked against its arrays (see DelayModel.h): a record of an interrupted run or a
// damaged file evaluates without reading outside them.

#include <cstdint>
#include <optional>

#include "analysis/RawData.h"
#include "params/Param.h"

namespace bv {

// End-of-run evaluation.
// `working` is the document's working set m_param at the end of the run. Read from it:
// idynmode, lfldytime, dyntidf, fldynnorm (the values of the run copy m_run, which a run leaves
// equal to m_param's), fdycrsmin, fdynbrmin and irespjmode. In static flash mode its irespjmode
// is set to 1. `separationMs` is the separation the run used (m_run.iseptime).
// `measuredAt` (seconds since 1970 UTC) is stamped into tmeasured when given: the caller gives
// the current time when the document accepts a measurement (m_acceptsMeasurement), and keeps
// its own flags and counters itself.
void EvaluateRun(CRawdata& raw, CParam& working, int32_t separationMs,
                 std::optional<int64_t> measuredAt = std::nullopt);

// Re-evaluation with changed evaluation settings, after a reset, or after loading a dynamic-mode
// document. `saved` is the document's snapshot m_paramSaved; `separationMs` its iseptime.
// `working` is m_param, of which only irespjmode is read (whether per-cell prompt times set the
// reference time). Hit marks are rebuilt from the responses; davgrt and fsepsec are kept.
void Reevaluate(CRawdata& raw, const CParam& saved, const CParam& working, int32_t separationMs);

// dwindow = min(windisc · davgrt, intervalMs / 1000 · dtgate); every attributable response whose
// time is at most dwindow marks its flash as a hit, later ones count as outside. The counts are
// added to nhits and noutside (zero after a run start; Reevaluate clears them first).
void ApplyTimingWindow(CRawdata& raw, uint32_t intervalMs);

// Average prompt response time, clamped to 0.15 … 0.8 s, into dpromptrt (also returned), and the
// fitted delay at the fixation centre, clamped to 0 … rampMs / 1000, into dcentredly.
double PromptDelay(CRawdata& raw, int32_t rampMs);

// Stimulus strength of a ramp flash seen t seconds into its ramp, with U the step period in
// seconds: smin · grow^(t/U) · ((t/U) · bright + bmin). 0 where that is not a finite number.
float RampStrength(float t, float stepSec, float grow, float bright, float smin, float bmin);

// The time into its ramp at which a ramp flash answered `drt` seconds after its start was seen:
// the answer less the prompt reaction time, limited to 0 … rampSec.
float RampTimeSeen(double drt, double promptTime, float rampSec);

// Relative sensitivity of every ramp hit (fsensit), the normalisation in use (fnormref,
// fnormused), the prompt response time of every grid cell (fpromptrt) and, when `irespjmode`
// (of the working set) asks for prompt times and some exist, drtref and bpromptrt.
// `norm` is fldynnorm: below the record's fnormmin the normalisation is automatic.
void DynamicSensitivity(CRawdata& raw, double promptTime, double centreDelay, float norm, float smin, float bmin,
                        int32_t irespjmode);

}  // namespace bv
