/*
 * Turns run parameters into drawing settings and pens, and paints crosses and pause text on a
 * surface. StimulusParams::From copies the run's fields, picks one of four colour sets by icolset
 * and keeps colours to 24 bits. The pen helpers then blend focus with depth colours, or flash with
 * background colours, by a brightness. StimulusPainter must be SetUp before it draws: SetUp opens
 * the surface, fills the background and records the centre that PauseBox uses. Release ends
 * painting, and every drawing call does nothing while the painter is not ready.
 */
#include "testrun/Stimulus.h"

#include <algorithm>
#include <cmath>

#include "params/Param.h"

namespace bv {
namespace {

constexpr Colorref kRed = Rgb(255, 0, 0);
constexpr Colorref kPauseTextColour = 0x00FFFF;
constexpr int32_t kPauseFontHeight = 32;
// Below this a line is clipped at the box rather than made unreadable.
constexpr int32_t kMinPauseFontHeight = 12;

// trunc(v + 0.5) of a channel value, kept to a byte.
int Channel(double v) {
    // Rounds half up, e.g. 127.5 gives trunc(128.0) = 128 and 300 gives 255; NaN and negative
    // values fail r > 0 and give 0.
    const double r = std::trunc(v + 0.5);
    if (!(r > 0)) return 0;
    return r >= 255 ? 255 : static_cast<int>(r);
}

}  // namespace

StimulusParams StimulusParams::From(const CParam& param) {
    StimulusParams p;
    // Clamped so a zero or negative pen count from the settings still yields at least one pen.
    p.ncrcol = std::clamp(param.ncrcol, 1, kMaxFocusPens);
    p.ucolfoc = param.ucolfoc;
    p.ucoldep = param.ucoldep;
    p.d2pifac = param.d2pifac;
    p.focsz = param.focsz;
    p.focdiv = param.focdiv;
    p.mfsize = param.mfsize;
    p.icynflg = param.icynflg;
    p.irotflg = param.irotflg;
    p.idirshrk = param.idirshrk;
    p.fticksz = param.fticksz;
    p.ifoclinewidth = param.ifoclinewidth;
    p.mtimcirc = param.mtimcirc;

    p.lfltime = param.lfltime;
    p.crssdf = param.crssdf;
    p.fbright = param.fbright;
    p.icrsperi = param.icrsperi;
    p.fcrpera = param.fcrpera;
    // icolset 1, 2 and 3 select colour sets 2, 3 and 4.
    switch (param.icolset) {
        case 1:
            p.flashColour = param.ucolflash2;
            p.backColour = param.ucolbackg2;
            p.lineWidth = param.iflashwidth2;
            break;
        case 2:
            p.flashColour = param.ucolflash3;
            p.backColour = param.ucolbackg3;
            p.lineWidth = param.iflashwidth3;
            break;
        case 3:
            p.flashColour = param.ucolflash4;
            p.backColour = param.ucolbackg4;
            p.lineWidth = param.iflashwidth4;
            break;
        default:  // 0, and any value the settings file let through
            p.flashColour = param.ucolflash1;
            p.backColour = param.ucolbackg1;
            p.lineWidth = param.iflashwidth1;
            break;
    }
    // Clears the high byte so only the three colour channels remain.
    p.flashColour &= 0xFFFFFF;
    p.backColour &= 0xFFFFFF;
    // Keeps the width at least 1; SetUp also checks it against 1 to choose lineEnd_.
    p.lineWidth = std::max(p.lineWidth, 1);

    p.dvari = param.dvari;
    p.dvarf = param.dvarf;
    p.dvaro = param.dvaro;
    p.isphere = param.isphere;
    p.fdisthead = param.fdisthead;
    p.fscreen = param.fscreen;
    p.fpixpcm = param.fpixpcm;
    p.fshrink = param.fshrink;

    p.crsmax = param.crsmax;
    p.crsmin = param.crsmin;
    p.fcrsinc = param.fcrsinc;
    p.fcrsure = param.fcrsure;
    p.icrsmax = param.icrsmax;
    p.icrsmin = param.icrsmin;
    p.dlymax = param.dlymax;
    p.dlymin = param.dlymin;
    p.fsecure = param.fsecure;

    p.fdycrsmax = param.fdycrsmax;
    p.fdycrsmin = param.fdycrsmin;
    p.fdynbrmin = param.fdynbrmin;
    p.lfldytime = param.lfldytime;
    p.idynupd = param.idynupd;
    p.irepeatm = param.irepeatm;
    return p;
}

float FlashBrightness(float size, float fullBrightSize) {
    const float b = size / fullBrightSize;
    // 0/0 or inf/inf gives NaN and full brightness. Otherwise the ratio is capped at 1 and floored
    // at 0.1, e.g. size 2 over 8 gives 0.25, while 0.5 over 8 gives 0.0625 and so 0.1.
    if (std::isnan(b)) return 1.0f;
    const float m = std::min(b, 1.0f);
    return m <= 0.1f ? 0.1f : m;
}

int32_t HalfArm(int32_t height, float size) {
    // h·x in single precision, the rest in double, as the cross was always sized.
    const double v = static_cast<double>(static_cast<float>(height) * size) * 0.5 + 0.5;
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(height)) return height;
    return static_cast<int32_t>(v);
}

