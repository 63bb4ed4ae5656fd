/*
 * Paints the program icon and the toolbar pictures in code with QPainter, so no image files are
 * loaded. Each Draw function works on a 64 × 64 design grid. Drawn makes a transparent square
 * pixmap of the requested size, scales the painter to that size and runs one drawer on it.
 * ProgramIcon and ToolIcon gather several sizes into one QIcon, so Qt can choose the pixmap
 * closest to the size it needs.
 */
#include "gui/app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace bv::gui {
namespace {

// Draws on a 64 × 64 design grid scaled to `size`.
template <class Draw>
QPixmap Drawn(int size, Draw draw) {
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined. Clearing it first means the areas a picture leaves
    // unpainted, such as the rounded corners, come out transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The factor maps design units to pixels. At size 16 it is 0.25, so the 56-unit square becomes
    // 14 pixels and a 3-unit pen becomes 0.75 pixels.
    p.scale(size / 64.0, size / 64.0);
    draw(p);
    return pixmap;
}

void DrawProgramIcon(QPainter& p) {
    // The pen is cleared before each filled shape and the brush before each ring. Each shape is
    // therefore either only filled or only outlined; changing this order would give the square an
    // outline or fill the rings.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x3a, 0x5f));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x5f, 0x86, 0xb3), 2));
    p.drawEllipse(QPointF(32, 32), 20, 20);
    p.setPen(QPen(QColor(0xff, 0xd2, 0x3f), 5));
    p.drawEllipse(QPointF(32, 32), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd2, 0x3f));
    p.drawEllipse(QPointF(32, 32), 2.5, 2.5);
    // Round caps keep the two strokes of the white cross from ending square at small sizes.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(42, 17), QPointF(52, 17));
    p.drawLine(QPointF(47, 12), QPointF(47, 22));
}

// Shared ink and paper colours, so the toolbar pictures match one another.
const QColor kInk(0x2b, 0x2b, 0x2b);
const QColor kPaper(0xfb, 0xfb, 0xf5);

void DrawNew(QPainter& p) {
    QPainterPath page;
    page.moveTo(14, 6);
    page.lineTo(40, 6);
    page.lineTo(52, 18);
    page.lineTo(52, 58);
    page.lineTo(14, 58);
    page.closeSubpath();
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.setBrush(Qt::NoBrush);
    // The page path cuts its corner from (40,6) to (52,18); this polyline adds the two inner edges
    // of the folded corner.
    p.drawPolyline(QPolygonF({QPointF(40, 6), QPointF(40, 18), QPointF(52, 18)}));
}

void DrawOpen(QPainter& p) {
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xe8, 0xb8, 0x4a));
    p.drawPolygon(QPolygonF({QPointF(6, 14), QPointF(24, 14), QPointF(30, 20), QPointF(54, 20), QPointF(54, 52),
                             QPointF(6, 52)}));
    p.setBrush(QColor(0xf6, 0xd3, 0x7a));
    // The front flap reaches x 60, past the back's right edge at 54, so it looks tilted open.
    p.drawPolygon(QPolygonF({QPointF(6, 52), QPointF(16, 30), QPointF(60, 30), QPointF(54, 52)}));
}

void DrawSave(QPainter& p) {
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x3d, 0x6e, 0xb4));
    p.drawPolygon(QPolygonF({QPointF(8, 8), QPointF(48, 8), QPointF(56, 16), QPointF(56, 56), QPointF(8, 56)}));
    p.setBrush(kPaper);
    p.drawRect(QRectF(18, 8, 26, 16));
    p.drawRect(QRectF(16, 34, 32, 22));
    p.setBrush(kInk);
    // A dark bar inside the upper label box of the floppy-style save picture.
    p.drawRect(QRectF(34, 12, 5, 8));
}

void DrawPrint(QPainter& p) {
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    p.drawRect(QRectF(18, 6, 28, 20));
    p.setBrush(QColor(0x8a, 0x8f, 0x98));
    p.drawRoundedRect(QRectF(6, 24, 52, 24), 4, 4);
    p.setBrush(kPaper);
    p.drawRect(QRectF(18, 40, 28, 18));
    // A thinner pen draws the two text lines on the paper coming out of the printer.
    p.setPen(QPen(kInk, 2));
    p.drawLine(QPointF(23, 47), QPointF(41, 47));
    p.drawLine(QPointF(23, 52), QPointF(37, 52));
}

void DrawAbout(QPainter& p) {
    p.setPen(QPen(kInk, 3));
    p.setBrush(QColor(0x3d, 0x6e, 0xb4));
    p.drawEllipse(QPointF(32, 32), 26, 26);
    QFont font;
    font.setBold(true);
    // The pixel size is in design units and scales with the painter, so at size 16 the glyph is
    // 9.5 pixels tall.
    font.setPixelSize(38);
    p.setFont(font);
    p.setPen(Qt::white);
    // The rectangle is the circle's bounding box (centre 32, radius 26), so the question mark sits
    // centred in the circle.
    p.drawText(QRectF(6, 6, 52, 52), Qt::AlignCenter, QStringLiteral("?"));
}

// The focus ring with a flash beside it: what a test shows.
void DrawStartTest(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0xd2, 0x3f), 5));
    // The ring sits left of and below the centre, which leaves the upper right free for the flash
    // cross.
    p.drawEllipse(QPointF(30, 34), 12, 12);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(QPointF(49, 8), QPointF(49, 22));
    p.drawLine(QPointF(42, 15), QPointF(56, 15));
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    // Eight sizes, from 16 to 256 pixels.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Drawn(size, DrawProgramIcon));
    return icon;
}

QIcon ToolIcon(ToolPicture picture) {
    // Starting from DrawNew means draw is never null, even though the switch has no default.
    void (*draw)(QPainter&) = DrawNew;
    switch (picture) {
        case ToolPicture::New: draw = DrawNew; break;
        case ToolPicture::Open: draw = DrawOpen; break;
        case ToolPicture::Save: draw = DrawSave; break;
        case ToolPicture::Print: draw = DrawPrint; break;
        case ToolPicture::About: draw = DrawAbout; break;
        case ToolPicture::StartTest: draw = DrawStartTest; break;
    }
    QIcon icon;
    // Toolbar pictures are drawn in fewer and smaller sizes than the program icon: 16 to 48
    // pixels.
    for (int size : {16, 24, 32, 48}) icon.addPixmap(Drawn(size, draw));
    return icon;
}

}  // namespace bv::gui
