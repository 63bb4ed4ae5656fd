/*
 * Computes WCAG relative luminance and contrast ratio from a colour's 8-bit channels, and picks
 * black or white text by comparing the two ratios.
 */
#include "view/Contrast.h"

#include <algorithm>
#include <cmath>

namespace bv {

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    // Undoes the sRGB transfer curve: linear up to 0.04045, a 2.4 power above.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Colorref colour) {
    return 0.2126 * Linear(RedOf(colour)) + 0.7152 * Linear(GreenOf(colour)) + 0.0722 * Linear(BlueOf(colour));
}

double ContrastRatio(Colorref a, Colorref b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Colorref LegibleTextOn(Colorref background) {
    constexpr Colorref kBlackText = Rgb(0, 0, 0);
    constexpr Colorref kWhiteText = Rgb(255, 255, 255);
    // A tie picks black.
    return ContrastRatio(background, kBlackText) >= ContrastRatio(background, kWhiteText) ? kBlackText : kWhiteText;
}

}  // namespace bv
