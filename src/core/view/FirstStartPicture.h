#pragma once
// What a new document shows at a first start (no settings file yet) in place of the instruction
// picture: three steps for a person alone with the program — calibrate the screen, sit and cover
// one eye, start the test — each with the command that does it, drawn as a button that the view
// answers to. Same size as the instruction picture, fitted into the window the same way.

#include "platform/Canvas.h"

namespace bv {

enum class FirstStartStep { kNone, kCalibrate, kCoverEye, kStartTest };

// Draws the page on a kInstructionPictureWidth × kInstructionPictureHeight canvas.
void DrawFirstStartPicture(Canvas& canvas);

// The button of a step, in the picture's own units (empty for kNone).
Rect FirstStartButton(FirstStartStep step);

// The step whose button is under `point` of a view whose drawing area is `drawing`, with the
// picture fitted into it as DrawStartPicture fits it.
FirstStartStep FirstStartStepAt(const Rect& drawing, Point point);

}  // namespace bv
