#pragma once
// The window of a comparison or a trend page: the page as the core draws it, painted through
// the Qt canvas, with its own File menu — Save as PDF/PNG, Print, Print Preview, Close. It
// belongs to no document; closing it deletes it.

#include <QMainWindow>

#include <string>

#include "qtcanvas/PageRender.h"

class QPrinter;

namespace bv::gui {

class CBlinkvaleApp;

class CSeriesWindow final : public QMainWindow {
    Q_OBJECT
public:
    // `baseName` proposes the saved file's name; `draw` draws the page (it owns what it needs).
    CSeriesWindow(CBlinkvaleApp& app, const QString& title, std::string baseName, PageDrawer draw,
                  QWidget* parent = nullptr);

    // File > Save as PDF/PNG: the name must end in .pdf or .png; false with a message otherwise.
    bool SaveAs(const std::string& path);
    void OnSaveAs();
    void OnPrint();
    void OnPrintPreview();
    void PrintOn(QPrinter& printer);

    const PageDrawer& Drawer() const { return draw_; }

private:
    CBlinkvaleApp& app_;
    std::string baseName_;
    PageDrawer draw_;
};

}  // namespace bv::gui
