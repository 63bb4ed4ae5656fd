/*
 * Keeps a fixed table of About texts indexed by the language setting and hands out a reference to
 * one entry. No string is copied or built on each call: the table lives at namespace scope, so any
 * returned reference stays valid for as long as the program runs. An index outside the table falls
 * back to the first entry instead of reading past the array.
 */
#include "gui/app/AboutText.h"

#include <array>

namespace bv::gui {
namespace {

// Two entries. Index 0 holds the full text, with paragraphs split by blank lines ("\n\n") that the
// plain-text box shows as they are. Index 1 is an empty string, so a caller asking for it gets a
// valid but empty text.
const std::array<std::string, 2> kAboutTexts = {
    "Blinkvale is a check of your visual field that you can do at home, on your own monitor. "
    "It is meant for anyone who wants to notice a change in their sight early: after laser light "
    "has struck the retina, with glaucoma or the suspicion of it, and after looking into the sun "
    "during a partial solar eclipse. You keep one eye on the ring in the middle of the screen and "
    "answer every cross that flashes up somewhere around it. Every flash you see and every one you "
    "miss goes into two maps of your visual field: how sensitive each region is, and how quickly "
    "you answer there. Keep your measurements: maps taken over months and years, compared side by "
    "side, show a slow change that a single test cannot.\n\n"
    "Blinkvale does not replace an examination by an eye doctor. It cannot make a diagnosis, and a "
    "map that looks normal does not prove that your eyes are healthy. Test one eye at a time, at the "
    "distance you have set up, in a dimmed room, sit comfortably and keep your head still, and "
    "take a break whenever you feel tired. Your "
    "results are only as good as the calibration of screen size and head distance.\n\n"
    "WARNING: Stop the test at once if you feel cold or numbness around the eye, pain in the eye "
    "or a headache. If you notice any sign that your sight is getting worse - in everyday life or "
    "in your maps - see an eye doctor without delay and take your printed maps with you. Do not "
    "wait for the next test to confirm it.\n\n"
    "Blinkvale is free of charge and carries no advertising. It is kept alive by the donations of "
    "the people who use it: every contribution pays for testing on new screens, for answering "
    "questions and for the next version. If the program is useful to you, please consider "
    "supporting its further development. The official download site below tells you how to donate "
    "and where to find new versions. Thank you for your support, and take good care of your eyes!",
    "",
};

}  // namespace

const std::string& AboutText(int32_t ilangge) {
    // The int32_t cast of size() keeps the comparison signed. Worked cases: −1 fails the first
    // test and 2 fails the second, so both fall to entry 0, while 1 passes and returns the empty
    // entry.
    if (ilangge >= 0 && ilangge < static_cast<int32_t>(kAboutTexts.size()))
        return kAboutTexts[static_cast<size_t>(ilangge)];
    // Fallback for any index that fails the range check.
    return kAboutTexts[0];
}

}  // namespace bv::gui
