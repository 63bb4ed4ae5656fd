#include "view/PageTexts.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "analysis/BlindSpot.h"
#include "analysis/RawData.h"
#include "document/Document.h"
#include "params/Param.h"
#include "util/TextCodec.h"
#include "view/Format.h"
#include "view/PageFigures.h"
#include "view/TextFit.h"

namespace bv {

namespace {

// Texts end inside the page's frame, clear of the border on paper.
int32_t InsideRight(const PageContext& ctx) { return ctx.D().right - ctx.TextInset(); }
// The user block's small lines only keep clear of the border's line: its date is the longest line
// of the column and was already at the smallest size it may be fitted to.
int32_t UserBlockRight(const PageContext& ctx) {
    return ctx.D().right - (ctx.view.paper ? ctx.kit.protocolBorderPen.width / 2 + 2 : 2);
}

constexpr Colorref kBlack = Rgb(0, 0, 0);
constexpr Colorref kOrange = Rgb(255, 128, 0);

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// "%c" of the local time; empty when the stored time cannot be converted (a damaged
// record can hold any 64-bit value).
std::string LocalDateTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, "%c", &local);
    return std::string(buffer, n);
}

}  // namespace

Colorref QualityColor(double p) {
    if (std::isnan(p)) p = 0;
    const double a = Clamp01((p - 80) / 10);
    const double b = Clamp01((p - 70) / 10);
    return Rgb(TruncInt(255 * (1 - a)), TruncInt(255 * b), 0);
}

std::string PageTitle(int32_t idynmode) {
    return idynmode != 0 ? "Visual Field Test - Dynamic Flashes" : "Visual Field Test - Static Flashes";
}

int32_t UserBlockTop(const PageContext& ctx) {
    return std::max<int32_t>(ctx.D().top, TruncInt(ctx.m.y0 - 4.0 * ctx.m.smallStep));
}

void DrawFixationQuality(PageContext& ctx) {
    if (ctx.in.run.idynmode == 0) return;
    Canvas& cv = ctx.canvas;
    const MapBounds& b = ctx.bounds;
    cv.SelectFont(ctx.m.LargeFont());
    cv.SetTextColor(kBlack);
    const int32_t x = b.left;
    const int32_t y = TruncInt(b.bottom + TruncInt(2 * ctx.in.maps.layout.dlegposr * (b.bottom - b.top)));
    const int32_t h = ctx.m.largeStep;
    const unsigned centred = textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine;

    // Box 1 is outlined with whatever pen the maps left selected.
    const std::string label = "Eye Fixation Quality:";
    const int32_t w1 = TruncInt(static_cast<double>(ctx.m.charWidth) * Utf8Length(label));
    cv.SelectBrush(ctx.kit.hollowBrush);
    const Rect box1{x, y, x + w1, y + h};
    cv.Rectangle(box1);
    DrawTextWithin(cv, box1, label, centred);

    const std::string horiz = FixationText("Horiz", ctx.in.raw.ffixhor);
    const int32_t w2 = TruncInt(static_cast<double>(ctx.m.charWidth) * Utf8Length(horiz));
    const Rect box2{box1.right + 1, y, box1.right + 1 + w2, y + h};
    cv.SelectBrush(Brush::Solid(QualityColor(ctx.in.raw.ffixhor)));
    cv.Rectangle(box2);
    DrawTextWithin(cv, box2, horiz, centred);

    const std::string vert = FixationText("Vert", ctx.in.raw.ffixver);
    const int32_t w3 = TruncInt(static_cast<double>(ctx.m.charWidth) * Utf8Length(vert));
    const Rect box3{box2.right + 1, y, box2.right + 1 + w3, y + h};
    cv.SelectBrush(Brush::Solid(QualityColor(ctx.in.raw.ffixver)));
    cv.Rectangle(box3);
    DrawTextWithin(cv, box3, vert, centred);
    cv.SelectBrush(ctx.kit.hollowBrush);
}

int32_t NotesTop(const PageContext& ctx) {
    const MapBounds& b = ctx.bounds;
    return TruncInt(b.bottom + TruncInt(2 * ctx.in.maps.layout.dlegposr * (b.bottom - b.top))) + ctx.m.largeStep +
           ctx.m.small / 2;
}

