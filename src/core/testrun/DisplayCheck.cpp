/*
 * Fills the stimulus part of a run's display record from its parameters and from the colours the
 * stimulus draws with. It also builds the question shown before a test when the desktop reports
 * automatic brightness or night light as on.
 */
#include "testrun/DisplayCheck.h"

#include "params/Param.h"
#include "testrun/Stimulus.h"

namespace bv {

StimulusConditions StimulusOf(const CParam& p, float flashSize, const ScreenRect& screen) {
    StimulusConditions s;
    // The colours as the stimulus draws them (StimulusParams picks the set); any value other
    // than 1 … 3 draws with set 1.
    s.colourSet = p.icolset >= 1 && p.icolset <= 3 ? p.icolset : 0;
    const StimulusParams drawn = StimulusParams::From(p);
    // Only the low three bytes of each drawn colour are kept, whatever the top byte holds.
    s.flashRgb = drawn.flashColour & 0xFFFFFFu;
    s.backgroundRgb = drawn.backColour & 0xFFFFFFu;
    s.dynamicMode = p.idynmode != 0 ? 1 : 0;
    s.automaticMode = p.iautomode != 0 ? 1 : 0;
    s.flashSize = flashSize;
    s.crssdf = p.crssdf;
    s.crsmax = p.crsmax;
    s.fdycrsmax = p.fdycrsmax;
    s.fscreen = p.fscreen;
    s.fdisthead = p.fdisthead;
    // Width and height come from the record's screen rectangle, not from the drawing area.
    s.screenWidth = screen.right - screen.left;
    s.screenHeight = screen.bottom - screen.top;
    return s;
}

std::string DisplayWarning(const DisplayConditions& d) {
    const bool night = d.nightLight == Toggle::On;
    const bool automatic = d.autoBrightness == Toggle::On;
    // With neither toggle On, the result is empty; any other state counts as off here.
    if (!night && !automatic) return {};
    std::string text;
    // Automatic brightness comes first and night light second, each as a paragraph ending in a
    // blank line, and the question always comes last.
    if (automatic) {
        text += "Automatic screen brightness is on (" + d.autoBrightnessFrom +
                "). The desktop may dim or brighten the screen during the test, so the flashes do not keep "
                "the brightness the test assumes and the result can look worse or better than the eye is. "
                "Switch it off in the desktop's settings (GNOME: Settings \u203A Power \u203A Automatic Screen "
                "Brightness).\n\n";
    }
    if (night) {
        text += "Night light is on (" + d.nightLightFrom +
                "). It makes the screen warmer and dimmer, so the flashes are weaker than at other times and "
                "tests taken with and without it cannot be compared. Switch it off for the test (GNOME: "
                "Settings \u203A Displays \u203A Night Light; KDE: System Settings \u203A Night Light).\n\n";
    }
    text += "Start the test anyway?";
    return text;
}

}  // namespace bv
