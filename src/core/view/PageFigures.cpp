#include "view/PageFigures.h"

#include <string>

#include "analysis/RawData.h"
#include "view/Format.h"

namespace bv {

PageFigures FiguresOfPage(int32_t idynmode, int32_t irepeatm, const CRawdata& raw) {
    PageFigures f;
    f.responseTimeSec = idynmode != 0 ? raw.drtref : raw.davgrt;
    f.totalFlashes = static_cast<int32_t>(static_cast<int64_t>(raw.nflashes) + raw.nrepeats);
    f.validHits = raw.nhits;
    f.missedFlashes = raw.nmissed;
    f.repeats = raw.nrepeats;
    f.showsRepeats = irepeatm > 0;
    f.fixationHorizontal = raw.ffixhor;
    f.fixationVertical = raw.ffixver;
    return f;
}

std::string ResponseTimeText(double seconds) {
    return seconds > 0 ? FormatLine("%5.3f [sec]", seconds) : std::string("infinite");
}

std::string FixationText(const char* axis, float percent) {
    return FormatLine("%s: %5.0f%%", axis, static_cast<double>(percent));
}

std::vector<std::pair<std::string, std::string>> PageFigureLines(const PageFigures& f) {
    std::vector<std::pair<std::string, std::string>> lines = {
        {"Response Time:", ResponseTimeText(f.responseTimeSec)},
        {"Total Flashes:", std::to_string(f.totalFlashes)},
        {"Valid Hits:", std::to_string(f.validHits)},
        {"Missed Flashes:", std::to_string(f.missedFlashes)},
    };
    if (f.showsRepeats) lines.emplace_back("Repeats:", std::to_string(f.repeats));
    lines.emplace_back("Eye Fixation Quality:",
                       FormatLine("Horiz: %.0f%%   Vert: %.0f%%", static_cast<double>(f.fixationHorizontal),
                                  static_cast<double>(f.fixationVertical)));
    return lines;
}

}  // namespace bv
