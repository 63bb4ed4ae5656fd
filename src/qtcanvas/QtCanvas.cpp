/*
 * Implements the core's Canvas on a QPainter. Each drawing call first pushes the canvas's current
 * pen, brush or text state into the painter and then draws in the canvas's logical coordinates.
 * MappingChanged composes the window-to-viewport mapping with the painter's transform saved at
 * construction. Fonts come from the built-in page families, are scaled so their cell height equals
 * the requested height, and are cached by height, weight and pitch. Images are converted between
 * the core's pixel vectors and RGB32 QImages.
 */
#include "qtcanvas/QtCanvas.h"

#include "qtcanvas/PageFonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

namespace bv {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Device-context rectangles may come with their corners swapped.
Rect Normalised(const Rect& r) {
    // Only the corners are reordered: a rectangle of zero width or height stays empty.
    return Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

QRectF Area(const Rect& r) { return QRectF(r.left, r.top, r.Width(), r.Height()); }

// The outline of a shape covering left … right − 1 and top … bottom − 1.
QRectF Outline(const Rect& r) {
    // Qt strokes the outline on its edges, so for left 10, right 20 the pen runs on columns 10 and
    // 19 and covers exactly the ten pixels of a device-context rectangle.
    return QRectF(r.left, r.top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1));
}

}  // namespace

QColor ToQColor(Colorref c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QImage ToQImage(const Image& image) {
    // A pixel count that differs from width × height gives a null image, which DrawImage skips.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return QImage();
    QImage out(image.width, image.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < image.height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int32_t x = 0; x < image.width; ++x)
            line[x] = qRgb(RedOf(src[x]), GreenOf(src[x]), BlueOf(src[x]));
    }
    return out;
}

Image FromQImage(const QImage& image) {
    Image out;
    if (image.isNull()) return out;
    // Converting first lets every input format be read as QRgb scan lines.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    out.width = rgb.width();
    out.height = rgb.height();
    out.pixels.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) out.pixels.push_back(Rgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
    return out;
}

QtCanvas::QtCanvas(QPainter& painter, Smoothing smoothing)
    : p_(painter), smoothing_(smoothing), base_(painter.worldTransform()) {
    // Shapes stay unsmoothed so filled cells keep exact colours; only text follows the smoothing
    // mode.
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setRenderHint(QPainter::TextAntialiasing, smoothing_ == Smoothing::Page);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p_.setBackground(QBrush(Qt::white));
}

QFont QtCanvas::ToQFont(const Font& f) {
    // Fonts are cached by height, bold and pitch; the key holds nothing else, so the smoothing
    // mode is fixed for the canvas's lifetime.
    const auto key = std::make_tuple(f.height, f.bold, f.fixedPitch);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    QFont q(PageFontFamily(f.fixedPitch));
    q.setStyleHint(f.fixedPitch ? QFont::TypeWriter : QFont::SansSerif);
    q.setFixedPitch(f.fixedPitch);
    // Hinting would fit the glyphs to the pixel grid by the machine's font configuration, and
    // move every word by fractions of a point from one machine to the next.
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setBold(f.bold);
    if (smoothing_ == Smoothing::None) q.setStyleStrategy(QFont::NoAntialias);
    const int height = std::max(1, f.height);
    q.setPixelSize(height);
    // Pixel size is the em; the page's heights are cells (ascent + descent): scale to match.
    const QFontMetricsF metrics(q, p_.device());
    const double cell = metrics.ascent() + metrics.descent();
    // Example: for a requested height of 20 where a 20 px em has ascent + descent of 23, the size
    // becomes lround(400 / 23) = 17 px.
    if (cell > 0) q.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / cell))));
    fonts_.emplace(key, q);
    return q;
}

void QtCanvas::UsePen() {
    const Pen& pen = CurrentPen();
    // A Null pen draws no outline at all.
    if (pen.style == PenStyle::Null) {
        p_.setPen(Qt::NoPen);
        return;
    }
    QPen q(ToQColor(pen.color));
    // A negative width is clamped to 0, which Qt draws as a one-pixel cosmetic pen.
    q.setWidth(std::max(0, pen.width));
    // Flat caps and miter joins end lines exactly at their endpoints, with no round or square
    // overhang.
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    p_.setPen(q);
}

void QtCanvas::UseBrush() {
    const Brush& brush = CurrentBrush();
    if (brush.style == BrushStyle::Hollow)
        p_.setBrush(Qt::NoBrush);
    else
        p_.setBrush(QBrush(ToQColor(brush.color)));
}

