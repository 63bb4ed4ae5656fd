#pragma once
// The core's Canvas on a QPainter: a widget, a QImage, a printer or a QPdfWriter. Coordinates
// are the painter's own at construction, composed with the canvas's mapping; fixed-pitch fonts
// are the system's fixed font. Shapes are drawn without antialiasing so that map cells keep the
// exact palette colours; circles and text are smoothed.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QTransform>

#include <map>
#include <tuple>

#include "platform/Canvas.h"

class QPainter;

namespace bv {

QColor ToQColor(Colorref c);

// 0x00BBGGRR pixels to and from an RGB32 image.
QImage ToQImage(const Image& image);
Image FromQImage(const QImage& image);

class QtCanvas final : public Canvas {
public:
    // How shapes and text are drawn. Page: ellipses and text antialiased, for the page on
    // screen and paper. None: every pixel either fully drawn or untouched, for the stimulus
    // window, where erasing means drawing the same shape in the background colour and must
    // restore the background exactly.
    enum class Smoothing { Page, None };

    // The painter must stay active for the canvas's life. The canvas changes its pen, brush,
    // font, background mode and world transform.
    explicit QtCanvas(QPainter& painter, Smoothing smoothing = Smoothing::Page);

    void Rectangle(const Rect& r) override;
    void Ellipse(const Rect& r) override;
    void FillRect(const Rect& r, Colorref color) override;
    void TextOut(Point topLeft, std::string_view text) override;
    void DrawText(const Rect& r, std::string_view text, unsigned flags) override;
    Size TextExtent(std::string_view text) override;
    void DrawImage(const Rect& dest, const Image& image) override;

    // The QFont a canvas font becomes: its cell height (ascent + descent) is the font's height.
    QFont ToQFont(const Font& font);

protected:
    void DrawLine(Point from, Point to) override;
    void MappingChanged() override;

private:
    void UsePen();
    void UseBrush();
    void UseTextState();

    QPainter& p_;
    Smoothing smoothing_;
    QTransform base_;
    std::map<std::tuple<int32_t, bool, bool>, QFont> fonts_;
};

}  // namespace bv
