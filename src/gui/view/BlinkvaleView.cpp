/*
 * Draw builds the page from the document, the application's parameters and the frame's instruction
 * picture on every call. It serves both the screen (paintEvent) and the printer, which gets it
 * through the lambda Drawer returns. Keys, double clicks and clicks on the first start's buttons
 * lead to OnStartRequest, the colour table, the flash grid or the print preview. Runs and flash
 * grids go through the application's RunHost, which may be null, so each request checks for it
 * first. colorTable_ changes what is drawn, disables the first start's buttons and is switched off
 * before a run starts.
 */
#include "gui/view/BlinkvaleView.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QStatusBar>

#include <cctype>

#include "document/AppState.h"
#include "document/Document.h"
#include "gui/app/AppInfo.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/MainFrame.h"
#include "gui/platform/GuiPrompt.h"
#include "gui/view/PrinterPaint.h"
#include "gui/view/RunHost.h"
#include "qtcanvas/PageRender.h"
#include "qtcanvas/QtCanvas.h"
#include "testrun/RunController.h"
#include "view/Grafics.h"
#include "view/MeasurementPage.h"
#include "view/PageInput.h"

namespace bv::gui {
namespace {

// Shown in the status bar for five seconds whenever the application has no run host.
constexpr const char* kRunMissing = "The test run is not available in this build yet.";

// Case-insensitive test of the last four characters: "Scan.PDF" gives ".pdf" and passes, "a.pd"
// fails. A name shorter than four characters fails before substr is reached.
bool EndsWithPdf(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".pdf";
}

}  // namespace

CBlinkvaleView::CBlinkvaleView(CBlinkvaleDoc& doc, CMainFrame& frame, QWidget* parent)
    : QWidget(parent), doc_(doc), frame_(frame) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 48);
    // The first start's buttons show the pointing hand.
    setMouseTracking(true);
}

void CBlinkvaleView::SetColorTable(bool on) {
    colorTable_ = on;
    update();
}

// With paper set, the print layout also gets the on-screen client size next to the printable area.
void CBlinkvaleView::Draw(Canvas& canvas, const Rect& area, bool paper) {
    const CGrafics kit(doc_.m_param);
    const MapData maps = MapData::From(doc_.m_dense);
    const PageInput in = MakePageInput(doc_, frame_.App().State().theParam, maps, &frame_.InstructionPicture());
    if (paper) {
        const Rect client{0, 0, width(), height()};
        PrintPage(canvas, area, client, colorTable_, in, kit);
    } else {
        DrawView(canvas, ScreenView(area, kit, colorTable_), in, kit);
    }
}

void CBlinkvaleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QtCanvas canvas(painter);
    Draw(canvas, Rect{0, 0, width(), height()}, false);
}

// Space and Escape are matched by key code, the letters by text so both cases count. Anything else
// goes to the base class.
void CBlinkvaleView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            // A held key must not ask the start questions again and again.
            if (!event->isAutoRepeat()) OnStartRequest();
            return;
        case Qt::Key_Escape:
            // Escape is taken even when the table is off, so it never reaches the base class.
            if (colorTable_) SetColorTable(false);
            return;
        default:
            break;
    }
    const QString text = event->text();
    if (text == QLatin1String("c") || text == QLatin1String("C")) {
        SetColorTable(true);
    } else if (text == QLatin1String("f") || text == QLatin1String("F") || text == QLatin1String("o") ||
               text == QLatin1String("O")) {
        OnShowFlashGrid();
    } else if (text == QLatin1String("p") || text == QLatin1String("P")) {
        OnPrintPreview();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void CBlinkvaleView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnStartRequest();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// No step when the frame is not on the first start's page, when the document holds a measurement,
// or while the colour table covers the page.
FirstStartStep CBlinkvaleView::StepUnder(int x, int y) const {
    if (!frame_.FirstStartPage() || doc_.m_noMeasurement == 0 || colorTable_) return FirstStartStep::kNone;
    return FirstStartStepAt(Rect{0, 0, width(), height()}, Point{x, y});
}

void CBlinkvaleView::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Only a left click can hit a step; other buttons and misses go to the base class.
    const FirstStartStep step = event->button() == Qt::LeftButton ? StepUnder(at.x(), at.y()) : FirstStartStep::kNone;
    if (step == FirstStartStep::kNone) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The command is for this window's document.
    if (auto* child = qobject_cast<QMdiSubWindow*>(parentWidget())) frame_.Area()->setActiveSubWindow(child);
    switch (step) {
        case FirstStartStep::kCalibrate: frame_.OnCalibrateScreen(); break;
        case FirstStartStep::kCoverEye: frame_.OnComment(); break;
        case FirstStartStep::kStartTest: OnStartRequest(); break;
        case FirstStartStep::kNone: break;
    }
}