void QtCanvas::UseTextState() {
    p_.setFont(ToQFont(CurrentFont()));
    // Text is drawn with the pen colour, so this replaces the shape pen; shape calls therefore
    // reapply UsePen each time.
    p_.setPen(ToQColor(TextColor()));
    // In opaque mode Qt fills behind the text with the background brush, set to white at
    // construction.
    p_.setBackgroundMode(TransparentText() ? Qt::TransparentMode : Qt::OpaqueMode);
}

void QtCanvas::MappingChanged() {
    const Mapping& m = CurrentMapping();
    const double sx = m.ScaleX();
    const double sy = m.ScaleY();
    // Device = viewportOrg + (logical − windowOrg) · scale: with scale 2, windowOrg 10 and
    // viewportOrg 0, logical 15 maps to 10. Multiplying by base_ on the right applies the mapping
    // first.
    const QTransform map(sx, 0, 0, sy, m.viewportOrg.x - m.windowOrg.x * sx, m.viewportOrg.y - m.windowOrg.y * sy);
    p_.setWorldTransform(map * base_);
}

void QtCanvas::DrawLine(Point from, Point to) {
    UsePen();
    p_.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
}

void QtCanvas::Rectangle(const Rect& r0) {
    const Rect r = Normalised(r0);
    // Only a Solid brush fills the full area; the outline is then stroked with no brush, so the
    // fill is not painted twice.
    if (CurrentBrush().style == BrushStyle::Solid) p_.fillRect(Area(r), ToQColor(CurrentBrush().color));
    if (CurrentPen().style == PenStyle::Null) return;
    UsePen();
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(Outline(r));
}

void QtCanvas::Ellipse(const Rect& r0) {
    const Rect r = Normalised(r0);
    UsePen();
    UseBrush();
    // Antialiasing is switched on for this ellipse only and switched off again, so later shapes
    // keep exact colours.
    p_.setRenderHint(QPainter::Antialiasing, smoothing_ == Smoothing::Page);
    p_.drawEllipse(Outline(r));
    p_.setRenderHint(QPainter::Antialiasing, false);
}

void QtCanvas::FillRect(const Rect& r, Colorref color) {
    // As with a device context, an empty or inverted rectangle fills nothing.
    if (r.Width() <= 0 || r.Height() <= 0) return;
    p_.fillRect(Area(r), ToQColor(color));
}

void QtCanvas::TextOut(Point topLeft, std::string_view text) {
    UseTextState();
    // topLeft is the top of the text cell while drawText takes a baseline, so the ascent is added.
    const QFontMetricsF metrics(p_.font(), p_.device());
    p_.drawText(QPointF(topLeft.x, topLeft.y + metrics.ascent()), ToQString(text));
}

void QtCanvas::DrawText(const Rect& r0, std::string_view text, unsigned flags) {
    const Rect r = Normalised(r0);
    UseTextState();
    int qt = 0;
    // When several horizontal flags are set, centre wins over right, and left is the default.
    if (flags & textflag::kHCenter)
        qt |= Qt::AlignHCenter;
    else if (flags & textflag::kRight)
        qt |= Qt::AlignRight;
    else
        qt |= Qt::AlignLeft;
    const bool single = (flags & textflag::kSingleLine) != 0;
    // Vertical placement applies to a single line only; several lines start at the top.
    if (single && (flags & textflag::kVCenter))
        qt |= Qt::AlignVCenter;
    else if (single && (flags & textflag::kBottom))
        qt |= Qt::AlignBottom;
    else
        qt |= Qt::AlignTop;
    if (single) qt |= Qt::TextSingleLine;
    qt |= Qt::TextDontClip;  // clipping is done here, exactly to the rectangle
    const bool clip = (flags & textflag::kNoClip) == 0;
    // Save and restore limit the clip rectangle to this call; with kNoClip the text may spill
    // beyond the rectangle.
    if (clip) {
        p_.save();
        p_.setClipRect(Area(r), Qt::IntersectClip);
    }
    p_.drawText(Area(r), qt, ToQString(text));
    if (clip) p_.restore();
}

Size QtCanvas::TextExtent(std::string_view text) {
    const QFontMetricsF metrics(ToQFont(CurrentFont()), p_.device());
    // The width is rounded up to whole units; the height is the font's requested cell height,
    // which ToQFont scales the font to match, not a measured value.
    return Size{static_cast<int32_t>(std::ceil(metrics.horizontalAdvance(ToQString(text)))), std::max(0, CurrentFont().height)};
}

void QtCanvas::DrawImage(const Rect& dest, const Image& image) {
    const QImage q = ToQImage(image);
    if (q.isNull()) return;
    // The image is scaled to fill the normalised destination rectangle.
    p_.drawImage(Area(Normalised(dest)), q);
}

}  // namespace bv
