/*
 * Turns any PageDrawer into a white RGB32 QImage, PNG bytes or a one-page PDF through QtCanvas,
 * wraps the measurement page as such a drawer, and writes the bytes to a file. The Write functions
 * chain render, encode and WritePageBytes. An empty QImage or byte array at any stage stands for
 * failure and ends as a failed Status, not as an empty file.
 */
#include "qtcanvas/PageRender.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "qtcanvas/QtCanvas.h"
#include "view/MeasurementPage.h"
#include "view/StartPicture.h"

namespace bv {

Status WritePageBytes(const std::string& path, const QByteArray& bytes, Replace mode) {
    // Empty bytes are rejected before any file is touched. The result's existed flag is tested
    // before ok, so a file already present gets its own message.
    if (bytes.isEmpty()) return Status::Fail("Could not render the page for " + path + ".", "Error");
    const WriteResult r = WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), mode);
    if (r.existed) return Status::Fail("File already exists: " + path, "Error");
    if (!r.ok) return Status::Fail("Could not write " + path + ": " + r.error, "Error");
    return Status::Ok();
}

Image RenderInstructionPicture() { return RenderStartPage(DrawInstructionPicture); }

Image RenderStartPage(void (*draw)(Canvas&)) {
    // The painter lives in the inner block so that it ends before FromQImage reads the pixels.
    QImage image(kInstructionPictureWidth, kInstructionPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        draw(canvas);
    }
    return FromQImage(image);
}

QImage RenderImage(const PageDrawer& draw, QSize size, PageMedium medium) {
    // A zero or negative size, or an image Qt cannot allocate, gives a null QImage, which
    // EncodePng turns into empty bytes.
    if (size.width() <= 0 || size.height() <= 0) return QImage();
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    // Only PageMedium::Paper makes the drawer use the printed geometry.
    draw(canvas, Rect{0, 0, size.width(), size.height()}, medium == PageMedium::Paper);
    painter.end();
    return image;
}

QByteArray RenderPdf(const PageDrawer& draw, const PdfOptions& options) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(options.title));
        writer.setCreator(QStringLiteral("Blinkvale"));
        writer.setResolution(options.resolution);
        // Zero margins make the painter's area the whole sheet, so the drawer gets the full page.
        writer.setPageLayout(QPageLayout(options.pageSize,
                                         options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) return {};
        QtCanvas canvas(painter);
        // The width and height are device units at options.resolution: A4 portrait at the default
        // 300 per inch gives about 2480 × 3508.
        draw(canvas, Rect{0, 0, writer.width(), writer.height()}, true);
        painter.end();
    }
    buffer.close();
    return bytes;
}

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    if (image.isNull()) return bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) bytes.clear();
    return bytes;
}

namespace {

PageDrawer MeasurementDrawer(const PageInput& in, const CGrafics& kit, bool colorTable) {
    // The lambda holds `in` and `kit` by reference, so the drawer is valid only while they live;
    // the Render functions below call it at once.
    return [&in, &kit, colorTable](Canvas& canvas, const Rect& page, bool paper) {
        if (paper)
            PrintPage(canvas, page, page, colorTable, in, kit);
        else
            DrawView(canvas, ScreenView(page, kit, colorTable), in, kit);
    };
}

}  // namespace

QImage RenderPageImage(const PageInput& in, const CGrafics& kit, const ImageOptions& options) {
    return RenderImage(MeasurementDrawer(in, kit, options.colorTable), options.size, options.medium);
}

QByteArray RenderPagePdf(const PageInput& in, const CGrafics& kit, const PdfOptions& options) {
    return RenderPdf(MeasurementDrawer(in, kit, options.colorTable), options);
}

Status WritePagePng(const std::string& path, const PageInput& in, const CGrafics& kit, const ImageOptions& options,
                    Replace mode) {
    return WritePageBytes(path, EncodePng(RenderPageImage(in, kit, options)), mode);
}

Status WritePagePdf(const std::string& path, const PageInput& in, const CGrafics& kit, const PdfOptions& options,
                    Replace mode) {
    return WritePageBytes(path, RenderPagePdf(in, kit, options), mode);
}

}  // namespace bv
