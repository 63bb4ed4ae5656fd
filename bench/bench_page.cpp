// Drawing the measurement page of a large dynamic-mode measurement (20 rows × 35 columns,
// 5 scans): per page on the recording canvas (the page code alone) and into a 1600 × 1000
// QImage (with QPainter), and a printed page into a PDF. Prints milliseconds; checks nothing.

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "LargeRecord.h"
#include "analysis/Evaluation.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "qtcanvas/PageRender.h"
#include "view/MeasurementPage.h"
#include "view/RecordingCanvas.h"

namespace {

// Calls f the given number of times between two clock reads and returns the mean milliseconds per
// call, so per-call overhead is included.
template <class F>
double MillisecondsPerRound(int rounds, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps an existing QT_QPA_PLATFORM, so offscreen is used only when none
    // is set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication qapp(argc, argv);

    bv::SilentPrompt prompt;
    bv::FixedSystemInfo system("bench", "127.0.0.1");
    // The settings path does not exist, so no settings file is read.
    bv::AppState app(prompt, system, "/nonexistent/Blinkvale.ini");
    bv::CBlinkvaleDoc doc(app);
    const int cols = 35, rows = 20, scans = 5;
    doc.m_param.idynmode = 1;
    doc.m_param.nflashy = rows;
    doc.m_param.nflashx = cols;
    doc.m_param.nscan = scans;
    // The run copies are refreshed after the grid settings are set; the later EvaluateRun reads
    // m_run.iseptime from them.
    doc.RefreshRunCopies(true);
    // The generated record replaces the document's raw data, with a quarter of the 700 cells (175)
    // as prompts.
    doc.m_raw = bench::MakeRecord(cols, rows, scans, static_cast<int>(cols * rows * 0.25f + 0.5f));
    // Evaluated once before any timing, so the rounds below only draw.
    bv::EvaluateRun(doc.m_raw, doc.m_param, doc.m_run.iseptime, 1700000000);
    doc.m_paramSaved = doc.m_param;
    // Builds m_dense, which MapData::From reads just below.
    doc.RebuildMaps();

    // The kit, maps, picture and page input are all made once outside the timed lambdas, so every
    // round draws the same page from the same data.
    const bv::CGrafics kit(doc.m_param);
    const bv::MapData maps = bv::MapData::From(doc.m_dense);
    const bv::Image picture = bv::RenderInstructionPicture();
    const bv::PageInput in = bv::MakePageInput(doc, app.theParam, maps, &picture);
    std::printf("maps %d x %d cells\n", doc.m_dense.W(), doc.m_dense.H());

    const bv::Rect client{0, 0, 1600, 1000};
    const double recorded = MillisecondsPerRound(200, [&] {
        // A new canvas each round, so recorded commands do not pile up across rounds.
        bv::RecordingCanvas canvas;
        bv::DrawView(canvas, bv::ScreenView(client, kit), in, kit);
    });
    std::printf("page on the recording canvas: %.3f ms\n", recorded);

    bv::ImageOptions image;
    // The image is discarded; only the time to render it counts.
    const double png = MillisecondsPerRound(20, [&] { (void)bv::RenderPageImage(in, kit, image); });
    std::printf("page into a 1600 x 1000 QImage: %.2f ms (goal: under 30 ms)\n", png);

    bv::PdfOptions pdf;
    // Only 5 rounds, averaged like the others.
    const double printed = MillisecondsPerRound(5, [&] { (void)bv::RenderPagePdf(in, kit, pdf); });
    std::printf("printed page into a PDF (A4, 300 dpi): %.2f ms\n", printed);

    // bench_page OUT.png writes the page it measured, to look at.
    if (argc > 1) (void)bv::WritePagePng(argv[1], in, kit, image);
    return 0;
}
