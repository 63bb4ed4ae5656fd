// The reliability of a result where the result is shown: its lines under the fixation-quality
// boxes of the page (screen and paper) and at the end of the protocol, inside the frame on every
// paper the program offers, clear of the statistics column and the protocol, in red when low,
// "Reliability not measured" for a run without catch trials; nothing else on the page moves. Also
// the wrapping those lines use.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ReliabilityFixture.h"
#include "analysis/Reliability.h"
#include "util/TextCodec.h"
#include "view/MeasurementPage.h"
#include "view/Protocol.h"
#include "view/ReliabilityNote.h"
#include "view/RecordingCanvas.h"
#include "view/TextFit.h"

namespace bv {
namespace {

using testing::PageFixture;
using testing::FixtureOf;
using testing::Name;
using testing::Record;
using Kind = DrawCall::Kind;

constexpr Colorref kBlack = Rgb(0, 0, 0);
const std::string kEllipsis = " \u2026";

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

std::string JoinedParagraphs(const std::vector<NoteParagraph>& paragraphs) {
    std::vector<std::string> texts;
    for (const NoteParagraph& p : paragraphs) texts.push_back(p.text);
    return Joined(texts);
}

// ---------------------------------------------------------------------------------------------
// Finding the lines on a drawn page

// The page's reliability lines: the TextOut calls drawn right before the statistics column
// (the maps end with their title and legend, the boxes and the distance note are DrawText).
std::vector<const DrawCall*> PageLines(const RecordingCanvas& cv) {
    const DrawCall* column = cv.FindText("Response Time:");
    std::vector<const DrawCall*> out;
    if (column == nullptr) return out;
    for (auto i = static_cast<ptrdiff_t>(column - cv.calls.data()) - 1; i >= 0; --i) {
        if (cv.calls[static_cast<size_t>(i)].kind != Kind::TextOut) break;
        out.insert(out.begin(), &cv.calls[static_cast<size_t>(i)]);
    }
    return out;
}

// The protocol's notes: the TextOut calls in the parameter column after its last parameter.
std::vector<const DrawCall*> ProtocolLines(const RecordingCanvas& cv) {
    const DrawCall* heading = cv.FindText("Measurement Parameter:");
    const DrawCall* last = cv.FindTextStartingWith("Spherical Mode:");
    std::vector<const DrawCall*> out;
    if (heading == nullptr || last == nullptr) return out;
    for (const DrawCall* c = last + 1; c < cv.calls.data() + cv.calls.size(); ++c)
        if (c->kind == Kind::TextOut && c->rect.left == heading->rect.left) out.push_back(c);
    return out;
}

std::vector<std::string> TextsOf(const std::vector<const DrawCall*>& calls) {
    std::vector<std::string> out;
    for (const DrawCall* c : calls) out.push_back(c->text);
    return out;
}

int32_t RightOf(const DrawCall* c) {
    return c->rect.left + static_cast<int32_t>(Utf8Length(c->text)) * RecordingCanvas::CharWidth(c->font.height);
}
int32_t BottomOf(const DrawCall* c) { return c->rect.top + c->font.height; }

// ---------------------------------------------------------------------------------------------
// Where the page is drawn

struct Sheet {
    const char* name;
    Rect page;
    bool paper;
};

// Paper in device units at 300 dpi, as the PDF writer gives it; two windows.
const Sheet kSheets[] = {
    {"A4", Rect{0, 0, 2480, 3508}, true},
    {"A4 landscape", Rect{0, 0, 3508, 2480}, true},
    {"letter", Rect{0, 0, 2550, 3300}, true},
    {"letter landscape", Rect{0, 0, 3300, 2550}, true},
    {"window", Rect{0, 0, 1000, 800}, false},
    {"narrow window", Rect{0, 0, 520, 760}, false},
};

struct Drawn {
    RecordingCanvas cv;
    Rect frame;  // D: the page's frame on paper, the client area on screen
};

Drawn Draw(const PageFixture& fx, const Sheet& sheet) {
    Drawn d;
    const PageInput in = fx.Input();
    if (sheet.paper) {
        PrintPage(d.cv, sheet.page, sheet.page, false, in, fx.kit);
        d.frame = PreparePrintPage(sheet.page, sheet.page, fx.kit, fx.maps.layout, false).view.drawing;
    } else {
        DrawView(d.cv, ScreenView(sheet.page, fx.kit), in, fx.kit);
        d.frame = sheet.page;
    }
    return d;
}

// ---------------------------------------------------------------------------------------------
// The page

TEST(ReliabilityPage, LinesUnderTheFixationBoxesInsideTheFrameOnEveryPaperAndWindow) {
    for (Record record : {Record::WithoutCatchTrials, Record::Reliable, Record::LowWithDistanceNote, Record::LowStatic}) {
        const PageFixture fx = FixtureOf(record);
        const std::vector<NoteParagraph> paragraphs = ReliabilityParagraphs(fx.raw);
        const bool low = AssessReliability(fx.raw).verdict == Reliability::Verdict::Low;
        for (const Sheet& sheet : kSheets) {
            SCOPED_TRACE(std::string(Name(record)) + ", " + sheet.name);
            const Drawn d = Draw(fx, sheet);
            const std::vector<const DrawCall*> lines = PageLines(d.cv);
            ASSERT_FALSE(lines.empty());
            // Everything is there: the page has room for it below the boxes.
            EXPECT_EQ(Joined(TextsOf(lines)), JoinedParagraphs(paragraphs));

            const DrawCall* column = d.cv.FindText("Response Time:");
            const DrawCall* boxes = d.cv.FindText("Eye Fixation Quality:");
            const DrawCall* note = d.cv.FindTextStartingWith("Blind spot found at");
            EXPECT_EQ(boxes != nullptr, record != Record::LowStatic);
            EXPECT_EQ(note != nullptr, record == Record::LowWithDistanceNote || record == Record::LowStatic);
            // Paper: above the protocol's headings; screen: inside the window.
            const DrawCall* protocol = d.cv.FindText("Measurement Parameter:");
            ASSERT_EQ(protocol != nullptr, sheet.paper);
            const int32_t bottom = sheet.paper ? protocol->rect.top : d.frame.bottom;
            for (const DrawCall* line : lines) {
                SCOPED_TRACE(line->text);
                EXPECT_GT(line->rect.left, d.frame.left);
                EXPECT_LT(RightOf(line), column->rect.left);  // left of the statistics column
                EXPECT_LE(RightOf(line), d.frame.right);
                EXPECT_LE(BottomOf(line), bottom);
                if (boxes != nullptr) {
                    EXPECT_GE(line->rect.top, boxes->rect.bottom);
                }
                if (note != nullptr) {
                    EXPECT_GE(line->rect.top, note->rect.bottom);  // the note stays first
                }
                // Small print, not the statistics' large font.
                EXPECT_LT(line->font.height, column->font.height);
            }
            for (size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i]->rect.top, lines[i - 1]->rect.top);

            // A low verdict in red, everything else black.
            std::vector<std::string> red, black;
            for (const DrawCall* line : lines) (line->textColor == kWarningRed ? red : black).push_back(line->text);
            for (const DrawCall* line : lines) EXPECT_TRUE(line->textColor == kWarningRed || line->textColor == kBlack);
            EXPECT_EQ(Joined(red), low ? ReliabilityVerdictLine(AssessReliability(fx.raw)) : "");
        }
    }
}

TEST(ReliabilityPage, ProtocolEndsWithTheNotesInsideItsColumnAboveTheFooter) {
    for (Record record : {Record::WithoutCatchTrials, Record::Reliable, Record::LowWithDistanceNote, Record::LowStatic}) {
        const PageFixture fx = FixtureOf(record);
        const std::string all = JoinedParagraphs(ProtocolNotes(fx.Input()));
        for (const Sheet& sheet : kSheets) {
            if (!sheet.paper) continue;
            SCOPED_TRACE(std::string(Name(record)) + ", " + sheet.name);
            const Drawn d = Draw(fx, sheet);
            const std::vector<const DrawCall*> lines = ProtocolLines(d.cv);
            ASSERT_FALSE(lines.empty());
            std::string shown = Joined(TextsOf(lines));
            const bool cut = shown.size() >= kEllipsis.size() &&
                             shown.compare(shown.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
            if (cut) shown.resize(shown.size() - kEllipsis.size());
            // The whole of it wherever there is room, else its beginning and the sign that more
            // was left out (the page above shows it in full).
            if (record != Record::LowWithDistanceNote) {
                EXPECT_FALSE(cut);
            }
            EXPECT_EQ(all.substr(0, shown.size()), shown);
            if (!cut) {
                EXPECT_EQ(shown, all);
            }

            const DrawCall* heading = d.cv.FindText("Measurement Parameter:");
            const DrawCall* footer = d.cv.FindText(" Form vftV23");
            const DrawCall* last = d.cv.FindTextStartingWith("Spherical Mode:");
            ASSERT_TRUE(heading && footer && last);
            // The first note one line under the last parameter, which stays where it was.
            EXPECT_EQ(lines.front()->rect.top - last->rect.top, static_cast<int32_t>(1.5 * last->font.height));
            for (const DrawCall* line : lines) {
                SCOPED_TRACE(line->text);
                EXPECT_LE(RightOf(line), heading->rect.right);
                EXPECT_LE(BottomOf(line), footer->rect.top);
                EXPECT_LT(BottomOf(line), d.frame.bottom);
            }
        }
    }
}

TEST(ReliabilityPage, NothingElseOnThePageMovesOrChanges) {
    // The same measurement with and without catch trials (its blind spot where expected, so no
    // distance line): every other drawing call is the same, the fixation rating's boxes included.
    const PageFixture without = FixtureOf(Record::WithoutCatchTrials);
    const PageFixture with = FixtureOf(Record::Reliable);
    for (const Sheet& sheet : kSheets) {
        SCOPED_TRACE(sheet.name);
        const Drawn a = Draw(without, sheet);
        const Drawn b = Draw(with, sheet);
        auto others = [](const Drawn& d) {
            std::vector<const DrawCall*> skip = PageLines(d.cv);
            for (const DrawCall* c : ProtocolLines(d.cv)) skip.push_back(c);
            std::vector<const DrawCall*> out;
            for (const DrawCall& c : d.cv.calls)
                if (std::find(skip.begin(), skip.end(), &c) == skip.end()) out.push_back(&c);
            return out;
        };
        const std::vector<const DrawCall*> ca = others(a), cb = others(b);
        ASSERT_EQ(ca.size(), cb.size());
        for (size_t i = 0; i < ca.size(); ++i) {
            SCOPED_TRACE(ca[i]->text);
            EXPECT_EQ(ca[i]->kind, cb[i]->kind);
            EXPECT_EQ(ca[i]->rect, cb[i]->rect);
            EXPECT_EQ(ca[i]->text, cb[i]->text);
            EXPECT_EQ(ca[i]->font, cb[i]->font);
            EXPECT_EQ(ca[i]->textColor, cb[i]->textColor);
            EXPECT_EQ(ca[i]->pen, cb[i]->pen);
            EXPECT_EQ(ca[i]->brush, cb[i]->brush);
            EXPECT_EQ(ca[i]->fill, cb[i]->fill);
        }
    }
}

TEST(ReliabilityPage, TheCountsStandBesideEveryRate) {
    const PageFixture fx = FixtureOf(Record::Reliable);
    const Drawn d = Draw(fx, kSheets[4]);
    const std::string page = Joined(TextsOf(PageLines(d.cv)));
    for (const char* part : {"Fixation losses 2/14", "False pos. 1/12", "False neg. 0/8", "Reliable at the clinical limits"})
        EXPECT_NE(page.find(part), std::string::npos) << part << " in " << page;

    // Under five trials a rate is not judged, and says so with its counts.
    PageFixture few = FixtureOf(Record::WithoutCatchTrials);
    few.raw.catches = testing::CatchesOf(few, {2, 4, 0, 3, 0, 2, 0}, 15.5);
    const std::string fewPage = Joined(TextsOf(PageLines(Draw(few, kSheets[4]).cv)));
    for (const char* part : {"Fixation losses n/a (2/4)", "False pos. n/a (0/3)", "False neg. n/a (0/2)"})
        EXPECT_NE(fewPage.find(part), std::string::npos) << part << " in " << fewPage;
}

// ---------------------------------------------------------------------------------------------
// Lines wrapped into a box

TEST(NoteLines, WrappedAtTheSeparatorsFirstThenAtSpaces) {
    RecordingCanvas cv;
    cv.SelectFont(Font{10, false, true});  // 6 units a character
    const std::string counts = "Fixation losses 2/14 \u00B7 False pos. 1/12 (3 % by timing) \u00B7 False neg. 0/8";
    struct Case {
        int32_t chars;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {80, {counts}},
        {56, {"Fixation losses 2/14 \u00B7 False pos. 1/12 (3 % by timing) \u00B7", "False neg. 0/8"}},
        {40, {"Fixation losses 2/14 \u00B7", "False pos. 1/12 (3 % by timing) \u00B7", "False neg. 0/8"}},
        // Parts wider than a line are broken at their spaces; a separator never starts a line.
        {20, {"Fixation losses", "2/14 \u00B7 False pos.", "1/12 (3 % by", "timing) \u00B7", "False neg. 0/8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(cv, counts, 6 * c.chars), c.lines) << c.chars;
    // A word wider than the line stands alone (TextOutWithin fits it when drawn).
    EXPECT_EQ(WrapText(cv, "a Fixationlosses b", 6 * 8), (std::vector<std::string>{"a", "Fixationlosses", "b"}));
    EXPECT_TRUE(WrapText(cv, "", 60).empty());
}

TEST(NoteLines, SmallerWhereTheyWouldNotFitThenCutWithAnEllipsis) {
    const std::vector<NoteParagraph> paragraphs = {
        {"one two three four", kBlack},
        {"five six", kWarningRed},
    };
    struct Case {
        int32_t bottom;  // of a box from y 100, 66 units wide; asked: font 10, a line every 15
        int32_t height, step;
        std::vector<std::string> lines;
        std::vector<Colorref> colors;
    };
    const Case cases[] = {
        {200, 10, 15, {"one two", "three four", "five six"}, {kBlack, kBlack, kWarningRed}},
        {140, 10, 15, {"one two", "three four", "five six"}, {kBlack, kBlack, kWarningRed}},  // ends at 140
        // One unit less: a font of 9 holds 13 characters a line and 3 lines, every 13.
        {139, 9, 13, {"one two three", "four", "five six"}, {kBlack, kBlack, kWarningRed}},
        // Not even at 6 (0.6 of 10): two lines, the second saying there is more.
        {120, 6, 9, {"one two three", "four \u2026"}, {kBlack, kBlack}},
        {105, 6, 9, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        RecordingCanvas cv;
        const Font asked{10, false, true};
        cv.SelectFont(asked);
        cv.SetTextColor(Rgb(1, 2, 3));
        const int32_t next = DrawNoteParagraphs(cv, Rect{50, 100, 50 + 66, c.bottom}, paragraphs, 15);
        const std::vector<const DrawCall*> drawn = cv.OfKind(Kind::TextOut);
        EXPECT_EQ(TextsOf(drawn), c.lines);
        ASSERT_EQ(drawn.size(), c.colors.size());
        EXPECT_EQ(next, 100 + c.step * static_cast<int32_t>(drawn.size()));
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i]->rect.left, 50);
            EXPECT_EQ(drawn[i]->rect.top, 100 + c.step * static_cast<int32_t>(i));
            EXPECT_EQ(drawn[i]->font.height, c.height);
            EXPECT_LE(RightOf(drawn[i]), 50 + 66);
            EXPECT_LE(BottomOf(drawn[i]), c.bottom);
            EXPECT_EQ(drawn[i]->textColor, c.colors[i]);
        }
        // Font and colour are put back.
        EXPECT_EQ(cv.CurrentFont(), asked);
        EXPECT_EQ(cv.TextColor(), Rgb(1, 2, 3));
    }
    // No width, nothing: the fitting would leave a text as long as it is.
    RecordingCanvas cv;
    cv.SelectFont(Font{10, false, true});
    DrawNoteParagraphs(cv, Rect{50, 100, 50, 400}, paragraphs, 15);
    EXPECT_TRUE(cv.calls.empty());
}

}  // namespace
}  // namespace bv
