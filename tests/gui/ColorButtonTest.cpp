// The colour buttons of the settings pages: the caption stands out from whatever colour the
// button holds (it was black, and invisible on the black and blue backgrounds of the colour sets).

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include "gui/settings/ColorButton.h"
#include "params/Param.h"
#include "qtcanvas/PageFonts.h"
#include "view/Contrast.h"

namespace bv {
namespace {

Colorref ToColorref(QRgb p) { return Rgb(qRed(p), qGreen(p), qBlue(p)); }

TEST(ColorButton, CaptionContrastsWithTheColourItHolds) {
    const CParam defaults;
    const uint32_t colours[] = {defaults.ucolbackg1, defaults.ucolbackg2, defaults.ucolbackg3, defaults.ucolbackg4,
                                defaults.ucolflash1, defaults.ucolflash2, defaults.ucolflash3,
                                Rgb(128, 128, 128), Rgb(126, 0, 138)};
    for (const uint32_t colour : colours) {
        gui::CColorButton button(QStringLiteral("Background"), nullptr);
        // The program's own font, so the test draws the same words on every machine.
        button.setFont(QFont(PageFontFamily(false), 14));
        button.resize(180, 40);
        button.SetColour(colour);
        const QImage image = button.grab().toImage();
        // The strongest contrast inside the face is the caption's (the face is one colour).
        double best = 1;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                best = std::max(best, ContrastRatio(ToColorref(image.pixel(x, y)), colour));
        EXPECT_GE(best, kMinTextContrast) << std::hex << colour;
    }
}

}  // namespace
}  // namespace bv
