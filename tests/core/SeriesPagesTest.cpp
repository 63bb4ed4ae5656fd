// The comparison and trend pages: every text inside the page at every size the program offers
// (windows from 800 × 600, A4 and letter upright and across) with long file names, the cells
// beyond the limit outlined one by one, each file's reliability with a low one named even where
// the list is cut short, and the figures written with the decimal point.

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "compare/MeasurementFacts.h"
#include "compare/SeriesTrend.h"
#include "util/TextCodec.h"
#include "params/Param.h"
#include "view/Contrast.h"
#include "view/FieldPlot.h"
#include "view/Palette.h"
#include "view/RecordingCanvas.h"
#include "view/Format.h"
#include "view/SeriesPages.h"

namespace bv {
namespace {

using Kind = DrawCall::Kind;

// A field of 9 × 5 cells of 3° on the multiples of 3° (so each is one cell of the common grid),
// value v(column, row) in 0 … 1.
MeasurementFacts Measurement(const std::string& name, int64_t at, const std::function<double(int, int)>& v) {
    MeasurementFacts m;
    m.name = name;
    m.measuredAt = at;
    m.hits = 40;
    m.missed = 5;
    m.fixationHorizontal = 83.25f;
    m.fixationVertical = 45.5f;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 9; ++c)
            m.field.cells.push_back({{-15.0 + 3 * c, -12.0 + 3 * c, -9.0 + 3 * r, -6.0 + 3 * r}, v(c, r)});
    return m;
}

const std::string kFolder = "/home/maximiliane/Dokumente/Augen/Gesichtsfeld/Nachkontrollen/2026/";
constexpr int64_t kDay = 86400;
constexpr int64_t kYear = 365 * kDay;
constexpr int64_t k2024 = 1704110400;  // 2024-01-01 12:00 UTC
// The colour of a text that says worse.
constexpr Colorref kWorseText = Rgb(192, 0, 0);

ComparePageData Compared() {
    const MeasurementFacts a = Measurement(kFolder + "Blinkvale-links-Ausgangsbefund-vor-der-Operation.vft", k2024,
                                           [](int, int) { return 0.3; });
    // Two cells lost (to a tenth: −10 dB), one gained (0.3 to 1: +5.2 dB), the rest the same.
    const MeasurementFacts b = Measurement(kFolder + "Blinkvale-links-Nachkontrolle-nach-der-Operation.vft",
                                           k2024 + kYear, [](int c, int r) {
                                               if (r == 2 && (c == 1 || c == 2)) return 0.03;
                                               return c == 7 && r == 4 ? 1.0 : 0.3;
                                           });
    return MakeComparePage(a, b, TestedEye::kLeft);
}

TrendPageData Trend(int files) {
    std::vector<MeasurementFacts> ms;
    for (int i = 0; i < files; ++i) {
        ms.push_back(Measurement(kFolder + "Blinkvale-links-Verlaufskontrolle-" + std::to_string(i) + ".vft",
                                 k2024 + i * kYear / 2, [i](int c, int r) {
                                     // A patch that darkens, and a little unevenness elsewhere.
                                     if (c >= 5 && r <= 1) return 0.8 / (1 + i);
                                     return 0.8 + 0.01 * ((c * 7 + r * 3 + i * 5) % 5);
                                 }));
    }
    std::string error;
    const std::optional<SeriesTrend> t = TrendOfSeries(ms, TrendOptions{}, error);
    EXPECT_TRUE(t) << error;
    return TrendPageData{ms, std::nullopt, t.value_or(SeriesTrend{})};
}

int32_t Extent(const DrawCall& c) {
    return static_cast<int32_t>(Utf8Length(c.text)) * RecordingCanvas::CharWidth(c.font.height);
}

// Every text lies inside `page`; returns how many there were.
int TextsInside(const RecordingCanvas& cv, const Rect& page) {
    int texts = 0;
    for (const DrawCall& c : cv.calls) {
        if (c.kind == Kind::TextOut) {
            ++texts;
            EXPECT_GE(c.rect.left, page.left) << c.text;
            EXPECT_LE(c.rect.left + Extent(c), page.right) << c.text;
            EXPECT_GE(c.rect.top, page.top) << c.text;
            EXPECT_LE(c.rect.top + c.font.height, page.bottom) << c.text;
        } else if (c.kind == Kind::DrawText) {
            ++texts;
            EXPECT_LE(Extent(c), c.rect.Width() + 1) << c.text;
            EXPECT_GE(c.rect.left, page.left) << c.text;
            EXPECT_LE(c.rect.right, page.right) << c.text;
            EXPECT_GE(c.rect.top, page.top) << c.text;
            EXPECT_LE(c.rect.bottom, page.bottom) << c.text;
        }
    }
    return texts;
}

// Outlined cells, and the sample square of the note that explains them.
int MarkedCells(const RecordingCanvas& cv) {
    int n = 0;
    for (const DrawCall* c : cv.OfKind(Kind::Rectangle)) n += c->pen.color == kMarkColor && c->rect.Width() > 0;
    return n;
}

bool HasTextStartingWith(const RecordingCanvas& cv, const std::string& prefix) {
    return cv.FindTextStartingWith(prefix) != nullptr;
}

struct PageSize {
    const char* name;
    Rect rect;
    bool paper;
};
const PageSize kSizes[] = {
    {"window 800 x 600", {0, 0, 800, 600}, false},     {"window 1600 x 1000", {0, 0, 1600, 1000}, false},
    {"window tall 700 x 1000", {0, 0, 700, 1000}, false},
    {"A4 upright", {0, 0, 2480, 3508}, true},          {"A4 across", {0, 0, 3508, 2480}, true},
    {"letter upright", {0, 0, 2550, 3300}, true},      {"letter across", {0, 0, 3300, 2550}, true},
};

TEST(SeriesPages, ComparisonTextsStayInsideAndTheChangedCellsAreOutlined) {
    const ComparePageData data = Compared();
    ASSERT_EQ(data.comparison.summary.worse, 2u);
    ASSERT_EQ(data.comparison.summary.better, 1u);
    const CGrafics kit;
    for (const PageSize& size : kSizes) {
        SCOPED_TRACE(size.name);
        RecordingCanvas cv;
        DrawComparePage(cv, size.rect, data, kit, size.paper);
        EXPECT_GT(TextsInside(cv, size.rect), 40);
        EXPECT_EQ(MarkedCells(cv), 3 + 1);
        // Both files are named, their own names before their folders.
        EXPECT_TRUE(HasTextStartingWith(cv, "A (earlier):  2024-01-01   Blinkvale-links-Ausgangs"));
        EXPECT_TRUE(HasTextStartingWith(cv, "B (later):  2024-12-31   Blinkvale-links-Nachkontrolle"));
        EXPECT_TRUE(cv.FindText("Beyond the limit: 2 worse, 1 better"));
        EXPECT_TRUE(cv.FindText("83.2 %") || cv.FindText("83.3 %"));
    }
}

TEST(SeriesPages, TrendTextsStayInsideAndTheDecliningCellsAreOutlined) {
    const CGrafics kit;
    for (int files : {3, 20}) {
        const TrendPageData data = Trend(files);
        ASSERT_FALSE(data.trend.result.cells.empty());
        for (const PageSize& size : kSizes) {
            SCOPED_TRACE(std::string(size.name) + ", " + std::to_string(files) + " files");
            RecordingCanvas cv;
            DrawTrendPage(cv, size.rect, data, kit, size.paper);
            EXPECT_GT(TextsInside(cv, size.rect), 20);
            EXPECT_EQ(MarkedCells(cv), static_cast<int>(data.trend.declining) + 1);
            EXPECT_TRUE(HasTextStartingWith(cv, "p = "));
            EXPECT_TRUE(HasTextStartingWith(cv, "Eye: not named"));
            // The list begins with the earliest file; what does not fit is counted, not lost.
            EXPECT_TRUE(HasTextStartingWith(cv, "1.  2024-01-01   Blinkvale-links-Verlaufskontrolle-0.vft"));
            const bool all = HasTextStartingWith(cv, std::to_string(files) + ".  ");
            EXPECT_TRUE(all || HasTextStartingWith(cv, "... and ")) << "the list ends without a word";
        }
        if (files == 20) {
            EXPECT_GT(data.trend.declining, 0u);
        }
    }
}

// S per position on the same 9 × 5 cells of 3°, s(column, row) in dB.
void WithAbsolute(MeasurementFacts& m, const std::function<double(int, int)>& s) {
    m.absolute.placed = true;
    m.absolute.strongest = 1;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 9; ++c) {
            PositionSensitivity p;
            p.row = 4 - r;
            p.column = c;
            p.left = -15.0 + 3 * c;
            p.right = p.left + 3;
            p.bottom = -9.0 + 3 * r;
            p.top = p.bottom + 3;
            p.at = {p.left + 1.5, p.bottom + 1.5};
            p.shown = p.seen = 1;
            p.db = s(c, r);
            m.absolute.positions.push_back(p);
        }
    }
}