std::vector<Pen> FocusPens(const StimulusParams& p, float brightness) {
    const float scaled = 255.0f * brightness;
    // Brightness scaled to a byte, rounded and clamped to 0..255.
    const uint32_t t = static_cast<uint32_t>(std::clamp(static_cast<double>(scaled) + 0.5, 0.0, 255.0));
    const int32_t n = std::clamp(p.ncrcol, 1, kMaxFocusPens);
    // Without its own focus width the pen takes half the flash width plus one, e.g. 3 gives 2.
    const int32_t width = p.ifoclinewidth > 0 ? p.ifoclinewidth : p.lineWidth / 2 + 1;
    std::vector<Pen> pens;
    pens.reserve(static_cast<size_t>(n));
    // A single pen has no depth colour to run to: the focus colour.
    const uint32_t span = n > 1 ? static_cast<uint32_t>(n - 1) : 1u;
    for (int32_t i = 0; i < n; ++i) {
        // Pen i weighs the focus colour by n−1−i and the depth colour by i over n−1, then scales
        // by t/255. With n = 3, focus red 255, depth red 0 and t = 255, red runs 255, 127, 0.
        const uint32_t u = n > 1 ? static_cast<uint32_t>(n - 1 - i) : 1u;
        const uint32_t d = static_cast<uint32_t>(i);
        auto channel = [&](int focus, int depth) {
            const uint32_t mixed = (u * static_cast<uint32_t>(focus) + d * static_cast<uint32_t>(depth)) * t / span;
            return static_cast<int>(mixed / 255u);
        };
        const Colorref c = Rgb(channel(RedOf(p.ucolfoc), RedOf(p.ucoldep)),
                               channel(GreenOf(p.ucolfoc), GreenOf(p.ucoldep)),
                               channel(BlueOf(p.ucolfoc), BlueOf(p.ucoldep)));
        pens.push_back(Pen{c, width, PenStyle::Solid});
    }
    return pens;
}

Pen FlashPen(const StimulusParams& p, float brightness) {
    auto channel = [&](int flash, int back) {
        // Linear blend from background to flash, e.g. flash 255, back 0 and brightness 0.25 give
        // 63.75, which rounds to 64.
        const float v = static_cast<float>(back) * (1.0f - brightness) + static_cast<float>(flash) * brightness;
        return Channel(static_cast<double>(v));
    };
    const Colorref c = Rgb(channel(RedOf(p.flashColour), RedOf(p.backColour)),
                           channel(GreenOf(p.flashColour), GreenOf(p.backColour)),
                           channel(BlueOf(p.flashColour), BlueOf(p.backColour)));
    return Pen{c, p.lineWidth, PenStyle::Solid};
}

std::vector<Pen> RampPens(const StimulusParams& p, int32_t steps, float brightStep) {
    std::vector<Pen> pens;
    // A negative step count gives no pens, and a count above kMaxRampPens is cut to it.
    const int32_t n = std::clamp(steps, 0, kMaxRampPens);
    pens.reserve(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        // Step j sits j·brightStep above fdynbrmin. h is not clamped here, but Channel keeps each
        // channel within 0..255.
        const float h = static_cast<float>(j) * brightStep + p.fdynbrmin;
        auto channel = [&](int flash, int back) {
            const float v = h * static_cast<float>(flash) + (1.0f - h) * static_cast<float>(back);
            return Channel(static_cast<double>(v));
        };
        const Colorref c = Rgb(channel(RedOf(p.flashColour), RedOf(p.backColour)),
                               channel(GreenOf(p.flashColour), GreenOf(p.backColour)),
                               channel(BlueOf(p.flashColour), BlueOf(p.backColour)));
        pens.push_back(Pen{c, p.lineWidth, PenStyle::Solid});
    }
    return pens;
}

bool PeripheryEnlargesSize(int32_t icrsperi) {
    // Codes 1, 2, 5 and 6 enlarge the cross; codes 5 and 6 also lengthen the flash.
    return icrsperi == 1 || icrsperi == 2 || icrsperi == 5 || icrsperi == 6;
}

bool PeripheryLengthensDuration(int32_t icrsperi) {
    return icrsperi == 3 || icrsperi == 4 || icrsperi == 5 || icrsperi == 6;
}

