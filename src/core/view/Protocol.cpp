/*
 * Draws the printed protocol page: the framed title, the optional flash-grid overlay in the lower
 * left, the measurement parameters and notes to its right, the comment block under the grid and
 * the footer. Most printed values come from the snapshot and the raw record, while the working set
 * chooses the flash-mode lines, the border factor and whether the overlay is drawn. Font, colour,
 * pen and brush are selected again after each part that may change them.
 */
#include "view/Protocol.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/AbsoluteSensitivity.h"
#include "analysis/BlindSpot.h"
#include "analysis/RawData.h"
#include "document/Document.h"
#include "params/Param.h"
#include "view/AbsoluteTexts.h"
#include "view/FlashOverlay.h"
#include "view/FrameTimingText.h"
#include "view/Format.h"
#include "view/ReliabilityNote.h"
#include "view/TextFit.h"

namespace bv {

namespace {

constexpr Colorref kBlack = Rgb(0, 0, 0);
// The version text comes from a 40-character field: 39 characters and its terminator.
constexpr size_t kVersionChars = 39;

// Rounds to the nearest millisecond: 0.2506 s gives 250.6 + 0.5 = 251.1, truncated to 251.
int32_t Ms(double seconds) { return TruncInt(1000 * seconds + 0.5); }

// The comment's own lines, whether its breaks are stored as CR LF, LF or CR; trailing empty lines
// are dropped.
std::vector<std::string> CommentLines(const std::string& text) {
    // Starting with one empty line makes text without breaks one line. "a\r\nb\n\n" gives "a",
    // "b", "", "", and the trailing empties are dropped; empty text gives no lines.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            lines.back() += text[i];
            continue;
        }
        // Only CR followed by LF is one break; LF then CR counts as two.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The comment with its own line breaks, no wrapping, from the block's top-left corner. A line
// wider than the block is fitted as every page line is (smaller, else ending in "…") rather than
// cut off mid-word; lines past the block's bottom are left out, and the last line shown then ends
// in "…" so that the reader knows there is more.
void DrawCommentLines(Canvas& cv, const Rect& block, const std::string& comment, int32_t step) {
    // A step of zero or less would divide by zero below.
    if (step <= 0) return;
    const std::vector<std::string> lines = CommentLines(comment);
    // Whole rows only: a 100-pixel block with a 30-pixel step holds 3 lines; a block whose bottom
    // is above its top holds none.
    const int64_t rows = std::max<int64_t>(0, (static_cast<int64_t>(block.bottom) - block.top) / step);
    const size_t shown = std::min(static_cast<size_t>(rows), lines.size());
    for (size_t i = 0; i < shown; ++i) {
        // With 5 lines and 3 rows, the third line shown gets the ellipsis.
        const bool more = i + 1 == shown && shown < lines.size();
        TextOutWithin(cv, Point{block.left, TruncInt(static_cast<double>(block.top) + static_cast<double>(i) * step)},
                      more ? lines[i] + " \u2026" : lines[i], block.right);
    }
}

}  // namespace

// With fb 0.25 and a 1000 × 1400 rectangle at the origin: left 125, right 125 + 250 = 375, top
// 700, bottom 700 + 350 = 1050. The grid stands in the lower half, left of centre.
Rect ProtocolRect(const Rect& d, float fb) {
    const int32_t w = d.Width();
    const int32_t h = d.Height();
    Rect p;
    p.left = TruncInt(d.left + static_cast<double>(TruncInt(w * fb * 0.5f)));
    p.right = TruncInt(p.left + static_cast<double>(TruncInt(w * (1 - 2 * fb) * 0.5f)));
    p.top = TruncInt(d.top + static_cast<double>(TruncInt(h * 0.5f)));
    p.bottom = TruncInt(p.top + static_cast<double>(TruncInt(h * (1 - 2 * fb) * 0.5f)));
    return p;
}

std::vector<std::string> ProtocolParameterLines(const PageInput& in) {
    const CParam& s = in.paramSaved;
    const CRawdata& raw = in.raw;
    std::vector<std::string> lines;
    lines.push_back(CutChars(s.blnkvers, kVersionChars));
    lines.push_back(FormatLine("Dyn. Mode: %d / Automode: %d / Autogrid Mode: %d", s.idynmode, s.iautomode, s.iautogrid));
    // The sides are subtracted in double before truncation, so large coordinates cannot overflow
    // 32 bits.
    lines.push_back(FormatLine("Screen Resol.: %d x %d",
                               TruncInt(static_cast<double>(raw.rcscreen.right) - raw.rcscreen.left),
                               TruncInt(static_cast<double>(raw.rcscreen.bottom) - raw.rcscreen.top)));
    lines.push_back(FormatLine("Screen Size: %5.1f / Dist: %5.1f", static_cast<double>(s.fscreen),
                               static_cast<double>(s.fdisthead)));
    lines.push_back(FormatLine("Flash Grid x No of Scans: %d x %d x %d", s.nflashx, s.nflashy, s.nscan));
    lines.push_back(FormatLine("Flash Repeat Trials: %d", s.irepeatm));

    const int32_t widths[] = {s.iflashwidth1, s.iflashwidth2, s.iflashwidth3, s.iflashwidth4};
    const uint32_t flashes[] = {s.ucolflash1, s.ucolflash2, s.ucolflash3, s.ucolflash4};
    const uint32_t backs[] = {s.ucolbackg1, s.ucolbackg2, s.ucolbackg3, s.ucolbackg4};
    if (s.icolset >= 0 && s.icolset <= 3) {
        const size_t set = static_cast<size_t>(s.icolset);
        lines.push_back(FormatLine("Flash Line Thickness: %d", widths[set]));
        lines.push_back(FormatLine("Flash/Backgrd. BGR-Color: 0x%.8X / 0x%.8X", flashes[set], backs[set]));
    } else {
        // No colour set has this number: say so rather than print another set's values.
        lines.push_back(FormatLine("Flash Line Thickness: undefined (Color Set %d)", s.icolset + 1));
        lines.push_back(FormatLine("Flash/Backgrd. BGR-Color: undefined (Color Set %d)", s.icolset + 1));
    }

    // The working set's flash mode, not the snapshot's printed one, chooses which group of flash
    // lines follows.
    if (in.param.idynmode == 0) {
        lines.push_back(FormatLine("Flash Size: %5.3f (rel. Screen)", static_cast<double>(s.crsused)));
        lines.push_back(FormatLine("Flash Brightness: %5.3f", static_cast<double>(s.fbright)));
        lines.push_back(FormatLine("Flash Duration: %d millisec", s.lfltime));
        if (const std::optional<std::string> frames = ProtocolFramesLine(s, raw)) lines.push_back(*frames);
    } else {
        lines.push_back(FormatLine("Flash Size (rel. Screen) Min.: %5.3f / Max.: %5.3f",
                                   static_cast<double>(s.fdycrsmin), static_cast<double>(s.fdycrsmax)));
        lines.push_back(FormatLine("Minimal Flash Brightness: %5.3f", static_cast<double>(s.fdynbrmin)));
        lines.push_back(FormatLine("Flash Ramp: %d millisec / Update: %d millisec", s.lfldytime, s.idynupd));
        // Auto when the record's minimum exceeds the size of the manual factor: fnormmin 0.5
        // against fldynnorm −0.2 prints the used factor fnormused; otherwise fldynnorm is printed.
        if (raw.fnormmin > std::fabs(s.fldynnorm))
            lines.push_back(FormatLine("%% Prompt Flashes: %5.3f / Auto Normalization: %8.6f",
                                       static_cast<double>(s.fdynjump), static_cast<double>(raw.fnormused)));
        else
            lines.push_back(FormatLine("%% Prompt Flashes: %5.3f / Manual Normalization: %8.6f",
                                       static_cast<double>(s.fdynjump), static_cast<double>(s.fldynnorm)));
    }
    lines.push_back(FormatLine("Flash Separation: %d millisec", s.iseptime));
    lines.push_back(FormatLine("Time Gating: %5.3f", raw.dtgate));
    lines.push_back(FormatLine("Avg. Reaction Time Window Factor: %5.3f", raw.windisc));
    // Both ends of the window are shown rounded to milliseconds by Ms.
    lines.push_back(FormatLine("Timing Window Discrim.: %d - %d millisec", Ms(raw.dreactime), Ms(raw.dwindow)));
    lines.push_back(FormatLine("Periphery Dyn. Enh. Mode: %d / Factor: %3.1f", s.icrsperi, static_cast<double>(s.fcrpera)));
    lines.push_back(FormatLine("Spherical Mode: %d", s.isphere));
    return lines;
}

std::vector<NoteParagraph> ProtocolNotes(const PageInput& in) {
    std::vector<NoteParagraph> notes;
    // Without a measurement there is nothing to read, so no notes.
    if (in.noMeasurement) return notes;
    // The absolute reading of the same flashes, beside the relative map the page shows.
    const AbsoluteField absolute = AbsoluteSensitivity(in.raw, in.paramSaved);
    // Order of the notes: mean absolute sensitivity, blind-spot line, then the reliability
    // paragraphs.
    if (!absolute.Empty()) notes.push_back({MeanSensitivityLine(absolute), kBlack});
    const std::string note = BlindSpotNote(CheckBlindSpot(in.raw, in.paramSaved), in.paramSaved.fdisthead);
    if (!note.empty()) notes.push_back({note, kBlack});
    for (NoteParagraph& p : ReliabilityParagraphs(in.raw)) notes.push_back(std::move(p));
    return notes;
}

void DrawProtocol(PageContext& ctx) {
    Canvas& cv = ctx.canvas;
    const Rect& d = ctx.D();
    const PageInput& in = ctx.in;
    const int32_t w = ctx.W();
    const int32_t h = ctx.H();
    const float fb = in.param.fborder;
    const unsigned leftTop = textflag::kLeft | textflag::kTop | textflag::kSingleLine;

    cv.SelectFont(ctx.m.TitleFont());
    cv.SetTextColor(kBlack);
    // Below the border's line, not on it.
    cv.DrawText(Rect{d.left, d.top + ctx.TextInset(), d.right, d.bottom}, "PROTOCOL",
                textflag::kHCenter | textflag::kTop | textflag::kSingleLine);

    // SelectPen and SelectBrush return what was selected, so the thick border pen does not stay
    // for later drawing.
    const Pen pen = cv.SelectPen(ctx.kit.protocolBorderPen);
    const Brush brush = cv.SelectBrush(ctx.kit.hollowBrush);
    cv.Rectangle(d);
    cv.SelectPen(pen);
    cv.SelectBrush(brush);

    const Rect p = ProtocolRect(d, fb);
    const int32_t large = ctx.m.large;
    cv.SelectFont(ctx.m.LargeFont());
    cv.SetTextColor(kBlack);
    // Whether the grid is printed is the working set's choice.
    if (in.param.bflshprt != 0) {
        // The overlay sets its own pens and brushes; the page's are put back afterwards.
        const Pen keepPen = cv.CurrentPen();
        const Brush keepBrush = cv.CurrentBrush();
        DrawFlashOverlay(cv, p, in.raw.rcscreen, in.raw, in.overlay, OverlayTarget::Paper, ctx.kit.ifntsz);
        cv.SelectPen(keepPen);
        cv.SelectBrush(keepBrush);
        cv.SelectFont(ctx.m.LargeFont());
        cv.SetTextColor(kBlack);
        cv.DrawText(Rect{p.left, p.top - large, p.right, p.top}, "Flash Grid",
                    textflag::kHCenter | textflag::kTop | textflag::kSingleLine);
    }
    // The list starts a gap of w × fb right of the grid: with the numbers above, 375 + 250 = 625,
    // ending at 1000 − 250 = 750.
    const int32_t listX = TruncInt(p.right + static_cast<double>(TruncInt(w * fb)));
    // The parameter lines end inside the border, where the heading's band ends.
    const int32_t listRight = TruncInt(d.right - static_cast<double>(TruncInt(w * fb)));
    cv.DrawText(Rect{listX, p.top - large, TruncInt(d.right - static_cast<double>(TruncInt(w * fb))), p.top},
                "Measurement Parameter:", leftTop);

    cv.SelectFont(ctx.m.SmallFont());
    // The File line takes the first position; each parameter line steps down before it is drawn,
    // so the first parameter is one step lower even when no File line is printed.
    int64_t y = static_cast<int64_t>(p.top) - large + TruncInt(2.0 * ctx.m.small);
    if (!in.banonym && !in.acceptsMeasurement)
        TextOutWithin(cv, Point{listX, TruncInt(static_cast<double>(y))}, FormatLine("File: %s", in.fileName.c_str()),
                      listRight);
    for (const std::string& line : ProtocolParameterLines(in)) {
        y += ctx.m.smallStep;
        TextOutWithin(cv, Point{listX, TruncInt(static_cast<double>(y))}, line, listRight);
    }
    // The notes after the last parameter, so that no parameter line moves for them; wrapped,
    // since they are longer than the column is wide, and ending above the footer.
    const int32_t fh = std::max(ctx.m.small, TruncInt(in.param.ftextshft * ctx.m.small + 0.5f));
    const Rect footer{d.left, d.bottom - fh, d.right, d.bottom};
    // Notes begin one step below the last parameter line and must end above the footer.
    DrawNoteParagraphs(cv, Rect{listX, TruncInt(static_cast<double>(y + ctx.m.smallStep)), listRight, footer.top},
                       ProtocolNotes(in), ctx.m.smallStep);

    // The comment is left out of anonymous protocols unless bcommnt asks for it there too.
    if (!in.banonym || in.bcommnt) {
        Rect c;
        // The block has the grid's horizontal extent and runs from the grid's bottom to half the
        // border above the page's bottom.
        c.left = TruncInt(d.left + static_cast<double>(TruncInt(w * fb * 0.5f)));
        c.right = TruncInt(c.left + static_cast<double>(TruncInt(w * (1 - 2 * fb) * 0.5f)));
        c.top = p.bottom;
        c.bottom = TruncInt(d.bottom - static_cast<double>(TruncInt(h * fb * 0.5f)));
        cv.SelectFont(ctx.m.LargeFont());
        cv.SetTextColor(kBlack);
        cv.DrawText(Rect{c.left, c.top - large, c.right, c.top}, "Comment:", leftTop);
        cv.SelectFont(ctx.m.SmallFont());
        // The printed comment is the snapshot's.
        DrawCommentLines(cv, c, in.paramSaved.comment, ctx.m.smallStep);
    }

    cv.SelectFont(ctx.m.SmallFont());
    cv.SetTextColor(kProtocolBlue);
    // The same footer rectangle holds both texts, one aligned left and one right.
    cv.DrawText(footer, " Form vftV23", leftTop);
    cv.DrawText(footer, std::string("Blinkvale: ") + kDownloadSite + " ",
                textflag::kRight | textflag::kTop | textflag::kSingleLine);
}

}  // namespace bv