TEST(SeriesPages, TheComparisonShowsTotalAndPatternDeviationBesideTheRelativeMaps) {
    ComparePageData plain = Compared();
    // A general loss of 3 dB and two positions 15 dB down: beyond the pattern's cell limit.
    WithAbsolute(plain.a, [](int, int) { return 20.0; });
    WithAbsolute(plain.b, [](int c, int r) { return r == 0 && c < 2 ? 5.0 : 17.0; });
    const ComparePageData data = MakeComparePage(plain.a, plain.b, TestedEye::kLeft);
    ASSERT_EQ(data.absolute.cells.size(), 45u);
    ASSERT_TRUE(data.absolute.meanWorse);
    ASSERT_EQ(data.absolute.cellsWorse, 2u);
    const CGrafics kit;
    for (const PageSize& size : kSizes) {
        SCOPED_TRACE(size.name);
        RecordingCanvas cv;
        DrawComparePage(cv, size.rect, data, kit, size.paper);
        EXPECT_GT(TextsInside(cv, size.rect), 40);
        // The relative changes, the pattern's worse cells, and a note for each kind.
        EXPECT_EQ(MarkedCells(cv), 3 + 2 + 2);
        EXPECT_TRUE(cv.FindText("Total deviation B - A"));
        EXPECT_TRUE(cv.FindText("Pattern deviation"));
        const DrawCall* total = cv.FindTextStartingWith("Total deviation B - A: mean -3.");
        ASSERT_NE(total, nullptr);
        EXPECT_NE(total->text.find(": worse"), std::string::npos) << total->text;
        EXPECT_EQ(total->textColor, kWorseText);
        EXPECT_TRUE(HasTextStartingWith(cv, "Pattern deviation: spread "));
        EXPECT_TRUE(HasTextStartingWith(
            cv, FormatLine("General height -3.00 dB, 2 cells below %+.1f dB", -kCellDeviationLimitDb)));
        // Five legends: A, B, the difference, TD and PD.
        int legends = 0;
        for (size_t i = 1; i < cv.calls.size(); ++i) {
            legends += cv.calls[i].kind == Kind::DrawText && cv.calls[i - 1].kind == Kind::FillRect &&
                       cv.calls[i - 1].rect == cv.calls[i].rect;
        }
        EXPECT_EQ(legends, 10 + 10 + 11 + 11 + 11);
    }
    // Without absolute values the page says so, and draws the three relative maps only.
    RecordingCanvas cv;
    DrawComparePage(cv, Rect{0, 0, 1600, 1000}, Compared(), kit, false);
    EXPECT_TRUE(cv.FindText("Absolute scale: no position of A and B in common"));
}

