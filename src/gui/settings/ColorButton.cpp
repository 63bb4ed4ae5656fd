/*
 * A push button that paints itself as a swatch of a 0x00BBGGRR colour. Choose runs on each click,
 * may replace the colour through the system colour dialog, and emits colourClicked every time.
 */
#include "gui/settings/ColorButton.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

#include "view/Contrast.h"

namespace bv::gui {

CColorButton::CColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setMinimumHeight(fontMetrics().height() + 10);
    connect(this, &QPushButton::clicked, this, &CColorButton::Choose);
}

// Red sits in the low byte: 0x000000FF gives pure red and 0x00FF0000 gives pure blue.
QColor CColorButton::ToQColor(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

uint32_t CColorButton::FromQColor(const QColor& c) {
    // This is the inverse of ToQColor; the alpha of the colour is dropped.
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 | static_cast<uint32_t>(c.blue()) << 16;
}

void CColorButton::SetColour(uint32_t colour) {
    colour_ = colour;
    update();
}

void CColorButton::Choose() {
    const QColor chosen = QColorDialog::getColor(Qt::black, this, text());
    // A cancelled dialog returns an invalid colour, which keeps the held colour; the signal is
    // emitted either way.
    if (chosen.isValid()) SetColour(FromQColor(chosen));
    emit colourClicked();
}

void CColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const bool down = isDown();
    // Outer frame white and black, then the raised (or sunken) edge around the colour.
    painter.setPen(down ? Qt::black : Qt::white);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(down ? Qt::white : Qt::black);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    // The face starts 2 pixels in from the widget edge, inside the frame lines, and the one-pixel
    // rim is drawn on it next.
    const QRect face = r.adjusted(2, 2, -2, -2);
    painter.fillRect(face, ToQColor(colour_));
    painter.setPen(down ? palette().color(QPalette::Dark) : palette().color(QPalette::Light));
    painter.drawRect(face.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(face.adjusted(2, 2, -3, -3));
    }
    // Black or white, whichever stands out from the colour: black on a black background was invisible.
    painter.setPen(ToQColor(LegibleTextOn(colour_)));
    // While pressed, the caption shifts one pixel down and right to go with the sunken edge.
    painter.drawText(face.translated(down ? 1 : 0, down ? 1 : 0), Qt::AlignCenter, text());
}

}  // namespace bv::gui
