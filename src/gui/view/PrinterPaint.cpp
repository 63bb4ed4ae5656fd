#include "gui/view/PrinterPaint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "qtcanvas/QtCanvas.h"

namespace bv::gui {

bool PaintOnPrinter(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        prompt.ShowMessage("The page could not be printed: the printer refused to start.", "Error", MessageIcon::Error);
        return false;
    }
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
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return;
    busy = true;
    PaintOnPrinter(printer, draw, prompt);
    busy = false;
}

void ShowPrintPreview(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt, QWidget* parent, bool& busy) {
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, parent,
                     [&](QPrinter* p) { PaintOnPrinter(*p, draw, prompt); });
    busy = true;
    preview.exec();
    busy = false;
}

}  // namespace bv::gui