int32_t DrawBlindSpotNote(PageContext& ctx, int32_t top) {
    if (ctx.in.noMeasurement) return top;
    const std::string note = BlindSpotNote(CheckBlindSpot(ctx.in.raw, ctx.in.paramSaved), ctx.in.paramSaved.fdisthead);
    if (note.empty()) return top;
    // One line, so that nothing else moves.
    Canvas& cv = ctx.canvas;
    cv.SelectFont(ctx.m.SmallFont());
    cv.SetTextColor(kBlack);
    DrawTextWithin(cv, Rect{ctx.bounds.left, top, ctx.m.x0, top + ctx.m.smallStep}, note,
                   textflag::kLeft | textflag::kTop | textflag::kSingleLine);
    return top + ctx.m.smallStep;
}

void DrawStatistics(PageContext& ctx) {
    Canvas& cv = ctx.canvas;
    const CRawdata& raw = ctx.in.raw;
    cv.SelectFont(ctx.m.LargeFont());
    const int32_t x = ctx.m.x0;
    int64_t y = ctx.m.y0;
    const int32_t right = InsideRight(ctx);
    auto label = [&](const std::string& text) {
        cv.SetTextColor(kBlack);
        TextOutWithin(cv, Point{x, TruncInt(static_cast<double>(y))}, text, right);
        y += ctx.m.smallStep;
    };
    auto value = [&](const std::string& text) {
        cv.SetTextColor(kOrange);
        TextOutWithin(cv, Point{x, TruncInt(static_cast<double>(y))}, text, right);
        y += ctx.m.largeStep;
    };

    const PageFigures f = FiguresOfPage(ctx.in.run.idynmode, ctx.in.run.irepeatm, raw);
    label("Response Time:");
    value(ResponseTimeText(f.responseTimeSec));
    label("Total Flashes:");
    value(FormatLine("%d", f.totalFlashes));
    label("Valid Hits:");
    value(FormatLine("%d", f.validHits));
    label("Missed Flashes:");
    value(FormatLine("%d", f.missedFlashes));
    // Answers too late for the timing window: without them the counts would not add up to the total.
    label("Outside Window:");
    value(FormatLine("%d", f.outsideWindow));
    if (f.showsRepeats) {
        cv.SetTextColor(kBlack);
        TextOutWithin(cv, Point{x, TruncInt(static_cast<double>(y))}, "Repeats:", right);
        cv.SetTextColor(kOrange);
        TextOutWithin(cv, Point{x, TruncInt(static_cast<double>(y + ctx.m.smallStep))}, FormatLine("%d", f.repeats),
                      right);
    }
}

void DrawUserBlock(PageContext& ctx) {
    if (ctx.in.banonym) return;
    Canvas& cv = ctx.canvas;
    cv.SelectFont(ctx.m.SmallFont());
    cv.SetTextColor(kBlack);
    const int32_t x = ctx.m.x0;
    int64_t y = UserBlockTop(ctx);
    const std::string lines[] = {
        FormatLine("User: %s", ctx.in.userText.c_str()),
        CutChars("Date: " + LocalDateTime(ctx.in.raw.tmeasured), kLineChars),
        FormatLine("PC-IP: %s", ctx.in.ipaddrText.c_str()),
        FormatLine("ID-No. #%i (%i saved ID)", ctx.in.paramSaved.imeasurs, ctx.in.imeassav),
    };
    for (const std::string& line : lines) {
        TextOutWithin(cv, Point{x, TruncInt(static_cast<double>(y))}, line, UserBlockRight(ctx));
        y += ctx.m.smallStep;
    }
}

void DrawPageTitle(PageContext& ctx) {
    // Title font, centred over the page left of the statistics column, at the height of the
    // user block's first line (whether or not that block is shown).
    Canvas& cv = ctx.canvas;
    cv.SelectFont(ctx.m.TitleFont());
    cv.SetTextColor(kBlack);
    const int32_t top = UserBlockTop(ctx);
    DrawTextWithin(cv, Rect{ctx.D().left, top, ctx.m.x0, TruncInt(static_cast<double>(top) + ctx.m.title)},
                   PageTitle(ctx.in.run.idynmode), textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
}

}  // namespace bv