TEST(SeriesPages, TheTrendShowsTheSlopeOfTheFieldMean) {
    std::vector<MeasurementFacts> ms;
    for (int i = 0; i < 5; ++i) {
        MeasurementFacts m = Measurement(kFolder + "Blinkvale-links-Verlaufskontrolle-" + std::to_string(i) + ".vft",
                                         k2024 + i * kYear, [i](int c, int r) { return 0.5 + 0.01 * ((c + r + i) % 3); });
        // The whole field 1 dB less sensitive each year.
        WithAbsolute(m, [i](int c, int r) { return 20.0 - i + 0.1 * ((c * 3 + r + i) % 4); });
        ms.push_back(m);
    }
    std::string error;
    const std::optional<SeriesTrend> t = TrendOfSeries(ms, TrendOptions{}, error, TestedEye::kLeft);
    ASSERT_TRUE(t) << error;
    ASSERT_TRUE(t->global.valid);
    const TrendPageData data{ms, TestedEye::kLeft, *t};
    const CGrafics kit;
    for (const PageSize& size : kSizes) {
        SCOPED_TRACE(size.name);
        RecordingCanvas cv;
        DrawTrendPage(cv, size.rect, data, kit, size.paper);
        TextsInside(cv, size.rect);
        const DrawCall* slope = cv.FindTextStartingWith("Field mean S: -1.0");
        ASSERT_NE(slope, nullptr);
        EXPECT_EQ(slope->textColor, kWorseText);
        EXPECT_TRUE(HasTextStartingWith(cv, "p = 0.008 (one-sided)"));
        // The last test against the first: maps of total and pattern deviation, and the figure.
        EXPECT_TRUE(cv.FindText("TD last - first"));
        EXPECT_TRUE(cv.FindText("PD last - first"));
        EXPECT_TRUE(HasTextStartingWith(cv, "Last - first: TD -4."));
    }
}

