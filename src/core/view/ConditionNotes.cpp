/*
 * Turns a ConditionReport into coloured paragraphs for DrawNoteParagraphs, and names the tests of
 * a page for CompareConditions.
 */
#include "view/ConditionNotes.h"

#include "view/ReliabilityNote.h"

namespace bv {

int32_t DrawConditionNotes(Canvas& cv, const Rect& box, const ConditionReport& report, int32_t step) {
    std::vector<NoteParagraph> paragraphs;
    const std::vector<std::string> lines = report.Lines();
    // The differences follow the lines of the tests without conditions.
    size_t firstDifference = 0;
    for (bool recorded : report.recorded) firstDifference += recorded ? 0 : 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool difference = i >= firstDifference && i < firstDifference + report.differences.size();
        // Lines that already begin with "Display" get no prefix.
        const bool named = lines[i].rfind("Display", 0) == 0;
        paragraphs.push_back({(named ? "" : "Display conditions: ") + lines[i], difference ? kWarningRed : Rgb(0, 0, 0)});
    }
    // With nothing to draw, the next line starts at the box's top.
    if (paragraphs.empty()) return box.top;
    return DrawNoteParagraphs(cv, box, paragraphs, step);
}

ConditionReport PageConditions(const std::vector<const DisplayConditions*>& series) {
    std::vector<std::string> labels;
    if (series.size() == 2) {
        labels = {"A", "B"};
    } else {
        for (size_t i = 0; i < series.size(); ++i) labels.push_back("test " + std::to_string(i + 1));
    }
    return CompareConditions(series, labels);
}

}  // namespace bv
