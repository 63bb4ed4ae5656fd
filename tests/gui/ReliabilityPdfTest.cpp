// The reliability lines in a real PDF, with the page's own fonts: on A4 and letter, upright and
// across, every word of them lies inside the page's frame and on no other word, and nothing else
// on the page moves for them. Words and their boxes come from pdftotext -bbox.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <iterator>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "ReliabilityFixture.h"
#include "qtcanvas/PageRender.h"
#include "view/MeasurementPage.h"

namespace bv {
namespace {

using testing::FixtureOf;
using testing::PageFixture;
using testing::Record;

struct Word {
    double x0, y0, x1, y1;  // points from the top left of the page
    std::string text;
    bool operator<(const Word& o) const {
        return std::tie(text, x0, y0, x1, y1) < std::tie(o.text, o.x0, o.y0, o.x1, o.y1);
    }
};

struct Paper {
    const char* name;
    QPageSize::PageSizeId size;
    bool landscape;
};
const Paper kPapers[] = {
    {"A4", QPageSize::A4, false},
    {"A4 landscape", QPageSize::A4, true},
    {"letter", QPageSize::Letter, false},
    {"letter landscape", QPageSize::Letter, true},
};

PdfOptions OptionsFor(const Paper& paper) {
    PdfOptions options;
    options.pageSize = QPageSize(paper.size);
    options.landscape = paper.landscape;
    return options;
}

// Keeps a page when BLINKVALE_RELIABILITY_PDFS names a folder (to look at it).
void MaybeKeep(const QByteArray& pdf, const std::string& name) {
    const QString dir = qEnvironmentVariable("BLINKVALE_RELIABILITY_PDFS");
    if (dir.isEmpty()) return;
    QFile file(QDir(dir).filePath(QString::fromStdString(name + ".pdf")));
    if (file.open(QIODevice::WriteOnly)) file.write(pdf);
}

#ifdef BLINKVALE_PDFTOTEXT
// The words of a one-page PDF with their boxes, rounded to a hundredth of a point.
std::vector<Word> WordsOf(const QByteArray& pdf) {
    char name[] = "/tmp/blinkvale-reliability-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    const bool written = write(fd, pdf.constData(), static_cast<size_t>(pdf.size())) == pdf.size();
    close(fd);
    std::string html;
    if (written) {
        const std::string command = std::string(BLINKVALE_PDFTOTEXT) + " -bbox '" + name + "' - 2>/dev/null";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) html.append(buffer, n);
            pclose(pipe);
        }
    }
    std::remove(name);
    std::vector<Word> words;
    const std::regex word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)<)re");
    auto round = [](const std::string& v) { return std::round(std::stod(v) * 100) / 100; };
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(Word{round((*it)[1]), round((*it)[2]), round((*it)[3]), round((*it)[4]), (*it)[5]});
    return words;
}
#endif

// The page's frame in points: the drawing rectangle the printed page is framed by, through the
// printing mapping, at the writer's resolution.
Word FrameOf(const PageFixture& fx, const PdfOptions& options) {
    const QRect full = QPageLayout(options.pageSize, options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0))
                           .fullRectPixels(options.resolution);
    const Rect page{0, 0, full.width(), full.height()};
    const PrintSetup s = PreparePrintPage(page, page, fx.kit, fx.maps.layout, false);
    const double pt = 72.0 / options.resolution;
    const Rect& d = s.view.drawing;
    return Word{s.mapping.DeviceX(d.left) * pt, s.mapping.DeviceY(d.top) * pt, s.mapping.DeviceX(d.right) * pt,
                s.mapping.DeviceY(d.bottom) * pt, "frame"};
}

bool Inside(const Word& w, const Word& frame) {
    return w.x0 > frame.x0 && w.x1 < frame.x1 && w.y0 > frame.y0 && w.y1 < frame.y1;
}

// Boxes that share more than a sliver (glyph boxes of neighbours may touch).
bool Overlap(const Word& a, const Word& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0.5 && h > 0.5;
}

// a − b as multisets.
std::vector<Word> Without(std::vector<Word> a, std::vector<Word> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<Word> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::map<std::string, int> Count(const std::vector<Word>& words) {
    std::map<std::string, int> n;
    for (const Word& w : words) n[w.text] += 1;
    return n;
}

TEST(GuiReliabilityPdf, LinesInsideTheFrameOnEveryPaperAndNothingElseMoves) {
#ifndef BLINKVALE_PDFTOTEXT
    GTEST_SKIP() << "pdftotext is not installed";
#else
    const PageFixture older = FixtureOf(Record::WithoutCatchTrials);
    for (const Paper& paper : kPapers) {
        SCOPED_TRACE(paper.name);
        const PdfOptions options = OptionsFor(paper);
        const Word frame = FrameOf(older, options);
        const std::vector<Word> base = WordsOf(RenderPagePdf(older.Input(), older.kit, options));
        ASSERT_GT(base.size(), 100u);

        // An older file: "Reliability not measured" under the boxes and at the protocol's end.
        std::map<std::string, int> said;
        for (const Word& w : base) {
            if (w.text != "Reliability" && w.text != "measured") continue;
            said[w.text] += 1;
            EXPECT_TRUE(Inside(w, frame)) << w.text << " at " << w.x0 << "," << w.y0;
            for (const Word& other : base)
                if (other.y0 != w.y0) {
                    EXPECT_FALSE(Overlap(w, other)) << w.text << " on " << other.text;
                }
        }
        EXPECT_EQ(said, (std::map<std::string, int>{{"Reliability", 2}, {"measured", 2}}));

        for (Record record : {Record::Reliable, Record::LowWithDistanceNote}) {
            SCOPED_TRACE(testing::Name(record));
            const PageFixture fx = FixtureOf(record);
            const QByteArray pdf = RenderPagePdf(fx.Input(), fx.kit, options);
            MaybeKeep(pdf, std::string(paper.name) + "-" + testing::Name(record));
            const std::vector<Word> words = WordsOf(pdf);
            // What the catch trials change: the one line goes, their lines (and the distance
            // line) come; every other word keeps its place to a hundredth of a point.
            const std::vector<Word> gone = Without(base, words);
            const std::vector<Word> added = Without(words, base);
            EXPECT_EQ(Count(gone), (std::map<std::string, int>{{"Reliability", 2}, {"not", 2}, {"measured", 2}}));
            const std::map<std::string, int> n = Count(added);
            // The page and the protocol; the low verdict names the fixation losses again.
            EXPECT_EQ(n.count("losses") ? n.at("losses") : 0, record == Record::Reliable ? 2 : 4);
            EXPECT_EQ(n.count("pos.") ? n.at("pos.") : 0, 2);
            EXPECT_EQ(n.count("neg.") ? n.at("neg.") : 0, 2);
            EXPECT_GE(n.count(record == Record::Reliable ? "Reliable" : "low:"), 1u);
            const std::vector<Word> kept = Without(words, added);
            for (const Word& w : added) {
                EXPECT_TRUE(Inside(w, frame)) << w.text << " at " << w.x0 << "," << w.y0;
                for (const Word& other : kept) EXPECT_FALSE(Overlap(w, other)) << w.text << " on " << other.text;
            }
        }
    }
#endif
}

}  // namespace
}  // namespace bv
