#pragma once
// Whether a result can be trusted, from the catch trials of its run (CatchRecord.h), at the
// limits clinical perimetry uses:
//   fixation losses   presses at the blind spot over the checks there       ≥ 20 % is low
//   false positives   presses in blank presentations over the blanks         > 33 % is low
//                     stray presses over all presentations ("by timing")     > 15 % is low
//   false negatives   misses of much stronger flashes where one was seen     > 33 % is named,
//                     but never makes a test low alone: it also rises in damaged fields.
// A rate needs at least kMinTrials trials to be judged ("n/a" below that).

#include <string>
#include <vector>

#include "analysis/RawData.h"

namespace bv {

inline constexpr int kMinTrials = 5;
inline constexpr double kFixationLossLimit = 0.20;
inline constexpr double kFalsePositiveLimit = 0.33;
inline constexpr double kTimingFalsePositiveLimit = 0.15;
inline constexpr double kFalseNegativeLimit = 0.33;

struct Reliability {
    bool measured = false;       // the run had catch trials
    bool blindSpotFound = false; // checks could be placed
    int fixationLosses = 0, fixationChecks = 0;
    int falsePositives = 0, blankTrials = 0;
    int strayPresses = 0, presentations = 0;
    double timingRate = 0;       // stray presses / presentations
    int falseNegatives = 0, falseNegativeTrials = 0;
    int reminderPauses = 0;
    int locateFlashes = 0;
    double extraSeconds = 0;
    enum class Verdict { NotMeasured, Reliable, Low } verdict = Verdict::NotMeasured;
    std::vector<std::string> reasons;  // why low, each with its counts
    std::string falseNegativeNote;     // the false negatives, when above their limit
};

Reliability AssessReliability(const CRawdata& raw);

// "reliable", "low", "not measured"
const char* VerdictName(Reliability::Verdict verdict);

// "Fixation losses 2/14 · False pos. 1/12 (3 % by timing) · False neg. 0/8"; "Reliability not
// measured" for a run without catch trials.
std::string ReliabilityLine(const Reliability& r);
// "Reliability low: fixation losses 5/14", "Reliable at the clinical limits", or the reason the
// checks could not be placed.
std::string ReliabilityVerdictLine(const Reliability& r);

}  // namespace bv
