#pragma once
// The one page of a measurement document, drawn by the same code for the window, the printer,
// PDF and PNG: the instruction picture while there is no measurement, the colour-code table on
// request, otherwise the measurement page — maps, fixation quality, statistics, user block and
// title, and on paper the protocol.
//
// Screen:  DrawView(canvas, ScreenView(client, kit), input, kit)
// Paper:   PrintPage(canvas, pageRect, client, colorTable, input, kit)

#include "platform/Canvas.h"
#include "view/Grafics.h"
#include "view/PageInput.h"

namespace bv {

// The view's state for a screen paint: D is the client rectangle, the column positions come
// from the drawing kit.
ViewState ScreenView(const Rect& client, const CGrafics& kit, bool colorTable = false);

// The printing geometry of one page.
struct PrintSetup {
    ViewState view;    // D narrowed to portrait proportions, positions adjusted, paper
    Mapping mapping;   // isotropic, leaving a border of about border / 2 around the page
    int32_t margin = 0;  // taken off left and right of a landscape page
    int32_t border = 0;
};

// `page` is the printable rectangle in device units; `client` the window's client rectangle
// (it gives the colour table its proportions; pass `page` when there is no window).
PrintSetup PreparePrintPage(const Rect& page, const Rect& client, const CGrafics& kit,
                            const MapLayout& layout, bool colorTable);

// Sets the printing mapping on `canvas` and draws the page.
void PrintPage(Canvas& canvas, const Rect& page, const Rect& client, bool colorTable,
               const PageInput& in, const CGrafics& kit);

// Dispatch: colour table, instruction picture or measurement page.
void DrawView(Canvas& canvas, const ViewState& view, const PageInput& in, const CGrafics& kit);

void DrawMeasurementPage(Canvas& canvas, const ViewState& view, const PageInput& in, const CGrafics& kit);

}  // namespace bv
