// The printed protocol: heading, border, the parameter list line by line with its conditions,
// the privacy rules, comment and footer, and the flash-grid overlay.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "view/FlashOverlay.h"
#include "view/MeasurementPage.h"
#include "view/Protocol.h"
#include "util/TextCodec.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

using testing::PageFixture;
using Kind = DrawCall::Kind;

const Rect kPortrait{0, 0, 2000, 3000};

RecordingCanvas DrawPaper(const PageFixture& fx, const Rect& page = kPortrait) {
    RecordingCanvas cv;
    PrintPage(cv, page, page, false, fx.Input(), fx.kit);
    return cv;
}

// The texts of the parameter list: every TextOut at the list's x position, top to bottom.
std::vector<const DrawCall*> ParameterList(const RecordingCanvas& cv) {
    const DrawCall* heading = cv.FindText("Measurement Parameter:");
    std::vector<const DrawCall*> out;
    if (heading == nullptr) return out;
    for (const DrawCall* c : cv.OfKind(Kind::TextOut))
        if (c->rect.left == heading->rect.left) out.push_back(c);
    return out;
}

std::vector<std::string> TextsOf(const std::vector<const DrawCall*>& calls) {
    std::vector<std::string> out;
    for (const DrawCall* c : calls) out.push_back(c->text);
    return out;
}

TEST(ProtocolLines, StaticModeListInOrder) {
    PageFixture fx;
    fx.param.idynmode = 0;
    fx.saved.idynmode = 0;
    fx.saved.nflashx = 14;
    fx.saved.nflashy = 8;
    fx.saved.crsused = 0.0125f;
    RecordingCanvas cv = DrawPaper(fx);
    const std::vector<std::string> expected = {
        "File: /home/alice/Blinkvale7.vft",
        "Blinkvale 2.3.2",
        "Dyn. Mode: 0 / Automode: 0 / Autogrid Mode: 1",
        "Screen Resol.: 1920 x 1080",
        "Screen Size:  20.0 / Dist:  20.0",
        "Flash Grid x No of Scans: 14 x 8 x 1",
        "Flash Repeat Trials: 1",
        "Flash Line Thickness: 1",
        "Flash/Backgrd. BGR-Color: 0x00FFFFFF / 0x00000000",
        "Flash Size: 0.013 (rel. Screen)",
        "Flash Brightness: 1.000",
        "Flash Duration: 50 millisec",
        "Flash Separation: 800 millisec",
        "Time Gating: 0.950",
        "Avg. Reaction Time Window Factor: 3.000",
        "Timing Window Discrim.: 140 - 900 millisec",
        "Periphery Dyn. Enh. Mode: 0 / Factor: 3.0",
        "Spherical Mode: 0",
        "Reliability not measured",  // the fixture's run had no catch trials
    };
    const std::vector<const DrawCall*> list = ParameterList(cv);
    EXPECT_EQ(TextsOf(list), expected);
    // One small step between lines, in the small font (reduced only where a line would cross the
    // border), black.
    ASSERT_GE(list.size(), 2u);
    const int32_t step = list[1]->rect.top - list[0]->rect.top;
    int32_t small = 0;
    for (const DrawCall* c : list) small = std::max(small, c->font.height);
    EXPECT_EQ(step, static_cast<int32_t>(1.5 * small));
    for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i]->rect.top - list[i - 1]->rect.top, step);
    for (const DrawCall* c : list) EXPECT_EQ(c->textColor, Rgb(0, 0, 0));
}

TEST(ProtocolLines, DynamicModeFlashLinesAndNormalisation) {
    struct Case {
        float fldynnorm;
        const char* line;
    };
    const Case cases[] = {
        {0.0f, "% Prompt Flashes: 0.250 / Auto Normalization: 0.123456"},
        {-0.25f, "% Prompt Flashes: 0.250 / Manual Normalization: -0.250000"},
        {0.00002f, "% Prompt Flashes: 0.250 / Manual Normalization: 0.000020"},
    };
    for (const Case& c : cases) {
        PageFixture fx;
        fx.saved.fldynnorm = c.fldynnorm;
        const std::vector<std::string> lines = ProtocolParameterLines(fx.Input());
        const std::vector<std::string> flashLines(lines.begin() + 8, lines.begin() + 12);
        const std::vector<std::string> expected = {
            "Flash Size (rel. Screen) Min.: 0.002 / Max.: 0.200",
            "Minimal Flash Brightness: 0.200",
            "Flash Ramp: 1200 millisec / Update: 50 millisec",
            c.line,
        };
        EXPECT_EQ(flashLines, expected) << c.fldynnorm;
    }
}