// No change is drawn without hue, worse red and better blue, in the map and its legend; every
// legend label stands out from its field.
TEST(SeriesPages, NoChangeIsNeutralAndEveryLegendLabelReadable) {
    const Colorref none = ChangeColor(kChangeMiddle, true);
    EXPECT_TRUE(RedOf(none) == GreenOf(none) && GreenOf(none) == BlueOf(none)) << std::hex << none;
    EXPECT_GT(RedOf(ChangeColor(0, true)), BlueOf(ChangeColor(0, true)));
    EXPECT_GT(BlueOf(ChangeColor(kPaletteTop, true)), RedOf(ChangeColor(kPaletteTop, true)));
    for (int e = 0; e <= kPaletteTop; ++e) {
        const Colorref c = ChangeColor(e, true);
        if (e < kChangeMiddle) {
            EXPECT_GT(RedOf(c), BlueOf(c)) << e;
        } else if (e > kChangeMiddle) {
            EXPECT_GT(BlueOf(c), RedOf(c)) << e;
        }
    }

    const ComparePageData data = Compared();
    for (int colour : {1, 0}) {
        CParam param;
        param.colflg = colour;
        CGrafics kit;
        kit.Rebuild(param);
        RecordingCanvas cv;
        DrawComparePage(cv, Rect{0, 0, 1600, 1000}, data, kit, false);
        // 45 cells, 3 of them changed: the other 42 of the difference map in the neutral colour.
        int neutral = 0, fields = 0;
        for (const DrawCall* f : cv.OfKind(Kind::FillRect)) neutral += f->fill == ChangeColor(kChangeMiddle, colour != 0);
        EXPECT_GE(neutral, 42) << "colour " << colour;
        for (size_t i = 1; i < cv.calls.size(); ++i) {
            const DrawCall& t = cv.calls[i];
            const DrawCall& f = cv.calls[i - 1];
            if (t.kind != Kind::DrawText || f.kind != Kind::FillRect || f.rect != t.rect) continue;
            ++fields;
            EXPECT_GE(ContrastRatio(t.textColor, f.fill), kMinTextContrast) << t.text << " colour " << colour;
        }
        EXPECT_EQ(fields, 10 + 10 + 11);
    }
}

// Three tests cannot reach p < 0.05 however clear the decline: the page says so instead of "No
// significant worsening".
TEST(SeriesPages, TheTrendPageSaysWhenTooFewTestsCannotShowAWorsening) {
    const CGrafics kit;
    for (int files : {3, 20}) {
        const TrendPageData data = Trend(files);
        for (const PageSize& size : kSizes) {
            SCOPED_TRACE(std::string(size.name) + ", " + std::to_string(files) + " files");
            RecordingCanvas cv;
            DrawTrendPage(cv, size.rect, data, kit, size.paper);
            std::string all;
            for (const std::string& t : cv.Texts()) all += t + " ";
            const bool few = all.find("3 tests cannot show a significant worsening") != std::string::npos;
            EXPECT_EQ(few, files == 3) << all;
            if (files == 3) {
                EXPECT_NE(all.find("at least 4 tests"), std::string::npos) << all;
                EXPECT_EQ(cv.FindText("No significant worsening"), nullptr);
            }
        }
    }
}

Reliability Measured(bool low) {
    Reliability r;
    r.measured = true;
    r.blindSpotFound = true;
    r.fixationLosses = low ? 5 : 0;
    r.fixationChecks = 14;
    r.falsePositives = 1;
    r.blankTrials = 12;
    r.timingRate = low ? 0.18 : 0.03;
    r.falseNegatives = 0;
    r.falseNegativeTrials = 8;
    r.verdict = low ? Reliability::Verdict::Low : Reliability::Verdict::Reliable;
    if (low) r.reasons = {"fixation losses 5/14", "false positives by timing 18 %"};
    return r;
}

