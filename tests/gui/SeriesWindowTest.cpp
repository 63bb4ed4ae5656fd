// Windows that fit the screen: the page window of a comparison or trend and the print preview
// open whole on a small screen (the offscreen platform's 800 × 600), the page window stays in
// front after its save dialog, and the preview opens with the whole page in view.

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include "GuiTestSupport.h"
#include "gui/view/PrinterPaint.h"
#include "gui/view/SeriesWindow.h"
#include "gui/view/WindowFit.h"

namespace bv::guitest {
namespace {

TEST(WindowFit, WishedSizesOnScreensOfEverySize) {
    struct Case {
        const char* what;
        QSize wanted;
        QRect available;
        QRect place;
    };
    const Case cases[] = {
        // A 1080 screen with a 32-pixel panel at the top: 760 high fits, centred in what is left.
        {"full HD", {1100, 760}, {0, 32, 1920, 1048}, {410, 176, 1100, 760}},
        // Too tall for 90 % of 1048: cut to 943 and centred, 52 above and 53 below for the frame.
        {"tall on full HD", {1100, 1400}, {0, 32, 1920, 1048}, {410, 84, 1100, 943}},
        {"laptop", {1100, 760}, {0, 0, 1366, 728}, {133, 36, 1100, 655}},
        {"small", {1100, 760}, {0, 0, 800, 600}, {40, 30, 720, 540}},
        {"second screen to the right", {1100, 760}, {1920, 0, 1280, 1024}, {2010, 132, 1100, 760}},
    };
    for (const Case& c : cases) {
        const QRect got = gui::FitOnScreen(c.wanted, c.available);
        EXPECT_EQ(got, c.place) << c.what;
        EXPECT_TRUE(c.available.contains(got)) << c.what;
    }
}

class FitShellTest : public ShellTest {};

TEST_F(FitShellTest, PageWindowOpensWholeOnTheScreenAndStaysInFrontAfterSaving) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Frame().show();
    auto* window = new gui::CSeriesWindow(*app, QStringLiteral("Trend of 3 measurements"), "Trend",
                                          [](Canvas& cv, const Rect& page, bool) { cv.FillRect(page, Rgb(255, 255, 255)); },
                                          &Frame());
    window->show();
    window->activateWindow();
    Flush();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << "screen height " << screen.height() << ", window at " << window->frameGeometry().y() << " + "
        << window->frameGeometry().height();
    ASSERT_TRUE(window->isActiveWindow());

    // The save dialog closes and the window system hands the focus to the main window.
    prompt.whilePagePathAsked = [this] {
        Frame().activateWindow();
        Flush();
    };
    prompt.pagePaths.push_back(dir.File("trend.pdf"));
    window->OnSaveAs();
    Flush();
    EXPECT_TRUE(fs::exists(dir.File("trend.pdf")));
    EXPECT_TRUE(window->isActiveWindow());
    EXPECT_FALSE(Frame().isActiveWindow());
    prompt.whilePagePathAsked = nullptr;
    window->close();
    Flush();
}

TEST(PrintPreview, OpensWithTheWholePageInViewAndWholeOnTheScreen) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    QPrintPreviewDialog preview(&printer);
    gui::FitPreview(preview, nullptr);
    preview.show();
    QCoreApplication::processEvents();
    auto* view = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitInView);
    // As tall as the screen allows (the default size showed the page at 39 %), and whole on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(preview.frameGeometry()));
    EXPECT_GE(preview.height(), screen.height() * 85 / 100);
    preview.close();
}

}  // namespace
}  // namespace bv::guitest