TEST(ProtocolLines, FileLineOnlyForASavedDocumentOfANamedUserButItsPlaceIsKept) {
    struct Case {
        bool banonym, accepts, shown;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        PageFixture fx;
        fx.banonym = c.banonym;
        fx.acceptsMeasurement = c.accepts;
        RecordingCanvas cv = DrawPaper(fx);
        EXPECT_EQ(cv.FindTextStartingWith("File: ") != nullptr, c.shown);
        const DrawCall* heading = cv.FindText("Measurement Parameter:");
        const DrawCall* version = cv.FindText("Blinkvale 2.3.2");
        ASSERT_TRUE(heading && version);
        // yp = P.top − large + 2 × small, the version one small step below it.
        const int32_t large = heading->font.height;
        const int32_t small = version->font.height;
        const int32_t pTop = heading->rect.bottom;
        EXPECT_EQ(version->rect.top, pTop - large + 2 * small + static_cast<int32_t>(1.5 * small));
    }
}

TEST(ProtocolLines, LongPathAndVersionAreCut) {
    PageFixture fx;
    fx.fileName = "/" + std::string(200, 'd') + "/x.vft";
    fx.saved.blnkvers = std::string(60, 'v');
    RecordingCanvas cv = DrawPaper(fx);
    // Cut to the line buffer, then to the border: it ends in an ellipsis inside the frame.
    const DrawCall* file = cv.FindTextStartingWith("File: /ddd");
    ASSERT_NE(file, nullptr);
    EXPECT_LE(file->text.size(), 79u);
    EXPECT_EQ(file->text.substr(file->text.size() - 3), "\u2026");
    EXPECT_LE(file->rect.left + static_cast<int32_t>(Utf8Length(file->text)) * RecordingCanvas::CharWidth(file->font.height),
              kPortrait.right);
    EXPECT_NE(cv.FindText(std::string(39, 'v')), nullptr);
}

TEST(ProtocolLines, ColourSetOutsideTheFourSets) {
    PageFixture fx;
    fx.saved.icolset = 2;
    std::vector<std::string> lines = ProtocolParameterLines(fx.Input());
    EXPECT_EQ(lines[6], "Flash Line Thickness: 2");
    EXPECT_EQ(lines[7], "Flash/Backgrd. BGR-Color: 0x000000FF / 0x0000FF00");
    fx.saved.icolset = 4;
    lines = ProtocolParameterLines(fx.Input());
    EXPECT_EQ(lines[6], "Flash Line Thickness: undefined (Color Set 5)");
    EXPECT_EQ(lines[7], "Flash/Backgrd. BGR-Color: undefined (Color Set 5)");
}

TEST(ProtocolPage, HeadingBorderAndFooter) {
    PageFixture fx;
    RecordingCanvas cv = DrawPaper(fx);
    const DrawCall* heading = cv.FindText("PROTOCOL");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->rect.left, kPortrait.left);
    EXPECT_EQ(heading->rect.right, kPortrait.right);
    EXPECT_EQ(heading->flags & 0x0F, textflag::kHCenter | textflag::kTop);
    EXPECT_EQ(heading->font.height, static_cast<int32_t>(0.06f * 1200.0f));  // title font, s = 0.6 × 2000

    const DrawCall* border = nullptr;
    for (const DrawCall* r : cv.OfKind(Kind::Rectangle))
        if (r->pen.width == 13) border = r;
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->rect, kPortrait);
    EXPECT_EQ(border->pen.color, Rgb(128, 128, 255));
    EXPECT_EQ(border->brush.style, BrushStyle::Hollow);

    const DrawCall* form = cv.FindText(" Form vftV23");
    const DrawCall* site = cv.FindTextStartingWith("Blinkvale: https://blinkvale.example.org");
    ASSERT_TRUE(form && site);
    EXPECT_EQ(form->textColor, Rgb(128, 128, 255));
    EXPECT_EQ(site->flags & 0x03, textflag::kRight);
    // Footer height: max(small, ftextshft × small) lines above the bottom.
    const int32_t small = form->font.height;
    EXPECT_EQ(form->rect, (Rect{0, 3000 - static_cast<int32_t>(1.2f * small + 0.5f), 2000, 3000}));
}

