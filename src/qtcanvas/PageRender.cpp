#include "qtcanvas/PageRender.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "qtcanvas/QtCanvas.h"
#include "view/MeasurementPage.h"
#include "view/StartPicture.h"

namespace bv {

namespace {

Status Written(const std::string& path, const QByteArray& bytes, Replace mode) {
    if (bytes.isEmpty()) return Status::Fail("Could not render the page for " + path + ".", "Error");
    const WriteResult r = WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), mode);
    if (r.existed) return Status::Fail("File already exists: " + path, "Error");
    if (!r.ok) return Status::Fail("Could not write " + path + ": " + r.error, "Error");
    return Status::Ok();
}

}  // namespace

Image RenderInstructionPicture() {
    QImage image(kInstructionPictureWidth, kInstructionPictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QtCanvas canvas(painter);
        DrawInstructionPicture(canvas);
    }
    return FromQImage(image);
}

QImage RenderPageImage(const PageInput& in, const CGrafics& kit, const ImageOptions& options) {
    if (options.size.width() <= 0 || options.size.height() <= 0) return QImage();
    QImage image(options.size, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    const Rect page{0, 0, options.size.width(), options.size.height()};
    if (options.medium == PageMedium::Paper)
        PrintPage(canvas, page, page, options.colorTable, in, kit);
    else
        DrawView(canvas, ScreenView(page, kit, options.colorTable), in, kit);
    painter.end();
    return image;
}

QByteArray RenderPagePdf(const PageInput& in, const CGrafics& kit, const PdfOptions& options) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QString::fromStdString(options.title));
        writer.setCreator(QStringLiteral("Blinkvale"));
        writer.setResolution(options.resolution);
        writer.setPageLayout(QPageLayout(options.pageSize,
                                         options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) return {};
        QtCanvas canvas(painter);
        const Rect page{0, 0, writer.width(), writer.height()};
        PrintPage(canvas, page, page, options.colorTable, in, kit);
        painter.end();
    }
    buffer.close();
    return bytes;
}

Status WritePagePng(const std::string& path, const PageInput& in, const CGrafics& kit, const ImageOptions& options,
                    Replace mode) {
    const QImage image = RenderPageImage(in, kit, options);
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) bytes.clear();
    }
    return Written(path, bytes, mode);
}

Status WritePagePdf(const std::string& path, const PageInput& in, const CGrafics& kit, const PdfOptions& options,
                    Replace mode) {
    return Written(path, RenderPagePdf(in, kit, options), mode);
}

}  // namespace bv
