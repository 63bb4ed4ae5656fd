#pragma once
// Text that stays readable on whatever colour lies under it: the contrast ratio of two colours by
// their relative luminance (sRGB, as WCAG 2 defines both), and black or white, whichever stands
// out more from a given background. The better of the two always reaches at least 4.58:1.

#include "platform/Canvas.h"

namespace bv {

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(Colorref colour);

// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 (the same) to 21 (black on white).
double ContrastRatio(Colorref a, Colorref b);

// The least contrast we accept for text (WCAG AA for normal text).
inline constexpr double kMinTextContrast = 4.5;

// Black or white, whichever contrasts more with `background`.
Colorref LegibleTextOn(Colorref background);

}  // namespace bv