// After the parameters, one line with the mean sensitivity S on the absolute scale, when the
// record has a grid; the parameter lines stay as they are.
TEST(ProtocolPage, TheNotesBeginWithTheMeanSensitivity) {
    PageFixture fx;
    const std::vector<std::string> before = ProtocolParameterLines(fx.Input());
    EXPECT_TRUE(ProtocolNotes(fx.Input()).empty() ||
                ProtocolNotes(fx.Input()).front().text.rfind("Mean sensitivity S", 0) != 0);
    // A 2 × 1 grid of one scan: one position seen at the ramp's end (0 dB), one never.
    fx.raw.SizeForRun(2, 1, 1, 2);
    fx.raw.nflashes = 2;
    fx.raw.irampms = 1000;
    fx.raw.irampstep = 100;
    fx.raw.frampgrow = 1.2f;
    fx.raw.frampbright = 0.08f;
    fx.raw.dpromptrt = 0.3;
    for (int k = 0; k < 2; ++k) {
        fx.raw.gridslot[static_cast<size_t>(k)] = k;
        fx.raw.flashes[static_cast<size_t>(k)].fdurms = 1000;
        fx.raw.flashes[static_cast<size_t>(k)].icx = 500 + 900 * k;
        fx.raw.flashes[static_cast<size_t>(k)].icy = 540;
    }
    fx.raw.flashes[0].ihit = 1;
    fx.raw.flashes[0].drt = 1.5;
    fx.saved.idynmode = 1;
    const std::vector<NoteParagraph> notes = ProtocolNotes(fx.Input());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().text, "Mean sensitivity S: 0.0 dB (SD 0.0 dB), 1 seen, 1 never seen");
    EXPECT_EQ(ProtocolParameterLines(fx.Input()), before);
    RecordingCanvas cv = DrawPaper(fx);
    EXPECT_NE(cv.FindTextStartingWith("Mean sensitivity S: 0.0 dB"), nullptr);
}

// The heading and the statistics column keep a gap inside the border, whose pen is drawn on the
// page's edge with half its width inside, and the user block stays off it: long figures are
// fitted short of it.
TEST(ProtocolPage, TextsKeepAGapInsideTheBorder) {
    for (const Rect page : {kPortrait, Rect{0, 0, 3000, 2000}}) {
        PageFixture fx;
        fx.raw.nmissed = 1234567890;
        fx.raw.nhits = 1234567890;
        fx.raw.noutside = 1234567890;
        fx.userText = "maximiliane.mustermann-oberhuber";
        RecordingCanvas cv = DrawPaper(fx, page);
        const DrawCall* border = nullptr;
        for (const DrawCall* r : cv.OfKind(Kind::Rectangle))
            if (r->pen.width == 13) border = r;
        ASSERT_NE(border, nullptr);
        const int32_t innerTop = border->rect.top + 13 / 2 + 1;
        const int32_t innerRight = border->rect.right - 13 / 2 - 1;
        const DrawCall* user = cv.FindTextStartingWith("User: ");
        const DrawCall* column = cv.FindText("Response Time:");
        ASSERT_TRUE(user && column);
        const int32_t gap = user->font.height / 4;  // a quarter of the small font at least

        const DrawCall* heading = cv.FindText("PROTOCOL");
        ASSERT_NE(heading, nullptr);
        EXPECT_GE(heading->rect.top - innerTop, gap);
        int checked = 0;
        for (const DrawCall* t : cv.OfKind(Kind::TextOut)) {
            if (t->rect.left < column->rect.left || t->rect.top > cv.FindText("Measurement Parameter:")->rect.top) continue;
            const int32_t right = t->rect.left + static_cast<int32_t>(Utf8Length(t->text)) *
                                                     RecordingCanvas::CharWidth(t->font.height);
            // The user block's lines (the date is the longest line of the column) only keep off the line.
            EXPECT_GE(innerRight - right, t->rect.top < column->rect.top ? 0 : gap) << t->text;
            ++checked;
        }
        EXPECT_GE(checked, 4 + 2 * 6);  // the user block and the column's labels and values
    }
}

