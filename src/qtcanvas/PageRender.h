#pragma once
// The measurement page (or colour table, or instruction picture) rendered into a PNG image or a
// vector PDF, for the command-line report and the desktop program's export. A QGuiApplication
// must exist (QT_QPA_PLATFORM=offscreen is enough).

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QSize>

#include <functional>
#include <string>

#include "platform/Canvas.h"
#include "util/AtomicFile.h"
#include "util/Status.h"
#include "view/Grafics.h"
#include "view/PageInput.h"

namespace bv {

// Screen draws the page as the window shows it; Paper adds the protocol, thick pens and the
// printing geometry, as a printed page.
enum class PageMedium { Screen, Paper };

struct ImageOptions {
    QSize size{1600, 1000};
    PageMedium medium = PageMedium::Screen;
    bool colorTable = false;
};

struct PdfOptions {
    QPageSize pageSize{QPageSize::A4};
    bool landscape = false;
    int resolution = 300;  // device units per inch
    bool colorTable = false;
    std::string title = "Blinkvale measurement";
};

// The instruction picture (958 × 658), drawn once by the core's DrawInstructionPicture.
Image RenderInstructionPicture();
// A start page of the same size drawn by `draw` (the first start's DrawFirstStartPicture).
Image RenderStartPage(void (*draw)(Canvas&));

// Any page the core draws: `draw` gets the canvas and the page in device units, and whether
// it is paper (the printed geometry) or a screen-like image.
using PageDrawer = std::function<void(Canvas& canvas, const Rect& page, bool paper)>;
QImage RenderImage(const PageDrawer& draw, QSize size, PageMedium medium = PageMedium::Screen);
QByteArray RenderPdf(const PageDrawer& draw, const PdfOptions& options);
// The image as PNG bytes; empty when it could not be encoded.
QByteArray EncodePng(const QImage& image);

QImage RenderPageImage(const PageInput& in, const CGrafics& kit, const ImageOptions& options);
// The encoded PDF (one page); empty when it could not be produced.
QByteArray RenderPagePdf(const PageInput& in, const CGrafics& kit, const PdfOptions& options);

// `bytes` written through a temporary file and renamed; a failure when they are empty (the page
// could not be rendered).
Status WritePageBytes(const std::string& path, const QByteArray& bytes, Replace mode);

// Written through a temporary file and renamed, so no half file is left behind.
Status WritePagePng(const std::string& path, const PageInput& in, const CGrafics& kit,
                    const ImageOptions& options, Replace mode = Replace::Allowed);
Status WritePagePdf(const std::string& path, const PageInput& in, const CGrafics& kit,
                    const PdfOptions& options, Replace mode = Replace::Allowed);

}  // namespace bv
