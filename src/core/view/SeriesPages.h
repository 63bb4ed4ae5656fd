#pragma once
// The pages of a comparison of two measurements and of the trend of a series, drawn by the same
// code for the window, the printer, PDF and PNG, in the manner of the measurement page: the maps
// in the page's palette with their colour legends, the notable cells outlined, the figures and
// the files beside them. Every text is fitted into the page.
//
// Screen:  DrawComparePage(canvas, clientRect, data, kit, false)
// Paper:   DrawComparePage(canvas, printableRect, data, kit, true)   (a wider margin, thicker lines)

#include <optional>
#include <vector>

#include "compare/Comparison.h"
#include "compare/Deviation.h"
#include "compare/DisplayDifferences.h"
#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"
#include "compare/SeriesTrend.h"
#include "platform/Canvas.h"
#include "view/Grafics.h"

namespace bv {

struct ComparePageData {
    MeasurementFacts a, b;
    std::optional<TestedEye> eye;
    Comparison comparison;
    std::vector<double> aOnGrid, bOnGrid;  // each measurement on the comparison's grid, relative dB
    Deviation absolute;  // total and pattern deviation on the same grid (absolute scale)
    ConditionReport conditions;            // the display conditions of A and B
};

// The comparison of `a` and `b` (B − A) with everything its page shows.
ComparePageData MakeComparePage(MeasurementFacts a, MeasurementFacts b, std::optional<TestedEye> eye);

struct TrendPageData {
    std::vector<MeasurementFacts> measurements;  // in date order
    std::optional<TestedEye> eye;
    SeriesTrend trend;
};

void DrawComparePage(Canvas& canvas, const Rect& page, const ComparePageData& data, const CGrafics& kit, bool paper);
void DrawTrendPage(Canvas& canvas, const Rect& page, const TrendPageData& data, const CGrafics& kit, bool paper);

}  // namespace bv
