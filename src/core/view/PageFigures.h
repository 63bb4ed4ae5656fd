#pragma once
// The figures of the page's statistics column and fixation boxes under the page's own names, so
// that every summary of the command-line tool says what the printed page says.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bv {

struct CRawdata;

struct PageFigures {
    // "Response Time": the reference time in dynamic mode, else the mean of every answer to a
    // static flash, those outside the timing window included (the average the window is cut from).
    double responseTimeSec = 0;
    // The mean time of the answers that count as valid hits (prompt flashes aside); none without hits.
    std::optional<double> validHitMeanSec;
    int32_t totalFlashes = 0;  // flashes and repeats
    int32_t validHits = 0;
    int32_t missedFlashes = 0;
    int32_t outsideWindow = 0;  // answers beyond the timing window: Total = hits + outside + missed
    int32_t repeats = 0;
    bool showsRepeats = false;  // the page lists repeats when the run repeats missed flashes
    float fixationHorizontal = 0;
    float fixationVertical = 0;
};

PageFigures FiguresOfPage(int32_t idynmode, int32_t irepeatm, const CRawdata& raw);

// "0.380 [sec]" as the page prints it, "infinite" when there is no time.
std::string ResponseTimeText(double seconds);
// "380.0 ms", or "n/a" when the figure does not exist.
std::string MillisecondsOrNa(std::optional<double> seconds);
// "Horiz: 66%" and "Vert: 31%" as the fixation boxes print them.
std::string FixationText(const char* axis, float percent);

// (label, value) pairs in the page's order and words: "Response Time:", "Total Flashes:",
// "Valid Hits:", "Missed Flashes:", "Outside Window:", "Repeats:" (when shown), "Eye Fixation
// Quality:".
std::vector<std::pair<std::string, std::string>> PageFigureLines(const PageFigures& f);

}  // namespace bv
