#pragma once
// The text blocks of the measurement page shown on screen and paper alike: the eye-fixation
// quality under the maps, the statistics column, the user block and the page title.

#include <string>

#include "platform/Canvas.h"
#include "view/PageContext.h"

namespace bv {

// Red at or below 70 %, through yellow at 80 %, to green from 90 %. NaN counts as 0 %.
Colorref QualityColor(double percent);

// The title line of the page, by flash mode.
std::string PageTitle(int32_t idynmode);

// Where the user block's first line and the title line stand.
int32_t UserBlockTop(const PageContext& ctx);

void DrawFixationQuality(PageContext& ctx);
// Where the small lines under the fixation-quality boxes start (under the place the boxes have in
// dynamic mode, in static mode too): space the page leaves empty, left of the statistics column.
int32_t NotesTop(const PageContext& ctx);
// The blind-spot check's line at `top` when the head distance does not fit (nothing otherwise).
// Returns where a line under it starts (`top` when nothing was drawn).
int32_t DrawBlindSpotNote(PageContext& ctx, int32_t top);
void DrawStatistics(PageContext& ctx);
void DrawUserBlock(PageContext& ctx);
void DrawPageTitle(PageContext& ctx);

}  // namespace bv
