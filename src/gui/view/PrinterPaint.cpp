/*
 * PrintWithDialog and ShowPrintPreview both end in PaintOnPrinter. It opens a painter on the
 * printer and calls the page drawer once, with paper set, in the printable area's pixels. Both set
 * the caller's busy flag only around the work itself. FitPreview sizes the preview dialog before
 * it opens.
 */
#include "gui/view/PrinterPaint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include "gui/view/WindowFit.h"
#include "qtcanvas/QtCanvas.h"

namespace bv::gui {

bool PaintOnPrinter(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        prompt.ShowMessage("The page could not be printed: the printer refused to start.", "Error", MessageIcon::Error);
        return false;
    }
    // The drawer gets a rectangle at the origin with the printable area's size at the printer's
    // resolution.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    {
        QtCanvas canvas(painter);
        draw(canvas, Rect{0, 0, page.width(), page.height()}, true);
    }
    painter.end();
    return true;
}

void PrintWithDialog(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt, QWidget* parent, bool& busy) {
    QPrintDialog dialog(&printer, parent);
    // Only one page is drawn, so the dialog offers no page range.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return;
    // Set only after acceptance; a cancelled dialog leaves busy as it was.
    busy = true;
    PaintOnPrinter(printer, draw, prompt);
    busy = false;
}

void ShowPrintPreview(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt, QWidget* parent, bool& busy) {
    QPrintPreviewDialog preview(&printer, parent);
    // The preview may ask to paint more than once. draw and prompt are captured by reference,
    // which holds because exec blocks until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&](QPrinter* p) { PaintOnPrinter(*p, draw, prompt); });
    FitPreview(preview, parent);
    busy = true;
    preview.exec();
    busy = false;
}

}  // namespace bv::gui

namespace bv::gui {

void FitPreview(QPrintPreviewDialog& preview, QWidget* parent) {
    // In the dialog's default size the fitted page showed at 39 %. A page is taller than wide: as
    // tall as the screen lets it be, and the whole page in view.
    PlaceOnScreen(preview, QSize(1100, 1400), parent);
    // Without a preview widget found, the zoom stays at the dialog's default.
    if (auto* view = preview.findChild<QPrintPreviewWidget*>()) view->fitInView();
}

}  // namespace bv::gui
