#pragma once
// What a DICOM visual-field object says about one measurement, gathered from the document:
// the tested grid positions with their answers and the sensitivity the map shows there, the
// test's duration, the fixation figures, the catch trials' counts and the located blind spot.
// No DICOM here, so it can be checked on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Reliability.h"

namespace bv {
class CBlinkvaleDoc;
class CDense;
}

namespace bv::dicom {

struct TestPoint {
    int32_t index = 0;        // position index: scan × rows × columns + row × columns + column
    int32_t slot = 0;         // flash record of its latest presentation
    double xDeg = 0;          // degrees from the fixation point, x right
    double yDeg = 0;          // y up
    bool seen = false;
    std::optional<double> responseTimeMs;  // when seen
    double sensitivityDb = 0;              // relative dB of the map cell there: 0.0 best, −99.9 none
};

struct VisualFieldExam {
    std::vector<TestPoint> points;
    double durationSec = 0;     // run start to its last flash or answer
    float fixationHorizontal = 0;  // percent
    float fixationVertical = 0;    // percent
    int64_t measuredUtc = 0;    // seconds since 1970, end of the run
    bool dynamicMode = false;
    float flashDurationMs = 0;  // of the static flashes (dynamic mode: the ramp)
    int32_t presentedFlashes = 0;   // every flash shown: prompt flashes, repeats and catch flashes included
    double stimulusAreaDeg2 = 0;    // the square the largest recorded cross spans
    uint32_t flashColor = 0xFFFFFF;       // 0x00BBGGRR of the run's colour set
    uint32_t backgroundColor = 0x000000;
    double visualFieldWidthDeg = 0;   // the screen seen from the head distance
    double visualFieldHeightDeg = 0;
    Reliability reliability;          // not measured without catch trials
    // The blind spot the run located (catch trials), in the degrees of the test points.
    bool blindSpotLocated = false;
    double blindSpotXDeg = 0, blindSpotYDeg = 0;
    bool blindSpotRight = false;      // right of fixation: a right eye
};

// 10·log10 of a sensitivity map value (0 … 1) in tenths, as the legend labels it: 0.0 at 1,
// −99.9 at 0.
double RelativeDecibels(float mapValue);

// The value of the map cell whose centre lies nearest to (px, py), screen pixels of the run.
// Where several cells are equally near (a position on a shared corner), their mean. Nothing
// when the map is empty.
std::optional<float> SensitivityAt(const CDense& dense, double px, double py);

// Every grid position with a flash record (prompt flashes of the dynamic mode are references,
// not test points), in index order.
VisualFieldExam ExamOf(const CBlinkvaleDoc& doc);

}  // namespace bv::dicom
