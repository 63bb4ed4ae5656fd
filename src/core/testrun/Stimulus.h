#pragma once
// What the person sees during a test, drawn on the stimulus window: the background, the flash
// crosses in pens blended toward the background by their brightness, the pens of the focus
// ring and of the ramp steps, and the pause text.
//
// The painter draws only; the caller holds the drawing lock (CFlash does) and decides when.
// Colour values are 0x00BBGGRR.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace bv {

class CParam;

// The full-screen stimulus window as the engine draws on it.
class StimulusSurface {
public:
    virtual ~StimulusSurface() = default;
    // GUI thread, at the start of a run: the canvas to draw on and its drawing area (the client
    // area, origin 0,0). The canvas stays valid until EndPaint.
    virtual Canvas& BeginPaint(Rect& area) = 0;
    virtual void EndPaint() = 0;
    // GUI thread: show what has been drawn, now (after a flash is drawn or erased, so that the
    // visible time matches the hold). Never called while the caller holds the drawing lock:
    // showing reads what was drawn, and that read takes the lock.
    virtual void PresentNow() = 0;
    // Focus thread: ask the GUI thread to show what has been drawn as soon as it is free. Must
    // be safe to call from any thread and must not wait for the GUI thread. Called after the
    // drawing lock is released, as PresentNow.
    virtual void RequestPresent() = 0;
};

// The parameters the engine takes from the document's parameter set at the start of a run.
struct StimulusParams {
    // Focus ring.
    int32_t ncrcol = 15;
    Colorref ucolfoc = 0x00FFFF, ucoldep = 0xFF7F00;
    double d2pifac = 1.0;
    float focsz = 0.1f, focdiv = 2.0f;
    int32_t mfsize = 36, icynflg = 1, irotflg = 1, idirshrk = 1;
    float fticksz = 0.0f;
    int32_t ifoclinewidth = 0, mtimcirc = 50;
    // Flash, with the colour set chosen by icolset.
    int32_t lfltime = 50;
    float crssdf = 0.01f, fbright = 1.0f;
    int32_t icrsperi = 0;
    float fcrpera = 3.0f;
    Colorref flashColour = 0xFFFFFF, backColour = 0x000000;
    int32_t lineWidth = 1;
    // Grid.
    double dvari = 0.2, dvarf = 0.6, dvaro = 0.2;
    int32_t isphere = 0;
    float fdisthead = 20.0f, fscreen = 20.0f, fpixpcm = 1.0f, fshrink = 1.0f;
    // Automatic mode.
    float crsmax = 0.1f, crsmin = 0.002f, fcrsinc = 1.5f, fcrsure = 1.9f;
    int32_t icrsmax = 12, icrsmin = 5;
    double dlymax = 1.0, dlymin = 0.1;
    float fsecure = 1.9f;
    // Dynamic flash mode.
    float fdycrsmax = 0.2f, fdycrsmin = 0.002f, fdynbrmin = 0.2f;
    int32_t lfldytime = 1200, idynupd = 50;
    int32_t irepeatm = 1;

    // LoadParameters. An icolset outside 0 … 3 takes colour set 1; ncrcol is kept to 1 … 50
    // pens and a line width below 1 counts as 1, so that no pen table is empty or divides by 0.
    static StimulusParams From(const CParam& param);
};

constexpr int32_t kMaxFocusPens = 50;
constexpr int32_t kMaxRampPens = 200;

// Brightness of a flash of `size` when `fullBrightSize` is full brightness: the quotient
// limited to 0.1 … 1 (0.1 at or below 0.1). Full brightness when the quotient is no number.
float FlashBrightness(float size, float fullBrightSize);

// Half arm of a cross of `size` (relative to the height h): trunc(h·size·0.5 + 0.5).
int32_t HalfArm(int32_t height, float size);

// The ncrcol focus pens, from the focus colour (pen 0) to the depth colour (pen n − 1), dimmed
// by the brightness; width ifoclinewidth when positive, else lineWidth / 2 + 1.
std::vector<Pen> FocusPens(const StimulusParams& p, float brightness);

// Flash colour blended with the background by the brightness, width lineWidth.
Pen FlashPen(const StimulusParams& p, float brightness);

// One pen per ramp step j: level j·brightStep + fdynbrmin between background and flash colour.
std::vector<Pen> RampPens(const StimulusParams& p, int32_t steps, float brightStep);

// The periphery enhancement factor g for a flash at (dx, dy) from the centre (1 when icrsperi
// is 0 or rmax is not positive), and what it applies to.
float PeripheryFactor(int32_t icrsperi, float fcrpera, int32_t dx, int32_t dy, float rmax);
bool PeripheryEnlargesSize(int32_t icrsperi);
bool PeripheryLengthensDuration(int32_t icrsperi);

// Draws on the stimulus window's canvas. Every drawing selects its own pen, so the focus thread
// and the GUI thread can take turns on one canvas (under the drawing lock).
class StimulusPainter {
public:
    // Begins painting, fills the background, selects the hollow brush and makes the background
    // and red pens. Nothing when set up already.
    void SetUp(StimulusSurface& surface, const StimulusParams& params);
    // Deletes the pens and ends the painting. Nothing when not set up.
    void Release();
    bool ready() const { return canvas_ != nullptr; }

    Canvas* canvas() const { return canvas_; }
    StimulusSurface* surface() const { return surface_; }
    const Rect& area() const { return area_; }
    int32_t height() const { return area_.Height(); }
    int32_t cx() const { return cx_; }
    int32_t cy() const { return cy_; }
    int32_t lineEnd() const { return lineEnd_; }
    const Pen& backgroundPen() const { return backgroundPen_; }

    // The cross of half arm `half` at (x, y): vertical, then horizontal, each one `lineEnd`
    // longer at its end.
    void DrawCross(int32_t x, int32_t y, int32_t half, const Pen& pen);
    void EraseCross(int32_t x, int32_t y, int32_t half) { DrawCross(x, y, half, backgroundPen_); }

    // The pause text box: (cx/2, cy/3) to (3·cx/2, 2·cy/3).
    Rect PauseBox() const;
    // The lines of the pause text, one below the other in equal parts of the box, each centred
    // in its part, in the bold 32-pixel font, or smaller where a line would not fit the box's
    // width. Nothing is drawn outside the box, so removing the text never leaves a trace.
    void DrawPauseText(const std::vector<std::string>& lines);
    // Fills the pause box with the background colour.
    void ClearPauseText();

private:
    StimulusSurface* surface_ = nullptr;
    Canvas* canvas_ = nullptr;
    Rect area_{};
    int32_t cx_ = 0, cy_ = 0;
    int32_t lineEnd_ = 1;
    Colorref backColour_ = 0;
    Pen backgroundPen_{};
    Pen redPen_{};
};

}  // namespace bv