void CBlinkvaleView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Called on every move because mouse tracking is on.
    setCursor(StepUnder(at.x(), at.y()) != FirstStartStep::kNone ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// The checks run in order: no host gives a status message, a document not accepting measurements
// gives a warning, and an existing measurement must be confirmed and is deleted. Cancel leaves the
// measurement untouched. The host can still refuse after this, for example when its display
// warning is declined.
void CBlinkvaleView::OnStartRequest() {
    CBlinkvaleApp& app = frame_.App();
    RunHost* host = app.Runs();
    if (host == nullptr) {
        frame_.statusBar()->showMessage(QString::fromLatin1(kRunMissing), 5000);
        return;
    }
    GuiPrompt& prompt = app.Prompt();
    if (doc_.m_acceptsMeasurement == 0) {
        prompt.ShowMessage(kMsgActivate, kMsgActivationTitle, MessageIcon::Exclamation);
        return;
    }
    if (doc_.m_noMeasurement == 0) {
        if (!prompt.AskOkCancel("You are going to delete the present measurement", kAppName)) return;
        doc_.ConfirmDeleteMeasurement();
        // The deletion changes which commands apply, so their states are refreshed.
        frame_.UpdateCommandUI();
    }
    // The run shows its results on the measurement page, not the table.
    if (colorTable_) SetColorTable(false);
    update();
    host->StartRun(doc_, *this);
}

void CBlinkvaleView::OnShowFlashGrid() {
    CBlinkvaleApp& app = frame_.App();
    // Checked before the host, so the message appears even without a run host.
    if (doc_.m_raw.nflashes == 0) {
        app.Prompt().ShowMessage("No Flashes shot yet!", "Information", MessageIcon::Information);
        return;
    }
    RunHost* host = app.Runs();
    if (host == nullptr) {
        frame_.statusBar()->showMessage(QString::fromLatin1(kRunMissing), 5000);
        return;
    }
    host->ShowFlashGrid(doc_);
}

// The lambda holds this, so it may only be used while the view exists. The print functions call it
// synchronously.
PageDrawer CBlinkvaleView::Drawer() {
    return [this](Canvas& canvas, const Rect& area, bool paper) { Draw(canvas, area, paper); };
}

void CBlinkvaleView::PrintOn(QPrinter& printer) { PaintOnPrinter(printer, Drawer(), frame_.App().Prompt()); }

// printing_ is passed by reference, so Printing() reports true only while the accepted print is
// drawn.
void CBlinkvaleView::OnPrint() { PrintWithDialog(frame_.App().Printer(), Drawer(), frame_.App().Prompt(), this, printing_); }

void CBlinkvaleView::OnPrintPreview() {
    ShowPrintPreview(frame_.App().Printer(), Drawer(), frame_.App().Prompt(), this, printing_);
    // Repaints once the modal preview has closed.
    update();
}

bool CBlinkvaleView::ExportPdf(const std::string& path) {
    GuiPrompt& prompt = frame_.App().Prompt();
    if (!EndsWithPdf(path)) {
        prompt.ShowMessage("The page is exported as a PDF file: its name must end in \".pdf\".\n" + path, "Export PDF",
                           MessageIcon::Exclamation);
        return false;
    }
    // Page size and orientation come from the application's page layout, not from the printer.
    const QPageLayout layout = frame_.App().PageLayout();
    PdfOptions options;
    options.pageSize = layout.pageSize();
    options.landscape = layout.orientation() == QPageLayout::Landscape;
    options.colorTable = colorTable_;
    options.title = "Blinkvale measurement " + frame_.DocumentTitle(doc_).toStdString();
    const CGrafics kit(doc_.m_param);
    const MapData maps = MapData::From(doc_.m_dense);
    const PageInput in = MakePageInput(doc_, frame_.App().State().theParam, maps, &frame_.InstructionPicture());
    // Replace::Allowed lets an existing file of that name be overwritten. A failed Status carries
    // the message shown next.
    const Status written = WritePagePdf(path, in, kit, options, Replace::Allowed);
    if (!written) {
        prompt.ShowMessage(written.message, "Export PDF", MessageIcon::Error);
        return false;
    }
    // Success is reported in the status bar for five seconds, without a dialog.
    frame_.statusBar()->showMessage(QStringLiteral("Exported %1").arg(QString::fromStdString(path)), 5000);
    return true;
}

}  // namespace bv::gui
