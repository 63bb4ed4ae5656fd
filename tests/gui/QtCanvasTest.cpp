// The Canvas on a QPainter: the pixels it really sets for fills, outlines, text clipping, the
// printing mapping and pictures.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "qtcanvas/PageRender.h"
#include "qtcanvas/QtCanvas.h"
#include "view/StartPicture.h"

namespace bv {
namespace {

// RGB32 filled with white, so any pixel that is not white was drawn by the canvas.
QImage White(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Converts a pixel to the same Colorref that Rgb builds, so expectations compare directly with the
// colours handed to the canvas.
Colorref At(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return Rgb(qRed(c), qGreen(c), qBlue(c));
}

// Bounding box of the pixels that are not white; (-1…) when there are none.
QRect Inked(const QImage& image) {
    // Left and top start past the far edges and right and bottom at -1, so the first inked pixel
    // sets all four; r still -1 means nothing was drawn.
    int l = image.width(), t = image.height(), r = -1, b = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
    // The two-point QRect constructor takes inclusive corners, so right() and bottom() are the
    // last inked pixels.
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

TEST(QtCanvasShapes, FillsAndOutlinesCoverRightAndBottomExclusive) {
    QImage image = White(40, 40);
    {
        QPainter painter(&image);
        QtCanvas cv(painter);
        // Rect{2,3,12,8} fills x 2…11 and y 3…7; the checks below show that x = 12 and y = 8 stay
        // white.
        cv.FillRect(Rect{2, 3, 12, 8}, Rgb(10, 20, 30));
        cv.SelectPen(Pen{Rgb(255, 0, 0), 1, PenStyle::Solid});
        cv.SelectBrush(Brush::Solid(Rgb(0, 0, 255)));
        // The outline takes the selected pen and the inside takes the selected brush.
        cv.Rectangle(Rect{20, 20, 30, 30});
    }
    EXPECT_EQ(At(image, 2, 3), Rgb(10, 20, 30));
    EXPECT_EQ(At(image, 11, 7), Rgb(10, 20, 30));
    EXPECT_EQ(At(image, 12, 7), Rgb(255, 255, 255));
    EXPECT_EQ(At(image, 11, 8), Rgb(255, 255, 255));
    // Outline on the outermost pixels of 20 … 29, interior in the brush's colour.
    EXPECT_EQ(At(image, 20, 25), Rgb(255, 0, 0));
    EXPECT_EQ(At(image, 29, 25), Rgb(255, 0, 0));
    EXPECT_EQ(At(image, 25, 29), Rgb(255, 0, 0));
    EXPECT_EQ(At(image, 25, 25), Rgb(0, 0, 255));
    EXPECT_EQ(At(image, 30, 25), Rgb(255, 255, 255));
}

TEST(QtCanvasText, ClippedToItsRectangleUnlessAskedNotTo) {
    for (bool noClip : {false, true}) {
        QImage image = White(300, 60);
        {
            QPainter painter(&image);
            QtCanvas cv(painter);
            cv.SelectFont(Font{30, true, true});
            cv.SetTransparentText(true);
            unsigned flags = textflag::kLeft | textflag::kTop | textflag::kSingleLine;
            if (noClip) flags |= textflag::kNoClip;
            // Ten letters at size 30 are far wider than the 50 pixels from 10 to 60, so clipped
            // ink ends by x = 59 and unclipped ink runs past 100.
            cv.DrawText(Rect{10, 10, 60, 40}, "WWWWWWWWWW", flags);
        }
        const QRect ink = Inked(image);
        ASSERT_FALSE(ink.isNull());
        if (noClip)
            EXPECT_GT(ink.right(), 100);
        else
            EXPECT_LE(ink.right(), 59);
        EXPECT_GE(ink.left(), 10);
    }
}

TEST(QtCanvasText, FontCellHeightAndExtent) {
    QImage image = White(10, 10);
    QPainter painter(&image);
    QtCanvas cv(painter);
    cv.SelectFont(Font{40, false, true});
    const QFont q = cv.ToQFont(Font{40, false, true});
    // Metrics measured on the image, so they use the same device resolution as the canvas drawing
    // into it.
    const QFontMetricsF metrics(q, &image);
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 40.0, 2.0);
    EXPECT_TRUE(QFontInfo(q).fixedPitch());
    const Size one = cv.TextExtent("M");
    const Size ten = cv.TextExtent("MMMMMMMMMM");
    // The extent height is exactly the requested 40, while the font cell above only has to be
    // within 2 pixels.
    EXPECT_EQ(one.cy, 40);
    EXPECT_GT(one.cx, 10);
    // Ten letters measure about ten times one letter, within 10 pixels.
    EXPECT_NEAR(ten.cx, 10 * one.cx, 10);
}

TEST(QtCanvasMapping, IsotropicMappingScalesAndShifts) {
    QImage image = White(200, 200);
    {
        QPainter painter(&image);
        QtCanvas cv(painter);
        Mapping m;
        m.isotropic = true;
        m.windowExt = Size{200, 100};
        m.viewportExt = Size{100, 100};  // scale 0.5 on both axes
        m.viewportOrg = Point{50, 20};
        cv.SetMapping(m);
        cv.FillRect(Rect{0, 0, 100, 100}, Rgb(0, 128, 0));
    }
    // 100 window units at scale 0.5 give 50 pixels, shifted by the origin: x 50…99 and y 20…69,
    // inclusive.
    EXPECT_EQ(Inked(image), QRect(QPoint(50, 20), QPoint(99, 69)));
}

TEST(QtCanvasPicture, InstructionPictureDrawnAndFitted) {
    const Image picture = RenderInstructionPicture();
    ASSERT_EQ(picture.width, kInstructionPictureWidth);
    ASSERT_EQ(picture.height, kInstructionPictureHeight);
    size_t ink = 0;
    // The bool adds 1 for every pixel that is not white.
    for (uint32_t p : picture.pixels) ink += p != Rgb(255, 255, 255);
    EXPECT_GT(ink, picture.pixels.size() / 50);  // text and sketch, not an empty page

    // Reduced into a small window: the fitted rectangle holds the picture, the rest stays white.
    QImage window = White(479 + 40, 329);
    {
        QPainter painter(&window);
        QtCanvas cv(painter);
        // The window is 40 pixels wider than 479, so a horizontally centred fit leaves 20 white
        // pixels on each side, and the bounds below check exactly that.
        DrawStartPicture(cv, Rect{0, 0, window.width(), window.height()}, &picture);
    }
    const QRect inked = Inked(window);
    EXPECT_GE(inked.left(), 20);
    EXPECT_LE(inked.right(), 20 + 479 - 1);
}

}  // namespace
}  // namespace bv
