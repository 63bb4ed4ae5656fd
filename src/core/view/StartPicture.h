#pragma once
// What a document without a measurement shows: the instruction picture, fitted into the window
// with its proportions kept — stretched when there is more room than pixels, otherwise reduced
// by nearest-neighbour sampling.

#include <cstdint>

#include "platform/Canvas.h"

namespace bv {

inline constexpr int32_t kInstructionPictureWidth = 958;
inline constexpr int32_t kInstructionPictureHeight = 658;

// Draws the instruction picture on a 958 × 658 canvas (logical units): five numbered
// instructions and a small sketch of the test screen.
void DrawInstructionPicture(Canvas& canvas);

// What the start pages share: their ink colours, the white page with its frame and centred
// title (font `titleHeight`), and a step's number in its 50 × 50 ring at `left`, `top`.
inline constexpr Colorref kStartPageInk = Rgb(20, 20, 60);
inline constexpr Colorref kStartPageAccent = Rgb(64, 64, 255);
void DrawStartPageFrame(Canvas& canvas, const char* title, int32_t titleHeight);
void DrawStepNumber(Canvas& canvas, int32_t left, int32_t top, int number);

// The rectangle the picture takes in `drawing`: as large as fits, centred along the other axis.
Rect FitStartPicture(const Rect& drawing, int32_t pictureWidth, int32_t pictureHeight);

// Nearest-neighbour reduction to exactly targetWidth × targetHeight (16.16 fixed point). An
// empty image for a target without area or a source whose pixel count does not match.
Image ShrinkPixels(const Image& source, int32_t targetWidth, int32_t targetHeight);

// Nothing is drawn without a picture, or for one whose pixels do not fill its size.
void DrawStartPicture(Canvas& canvas, const Rect& drawing, const Image* picture);

}  // namespace bv
