/*
 * Prepares and dispatches one drawing of a document's page. ScreenView fills a ViewState straight
 * from the client rectangle and the kit's column positions. PreparePrintPage narrows a landscape
 * page to portrait proportions, adjusts the vertical position, and builds an isotropic mapping
 * with a border. DrawView then picks the colour table, the start picture or DrawMeasurementPage.
 * DrawMeasurementPage builds one PageContext and draws the maps before the text blocks, because
 * the maps leave ctx.bounds, which the texts below them follow.
 */
#include "view/MeasurementPage.h"

#include <algorithm>

#include "document/Document.h"
#include "params/Param.h"
#include "view/ColorTable.h"
#include "view/Format.h"
#include "view/MapPlot.h"
#include "view/PageContext.h"
#include "view/PageTexts.h"
#include "view/Protocol.h"
#include "view/ReliabilityNote.h"
#include "view/StartPicture.h"

namespace bv {

ViewState ScreenView(const Rect& client, const CGrafics& kit, bool colorTable) {
    ViewState v;
    v.drawing = client;
    v.client = client;
    v.legXPos = kit.ilegxpos;
    v.legYPos = kit.ilegypos;
    v.paper = false;
    v.colorTable = colorTable;
    return v;
}

PrintSetup PreparePrintPage(const Rect& page, const Rect& client, const CGrafics& kit, const MapLayout& layout,
                            bool colorTable) {
    PrintSetup s;
    Rect d = page;
    const int32_t w = page.Width();
    const int32_t h = page.Height();
    // For example, w = 1100 and h = 850 give ratio 0.773. The margin is (1100 - 657) / 2 + 0.5,
    // which truncates to 222, keeping a middle width of 656.
    if (w > h && w > 0) {
        // Landscape: keep the middle part with the proportions of the portrait page.
        const float ratio = static_cast<float>(h) / static_cast<float>(w);
        s.margin = TruncInt((w - h * ratio) * 0.5f + 0.5f);
        d.left = page.left + s.margin;
        d.right = page.right - s.margin;
    }
    const int32_t wd = d.Width();
    const int32_t m = std::max(wd, h);
    // The border is fprtborder of the longer side of the kept rectangle.
    s.border = TruncInt(layout.fprtborder * m);

    s.view.drawing = d;
    s.view.client = client;
    s.view.legXPos = kit.ilegxpos;
    s.view.legYPos = kit.ilegypos;
    // On a tall page the distance from the top is a share of the width, not of the height.
    if (h > wd && h > 0)
        s.view.legYPos = 100 - TruncInt(static_cast<double>((100 - static_cast<int64_t>(kit.ilegypos)) * wd / h));
    s.view.paper = true;
    s.view.colorTable = colorTable;

    s.mapping.isotropic = true;
    // The window is larger than the viewport by `border` on each axis, so the page shrinks into
    // the viewport, which is offset by border / 2.
    s.mapping.windowExt = Size{TruncInt(static_cast<double>(wd) + s.border), TruncInt(static_cast<double>(h) + s.border)};
    s.mapping.windowOrg = Point{0, 0};
    s.mapping.viewportExt = Size{wd, h};
    s.mapping.viewportOrg = Point{s.border / 2, s.border / 2};
    return s;
}

void PrintPage(Canvas& canvas, const Rect& page, const Rect& client, bool colorTable, const PageInput& in,
               const CGrafics& kit) {
    const PrintSetup setup = PreparePrintPage(page, client, kit, in.maps.layout, colorTable);
    // The mapping has to be set before drawing so that every coordinate DrawView uses passes
    // through it.
    canvas.SetMapping(setup.mapping);
    DrawView(canvas, setup.view, in, kit);
}

void DrawView(Canvas& canvas, const ViewState& view, const PageInput& in, const CGrafics& kit) {
    // The colour table takes precedence over both pages and gets the client rectangle for its
    // proportions.
    if (view.colorTable) {
        DrawColorTable(canvas, view.drawing, view.client, kit, in.param,
                       view.paper ? kit.thickFramePen : kit.thinFramePen);
        return;
    }
    if (in.noMeasurement)
        DrawStartPicture(canvas, view.drawing, in.instructionPicture);
    else
        DrawMeasurementPage(canvas, view, in, kit);
}

void DrawMeasurementPage(Canvas& canvas, const ViewState& view, const PageInput& in, const CGrafics& kit) {
    const Rect& d = view.drawing;
    // The white fill gives every later block a known background.
    canvas.FillRect(d, kit.whiteBrush.color);

    PageContext ctx{.canvas = canvas,
                    .view = view,
                    .in = in,
                    .kit = kit,
                    .m = ComputePageMetrics(d, in.param.fasp, in.paramSaved.ffszlrg, in.paramSaved.ffszsml,
                                            in.paramSaved.ffsztit, view.legXPos, view.legYPos),
                    .framePen = view.paper ? kit.thickFramePen : kit.thinFramePen,
                    .circlePen = view.paper ? kit.thickCirclePen : kit.thinCirclePen,
                    // Without a drawable map the line under the maps starts at the column's top.
                    .bounds = MapBounds{d.left, d.left, 0, 0}};
    // With no map drawn, the bounds stay a zero-height line at the column's top, m.y0.
    ctx.bounds.top = ctx.bounds.bottom = ctx.m.y0;

    // The font selected before the page is restored at the end.
    const Font previous = canvas.SelectFont(ctx.m.LargeFont());
    if (in.run.isense == 0) {
        DrawMap(ctx, MapSelector::SensitivityAlone);
    } else {
        DrawMap(ctx, MapSelector::SensitivityOfPair);
        DrawMap(ctx, MapSelector::ResponseOfPair);
    }
    // Everything after the maps has a transparent background, maps or not.
    canvas.SetTransparentText(true);

    canvas.SelectFont(ctx.m.LargeFont());
    DrawFixationQuality(ctx);
    // The blind-spot note starts at NotesTop. Where it ends gives the reliability note its top.
    DrawReliabilityNote(ctx, DrawBlindSpotNote(ctx, NotesTop(ctx)));
    DrawStatistics(ctx);
    DrawUserBlock(ctx);
    DrawPageTitle(ctx);
    // The protocol is drawn only on paper.
    if (view.paper) DrawProtocol(ctx);
    canvas.SelectFont(previous);
}

}  // namespace bv
