#pragma once
// A page drawn by the core onto a printer (or the print preview's printer), in the printable
// area at the printer's resolution, as paper.

#include "gui/platform/GuiPrompt.h"
#include "qtcanvas/PageRender.h"

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace bv::gui {

// False, with a message through `prompt`, when the printer refuses to start.
bool PaintOnPrinter(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt);

// The print dialog, then the page; and the print preview. `busy` is true while they run.
void PrintWithDialog(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt, QWidget* parent, bool& busy);
void ShowPrintPreview(QPrinter& printer, const PageDrawer& draw, GuiPrompt& prompt, QWidget* parent, bool& busy);

// The preview as it opens: the whole page in view ("Fit page"), the dialog as large as the screen
// of `parent` allows and whole on it.
void FitPreview(QPrintPreviewDialog& preview, QWidget* parent);

}  // namespace bv::gui
