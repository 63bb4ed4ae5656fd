// The page rendered for real: a vector PDF whose protocol text pdftotext can read back, and a
// PNG whose map cells carry the palette colours.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "PageFixture.h"
#include "qtcanvas/PageRender.h"
#include "view/MapPlot.h"
#include "view/Palette.h"

namespace bv {
namespace {

using testing::PageFixture;
namespace fs = std::filesystem;

// Scratch folder for one test: the constructor creates a new folder under the system temp
// directory with a unique suffix, File joins a name onto it without creating anything, and the
// destructor deletes the folder with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "blinkvale-gui-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, so it needs the string's writable buffer rather
        // than a copy.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

#ifdef BLINKVALE_PDFTOTEXT
// Runs pdftotext on the file and returns everything it prints; the "-" sends the text to stdout,
// and -layout keeps each printed line on one line. If the pipe cannot be opened, the result is
// empty and every find below fails.
std::string PdfText(const std::string& pdf) {
    // Single quotes keep a temp path that contains spaces as one shell argument; stderr is dropped
    // so only extracted text is collected.
    const std::string command = std::string(BLINKVALE_PDFTOTEXT) + " -layout '" + pdf + "' - 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
#endif

TEST(GuiPdf, ProtocolTextIsExtractableFromAVectorPage) {
#ifndef BLINKVALE_PDFTOTEXT
    GTEST_SKIP() << "pdftotext is not installed";
#else
    PageFixture fx;
    // All three parameter copies the fixture holds get dyn mode 0, so the expected "Dyn. Mode: 0"
    // line holds whichever copy the page prints.
    fx.param.idynmode = 0;
    fx.saved.idynmode = 0;
    fx.run.idynmode = 0;
    TempDir dir;
    const std::string path = dir.File("page.pdf");
    const Status st = WritePagePdf(path, fx.Input(), fx.kit, PdfOptions{});
    ASSERT_TRUE(st.ok) << st.message;

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind from position 0 tests only whether the file starts with the PDF header.
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos);  // drawn, not a picture of a page

    const std::string text = PdfText(path);
    // Each string only has to occur somewhere in the extracted text; on a miss the whole
    // extraction is printed to show what pdftotext saw.
    for (const char* line : {"PROTOCOL", "Measurement Parameter:", "Dyn. Mode: 0 / Automode: 0 / Autogrid Mode: 1",
                             "Screen Resol.: 1920 x 1080", "Flash Duration: 50 millisec",
                             "Flash Separation: 800 millisec", "Timing Window Discrim.: 140 - 900 millisec",
                             "Spherical Mode: 0", "Form vftV23", "https://blinkvale.example.org", "Valid Hits:",
                             "Sensitivity", "Comment:", "first line", "second line"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- extracted ---\n" << text;
#endif
}

TEST(GuiPdf, LandscapeAndHostileInputStillGiveAPage) {
    PageFixture fx;
    // Default-constructed raw data and maps give the renderer nothing to plot; the test asks only
    // for a PDF header and more than 1000 bytes.
    fx.raw = CRawdata{};
    fx.maps = MapData{};
    PdfOptions options;
    options.landscape = true;
    const QByteArray pdf = RenderPagePdf(fx.Input(), fx.kit, options);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 1000);
}

TEST(GuiPng, MapCellsCarryThePaletteColours) {
    for (int colflg : {1, 0}) {
        PageFixture fx;
        fx.param.circflg = 0;  // no circle or axes across the cells
        fx.param.colflg = colflg;
        // The kit is rebuilt from the changed param so the rendering sees the new colflg and
        // circflg.
        fx.kit.Rebuild(fx.param);
        // Twelve values fill 3 rows of 4 cells, read back below as values[i * 4 + j].
        fx.maps.sensitivity = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 1.0f};
        ImageOptions options;
        options.size = QSize(1000, 800);
        const QImage image = RenderPageImage(fx.Input(), fx.kit, options);
        ASSERT_FALSE(image.isNull());
        for (MapSelector sel : {MapSelector::SensitivityOfPair, MapSelector::ResponseOfPair}) {
            // Placed in a rectangle the size of the image, so the returned points are image pixel
            // coordinates.
            const auto placed = PlaceMap(fx.maps, Rect{0, 0, 1000, 800}, sel, fx.kit.ilegypos);
            ASSERT_TRUE(placed);
            const std::vector<float>& values =
                sel == MapSelector::ResponseOfPair ? fx.maps.responseTime : fx.maps.sensitivity;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 4; ++j) {
                    // Corners form a 4 × 5 grid, one more than the cells per axis; cell (1,2) runs
                    // from corner 1*5+2 = 7 to corner 2*5+3 = 13.
                    const Point tl = placed->points[static_cast<size_t>(i * 5 + j)];
                    const Point br = placed->points[static_cast<size_t>((i + 1) * 5 + j + 1)];
                    // Sampling the centre of each cell keeps the sample clear of its edges.
                    const QRgb c = image.pixel((tl.x + br.x) / 2, (tl.y + br.y) / 2);
                    const Colorref expected =
                        PaletteColor(PaletteIndex(values[static_cast<size_t>(i * 4 + j)]), colflg != 0);
                    EXPECT_EQ(Rgb(qRed(c), qGreen(c), qBlue(c)), expected)
                        << "colflg " << colflg << " map " << static_cast<int>(sel) << " cell " << i << "," << j;
                }
            }
        }
    }
}

TEST(GuiPng, WrittenAtomicallyAndNeverOverAnExistingFileWhenAsked) {
    PageFixture fx;
    TempDir dir;
    const std::string path = dir.File("page.png");
    ImageOptions options;
    options.size = QSize(400, 300);
    options.medium = PageMedium::Paper;
    ASSERT_TRUE(WritePagePng(path, fx.Input(), fx.kit, options).ok);
    // Reading the file back confirms a real PNG at exactly the requested size.
    QImage back(QString::fromStdString(path));
    EXPECT_EQ(back.size(), QSize(400, 300));

    // With Replace::Never, an existing file is refused, and the message must say so.
    const Status again = WritePagePng(path, fx.Input(), fx.kit, options, Replace::Never);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.message.find("already exists"), std::string::npos);
    // A missing parent folder makes the write fail; it is not created.
    EXPECT_FALSE(WritePagePng(dir.File("missing/dir/page.png"), fx.Input(), fx.kit, options).ok);
    options.size = QSize(0, 0);
    // A zero image size is refused as well.
    EXPECT_FALSE(WritePagePng(dir.File("empty.png"), fx.Input(), fx.kit, options).ok);
}

}  // namespace
}  // namespace bv