TEST(ProtocolPage, CommentFollowsThePrivacyOptions) {
    struct Case {
        bool banonym, bcommnt, shown;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
        PageFixture fx;
        fx.banonym = c.banonym;
        fx.bcommnt = c.bcommnt;
        RecordingCanvas cv = DrawPaper(fx);
        EXPECT_EQ(cv.FindText("Comment:") != nullptr, c.shown);
        // The comment's own lines, one under the other from the block's top-left corner.
        const DrawCall* first = cv.FindText("first line");
        const DrawCall* second = cv.FindText("second line");
        EXPECT_EQ(first != nullptr, c.shown);
        EXPECT_EQ(second != nullptr, c.shown);
        if (first != nullptr && second != nullptr) {
            const Rect p = ProtocolRect(kPortrait, 0.12f);
            EXPECT_EQ(first->rect.top, p.bottom);
            EXPECT_EQ(first->rect.left, p.left);
            EXPECT_EQ(second->rect.left, p.left);
            EXPECT_GT(second->rect.top, first->rect.top);
        }
        // The parameter list and the footer never depend on the options.
        EXPECT_NE(cv.FindText("Spherical Mode: 0"), nullptr);
        EXPECT_NE(cv.FindText(" Form vftV23"), nullptr);
    }
}

TEST(ProtocolPage, ACommentLongerThanItsBlockEndsInAnEllipsis) {
    PageFixture fx;
    fx.saved.comment.clear();
    for (int i = 0; i < 300; ++i) fx.saved.comment += "line " + std::to_string(i) + "\n";
    RecordingCanvas cv = DrawPaper(fx);
    const DrawCall* last = nullptr;
    for (const DrawCall* call : cv.OfKind(DrawCall::Kind::TextOut)) {
        if (call->text.rfind("line ", 0) == 0) last = call;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(cv.FindText("line 299"), nullptr);
    EXPECT_NE(last->text.find("\u2026"), std::string::npos) << last->text;
    // The last line shown ends above the page's bottom border.
    EXPECT_LE(last->rect.top + last->font.height, 3000);
}

TEST(ProtocolPage, FlashGridInTheLowerLeftQuarterWhenAsked) {
    PageFixture fx;
    RecordingCanvas with = DrawPaper(fx);
    const Rect p = ProtocolRect(kPortrait, 0.12f);
    EXPECT_EQ(p, (Rect{120, 1500, 120 + 760, 1500 + 1140}));
    const DrawCall* title = with.FindText("Flash Grid");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.bottom, p.top);
    bool box = false;
    for (const DrawCall* r : with.OfKind(Kind::Rectangle))
        if (r->pen.color == kOverlayRed && r->rect.top == p.top && r->rect.left == p.left) box = true;
    EXPECT_TRUE(box);

    fx.param.bflshprt = 0;
    RecordingCanvas without = DrawPaper(fx);
    EXPECT_EQ(without.FindText("Flash Grid"), nullptr);
    for (const DrawCall* r : without.OfKind(Kind::Rectangle)) EXPECT_NE(r->pen.color, kOverlayRed);
}

// ---------------------------------------------------------------------------------------------
// Flash-grid overlay

FlashRecord Flash(int x, int y, int hit, float durms = 50.0f) {
    FlashRecord f;
    f.ix = x;
    f.iy = y;
    f.ihit = hit;
    f.fsize = 0.1f;
    f.fdurms = durms;
    return f;
}

