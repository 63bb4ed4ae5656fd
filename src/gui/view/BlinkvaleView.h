#pragma once
// CBlinkvaleView: the one view of a document. It draws the document's page with the core's page
// code through the Qt canvas — the instruction picture while there is no measurement, the
// measurement page, or the colour-code table on request — on the screen, the printer, the print
// preview and into PDF. Its keys: SPACE (and a left double click) start a run, C shows the colour
// table and Esc hides it, F and O show the flash grid, P opens the print preview. On the first
// start's page a click on a step's button runs that step's command.

#include <QWidget>

#include <string>

#include "qtcanvas/PageRender.h"
#include "view/FirstStartPicture.h"

class QPrinter;

namespace bv {
class Canvas;
class CBlinkvaleDoc;
struct Rect;
}  // namespace bv

namespace bv::gui {

class CMainFrame;

class CBlinkvaleView final : public QWidget {
    Q_OBJECT
public:
    CBlinkvaleView(CBlinkvaleDoc& doc, CMainFrame& frame, QWidget* parent = nullptr);

    CBlinkvaleDoc& Document() const { return doc_; }

    bool ColorTable() const { return colorTable_; }
    // Switches the colour-code table on or off and repaints.
    void SetColorTable(bool on);

    // True while a print or print preview of this view is under way.
    bool Printing() const { return printing_; }

    // SPACE or a left double click.
    void OnStartRequest();
    // F, O, Extras > Show Flash Grid.
    void OnShowFlashGrid();
    // File > Print (with the print dialog), P / File > Print Preview, File > Export PDF.
    void OnPrint();
    void OnPrintPreview();
    // Writes the page as printed (with the protocol) into a PDF at `path`; false with a
    // message when it cannot. The name must end in ".pdf", so a measurement file can never be
    // replaced by an export.
    bool ExportPdf(const std::string& path);

    // The page on one printer page, with the printing geometry.
    void PrintOn(QPrinter& printer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The first start's page: a click on a step's button runs its command.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The first start's step whose button is under `x`, `y`; kNone on any other page.
    FirstStartStep StepUnder(int x, int y) const;
    PageDrawer Drawer();
    // The page on `canvas`: `area` is the client rectangle on screen or the printable page.
    void Draw(Canvas& canvas, const Rect& area, bool paper);

    CBlinkvaleDoc& doc_;
    CMainFrame& frame_;
    bool colorTable_ = false;
    bool printing_ = false;
};

}  // namespace bv::gui