float PeripheryFactor(int32_t icrsperi, float fcrpera, int32_t dx, int32_t dy, float rmax) {
    // A code of 0 or below, or an rmax that is not positive (NaN included), leaves the factor at
    // 1.
    if (icrsperi <= 0 || !(rmax > 0.0f)) return 1.0f;
    const double r2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    const double gain = static_cast<double>(fcrpera - 1.0f);
    double g;
    // Odd codes grow linearly with distance and even codes grow with its square, both reaching
    // fcrpera at rmax. With fcrpera 2, rmax 400 and dx 200, odd gives 1.5 and even 1.25.
    if (icrsperi % 2 == 1) {
        g = 1.0 + gain * std::sqrt(r2) / static_cast<double>(rmax);
    } else {
        g = 1.0 + gain * r2 / (static_cast<double>(rmax) * static_cast<double>(rmax));
    }
    return static_cast<float>(g);
}

void StimulusPainter::SetUp(StimulusSurface& surface, const StimulusParams& params) {
    // A second SetUp while ready keeps the open surface and ignores the new params.
    if (ready()) return;
    // With a one-pixel pen each line is drawn one pixel past the arm's end.
    lineEnd_ = params.lineWidth == 1 ? 1 : 0;
    surface_ = &surface;
    Rect area;
    canvas_ = &surface.BeginPaint(area);
    area_ = area;
    backColour_ = params.backColour;
    canvas_->FillRect(area_, backColour_);
    canvas_->SelectBrush(Brush::Hollow());
    backgroundPen_ = Pen{params.backColour, params.lineWidth, PenStyle::Solid};
    redPen_ = Pen{kRed, params.lineWidth, PenStyle::Solid};
    canvas_->SelectPen(redPen_);
    // Integer centre of the painted area, used by DrawCross callers and by PauseBox.
    cx_ = (area_.left + area_.right) / 2;
    cy_ = (area_.top + area_.bottom) / 2;
}

void StimulusPainter::Release() {
    if (!ready()) return;
    // The pointers are cleared before EndPaint, so ready() is already false when the surface ends
    // painting.
    StimulusSurface* surface = surface_;
    canvas_ = nullptr;
    surface_ = nullptr;
    area_ = Rect{};
    surface->EndPaint();
}

void StimulusPainter::DrawCross(int32_t x, int32_t y, int32_t half, const Pen& pen) {
    if (!ready()) return;
    canvas_->SelectPen(pen);
    // Vertical arm first, then horizontal, each running half pixels to either side of (x, y).
    canvas_->MoveTo(Point{x, y - half});
    canvas_->LineTo(Point{x, y + half + lineEnd_});
    canvas_->MoveTo(Point{x - half, y});
    canvas_->LineTo(Point{x + half + lineEnd_, y});
}

Rect StimulusPainter::PauseBox() const {
    // Example: area 0..800 × 0..600 gives cx 400 and cy 300, so the box is left 200, top 100,
    // right 600, bottom 200.
    return Rect{cx_ / 2, cy_ / 3, 3 * cx_ / 2, 2 * cy_ / 3};
}

void StimulusPainter::DrawPauseText(const std::vector<std::string>& lines) {
    if (!ready() || lines.empty()) return;
    const Rect box = PauseBox();
    const Font previous = canvas_->SelectFont(Font{kPauseFontHeight, true, true});
    const Colorref previousColour = canvas_->SetTextColor(kPauseTextColour);
    const bool previousMode = canvas_->SetTransparentText(true);
    const int32_t n = static_cast<int32_t>(lines.size());
    for (int32_t i = 0; i < n; ++i) {
        // Each line gets an equal band of the box, e.g. two lines in a box 100 high get bands of
        // 50.
        const Rect part{box.left, box.top + box.Height() * i / n, box.right, box.top + box.Height() * (i + 1) / n};
        int32_t height = std::min(kPauseFontHeight, std::max(1, part.Height()));
        canvas_->SelectFont(Font{height, true, true});
        // Shrinks in steps of 2 while the line is wider than the box, stopping at the minimum
        // height.
        while (height > kMinPauseFontHeight && canvas_->TextExtent(lines[static_cast<size_t>(i)]).cx > box.Width()) {
            height -= 2;
            canvas_->SelectFont(Font{height, true, true});
        }
        canvas_->DrawText(part, lines[static_cast<size_t>(i)],
                          textflag::kHCenter | textflag::kVCenter | textflag::kSingleLine);
    }
    // Text mode, colour and font are restored in reverse order of setting.
    canvas_->SetTransparentText(previousMode);
    canvas_->SetTextColor(previousColour);
    canvas_->SelectFont(previous);
}

void StimulusPainter::ClearPauseText() {
    if (!ready()) return;
    // The background colour: a black box would stay on a coloured background for the rest of
    // the run and change the contrast of every flash inside it.
    canvas_->FillRect(PauseBox(), backColour_);
}

}  // namespace bv