TEST(ProtocolFlashOverlay, HitsByScanThenMissesInRedOnPaper) {
    CRawdata raw;
    raw.rcscreen = ScreenRect{0, 0, 1000, 500};
    // Two scans of three entries; the last slot is past nflashes (an aborted run).
    raw.flashes = {Flash(100, 100, 1), Flash(500, 250, 0), Flash(900, 400, 1, -50.0f),
                   Flash(200, 200, 1), Flash(300, 300, 0), Flash(400, 400, 1)};
    raw.nflashes = 5;
    OverlayStyle style;
    style.nscans = 2;
    style.slotsPerScan = 3;
    style.flashColor = 0xFFFFFF;
    style.lineWidth = 1;

    RecordingCanvas cv;
    const Rect target{0, 100, 400, 500};  // taller than the screen's proportions
    DrawFlashOverlay(cv, target, raw.rcscreen, raw, style, OverlayTarget::Paper, 20);
    // The box is top-aligned: 400 wide, 200 high at the target's top.
    const DrawCall* box = cv.OfKind(Kind::Rectangle).front();
    EXPECT_EQ(box->rect, (Rect{0, 100, 400, 300}));
    EXPECT_EQ(box->pen.color, kOverlayRed);
    EXPECT_TRUE(cv.OfKind(Kind::FillRect).empty());  // black background is not filled

    // Order: scan 0 hit (cross, black), scan 0 prompt hit (square), scan 1 hit (cross, blue),
    // then the misses in red.
    std::vector<Colorref> lineColours;
    for (const DrawCall* l : cv.OfKind(Kind::Line)) lineColours.push_back(l->pen.color);
    const std::vector<Colorref> expected = {Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(127, 127, 255),
                                            Rgb(127, 127, 255), kOverlayRed,        kOverlayRed,
                                            kOverlayRed,        kOverlayRed};
    EXPECT_EQ(lineColours, expected);
    // The cross of the first flash: o = 0.4, arm trunc(200 × 0.1 × 0.5 + 0.5) = 10, +1 for width 1.
    const DrawCall* first = cv.OfKind(Kind::Line)[0];
    EXPECT_EQ(first->rect, (Rect{40, 140 - 10, 40, 140 + 10 + 1}));
    const std::vector<const DrawCall*> rects = cv.OfKind(Kind::Rectangle);
    ASSERT_EQ(rects.size(), 2u);  // box and the prompt flash's square
    EXPECT_EQ(rects[1]->rect, (Rect{360 - 10, 260 - 10, 360 + 11, 260 + 11}));
    EXPECT_EQ(rects[1]->pen.color, Rgb(0, 0, 0));
}

TEST(ProtocolFlashOverlay, WindowIsFilledCentredAndNamesTheKey) {
    CRawdata raw;
    raw.rcscreen = ScreenRect{0, 0, 1000, 500};
    raw.flashes = {Flash(500, 250, 1)};
    raw.nflashes = 1;
    OverlayStyle style;
    style.nscans = 1;
    style.slotsPerScan = 1;
    style.flashColor = Rgb(255, 255, 0);
    style.backColor = Rgb(0, 0, 255);
    style.lineWidth = 2;
    RecordingCanvas cv;
    DrawFlashOverlay(cv, Rect{0, 0, 400, 400}, raw.rcscreen, raw, style, OverlayTarget::Window, 20);
    const std::vector<const DrawCall*> fills = cv.OfKind(Kind::FillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]->rect, (Rect{0, 0, 400, 400}));
    EXPECT_EQ(fills[1]->rect, (Rect{0, 100, 400, 300}));  // centred vertically
    EXPECT_EQ(cv.OfKind(Kind::Line).front()->pen, (Pen{Rgb(255, 255, 0), 2, PenStyle::Solid}));
    const DrawCall* note = cv.FindText(" Press <ESC> to continue!");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->rect.top, 300 - 20);
    EXPECT_EQ(note->textColor, kOverlayNoteColor);
}

TEST(ProtocolFlashOverlay, ScanPensDarkenTheFlashColour) {
    EXPECT_EQ(ScanPenColor(0x00FFFF, 0, 2, OverlayTarget::Paper), 0x00FFFFu);
    EXPECT_EQ(ScanPenColor(0x00FFFF, 1, 2, OverlayTarget::Paper), 0x007FFFu);
    EXPECT_EQ(ScanPenColor(0xFFFFFF, 0, 3, OverlayTarget::Window), 0xFFFFFFu);
    EXPECT_EQ(ScanPenColor(0xFFFFFF, 2, 3, OverlayTarget::Paper), Rgb(85, 85, 255));
}

TEST(ProtocolFlashOverlay, NothingForAnEmptyScreenOrRecord) {
    CRawdata raw;
    raw.flashes = {Flash(1, 1, 1)};
    raw.nflashes = 1000;  // more than recorded
    OverlayStyle style{.nscans = 2000000000, .slotsPerScan = 1};
    RecordingCanvas none;
    DrawFlashOverlay(none, Rect{0, 0, 100, 100}, ScreenRect{0, 0, 0, 0}, raw, style, OverlayTarget::Paper, 10);
    EXPECT_TRUE(none.calls.empty());
    RecordingCanvas one;
    DrawFlashOverlay(one, Rect{0, 0, 100, 100}, ScreenRect{0, 0, 100, 100}, raw, style, OverlayTarget::Paper, 10);
    EXPECT_EQ(one.OfKind(Kind::Line).size(), 2u);
}

}  // namespace
}  // namespace bv