// The first text containing `part`, or nullptr.
const DrawCall* TextContaining(const RecordingCanvas& cv, const std::string& part) {
    for (const DrawCall& c : cv.calls)
        if ((c.kind == Kind::TextOut || c.kind == Kind::DrawText) && c.text.find(part) != std::string::npos) return &c;
    return nullptr;
}

TEST(SeriesPages, EachFileShowsItsReliabilityAndALowOneStandsOutInsideTheFrame) {
    ComparePageData compared = Compared();
    compared.a.reliability = Measured(false);
    compared.b.reliability = Measured(true);
    const CGrafics kit;
    for (const PageSize& size : kSizes) {
        SCOPED_TRACE(std::string("comparison, ") + size.name);
        RecordingCanvas cv;
        DrawComparePage(cv, size.rect, compared, kit, size.paper);
        TextsInside(cv, size.rect);
        const DrawCall* good = cv.FindText("reliable");
        const DrawCall* low = cv.FindText("low");
        ASSERT_NE(good, nullptr);
        ASSERT_NE(low, nullptr);
        EXPECT_NE(good->textColor, kWorseText);
        EXPECT_EQ(low->textColor, kWorseText);
        const DrawCall* countsA = TextContaining(cv, "A: Fixation losses 0/14 \u00B7 False pos. 1/12 (3 % by timing)");
        const DrawCall* countsB = TextContaining(cv, "B: Fixation losses 5/14 \u00B7 False pos. 1/12 (18 % by timing)");
        ASSERT_NE(countsA, nullptr);
        ASSERT_NE(countsB, nullptr);
        EXPECT_EQ(countsB->textColor, kWorseText);
        // The rows below the maps still end above the page's last line: nothing pushed out.
        EXPECT_TRUE(cv.FindText("Beyond the limit: 2 worse, 1 better"));
    }

    int unlisted = 0;
    for (int files : {3, 20}) {
        TrendPageData data = Trend(files);
        // The second file reliable, the last low (beyond what a small page lists of 20),
        // the others from before catch trials.
        data.measurements[1].reliability = Measured(false);
        const size_t lowAt = static_cast<size_t>(files) - 1;
        data.measurements[lowAt].reliability = Measured(true);
        for (const PageSize& size : kSizes) {
            SCOPED_TRACE(std::string(size.name) + ", trend of " + std::to_string(files));
            RecordingCanvas cv;
            DrawTrendPage(cv, size.rect, data, kit, size.paper);
            TextsInside(cv, size.rect);
            const DrawCall* warning = cv.FindTextStartingWith(
                "Reliability low in 1 of " + std::to_string(files) + ": " + std::to_string(lowAt + 1) + ".");
            ASSERT_NE(warning, nullptr);
            EXPECT_EQ(warning->textColor, kWorseText);
            ASSERT_NE(TextContaining(cv, "Verlaufskontrolle-1.vft   reliable"), nullptr);
            EXPECT_NE(TextContaining(cv, "Verlaufskontrolle-0.vft   reliability not measured"), nullptr);
            const std::string lowLine = "Verlaufskontrolle-" + std::to_string(lowAt) +
                                        ".vft   reliability low: fixation losses 5/14, false positives by timing 18 %";
            if (const DrawCall* listed = TextContaining(cv, lowLine)) {
                EXPECT_EQ(listed->textColor, kWorseText);
            } else {
                EXPECT_EQ(files, 20) << "three files always fit the list";
                ++unlisted;
            }
        }
    }
    // Some page lists only the first of twenty: there the warning line alone names the low one.
    EXPECT_GT(unlisted, 0);
}

TEST(SeriesPages, FiguresUseTheDecimalPointInEveryLocale) {
    // A locale with a decimal comma, when the machine has one; the page must not follow it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr && *std::localeconv()->decimal_point == ',') {
            comma = true;
            break;
        }
    RecordingCanvas cv;
    DrawComparePage(cv, Rect{0, 0, 1600, 1000}, Compared(), CGrafics{}, false);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_TRUE(HasTextStartingWith(cv, "Mean difference B - A: "));
    for (const std::string& t : cv.Texts()) {
        for (size_t k = 1; k + 1 < t.size(); ++k)
            EXPECT_FALSE(t[k] == ',' && std::isdigit(static_cast<unsigned char>(t[k - 1])) &&
                         std::isdigit(static_cast<unsigned char>(t[k + 1])))
                << t;
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed: checked in the C locale only";
}

}  // namespace
}  // namespace bv
