#pragma once
// Page fixtures with the catch trials of a run, as the run leaves them in its record: none (an
// older file), a reliable run, a low one whose blind spot also says the head distance was off,
// and that one in static mode.

#include "PageFixture.h"
#include "analysis/CatchRecord.h"
#include "analysis/VisualAngle.h"

namespace bv::testing {

struct CatchCounts {
    int losses, checks, falsePositives, blanks, falseNegatives, falseNegativeTrials, stray;
};

// The blind spot located `eccentricity` degrees right of fixation, 1.5° below.
inline CatchRecord CatchesOf(const PageFixture& fx, const CatchCounts& c, double eccentricity) {
    CatchRecord r;
    r.present = true;
    r.blindSpotRate = 0.11f;
    r.blankRate = 0.05f;
    r.falseNegativeRate = 0.04f;
    r.minBlindSpotChecks = 12;
    const VisualAngle angle(fx.raw.rcscreen, fx.saved.fscreen, fx.saved.fdisthead);
    double x = 0, y = 0;
    angle.ToPixels(Degrees{eccentricity, -1.5}, x, y);
    r.blindSpot = LocatedBlindSpot{BlindSpotStatus::Found, 1, x, y, 4, 4, 1};
    auto add = [&](CatchKind kind, int n, int answered) {
        for (int i = 0; i < n; ++i) {
            CatchEvent e;
            e.kind = kind;
            e.onset = 10.0 + static_cast<double>(r.events.size());
            e.answered = i < answered ? 1 : 0;
            r.events.push_back(e);
        }
    };
    add(CatchKind::BlindSpot, c.checks, c.losses);
    add(CatchKind::Blank, c.blanks, c.falsePositives);
    add(CatchKind::FalseNegative, c.falseNegativeTrials, c.falseNegativeTrials - c.falseNegatives);
    add(CatchKind::StrayPress, c.stray, 0);
    return r;
}

enum class Record { WithoutCatchTrials, Reliable, LowWithDistanceNote, LowStatic };

inline const char* Name(Record r) {
    switch (r) {
        case Record::WithoutCatchTrials: return "without catch trials";
        case Record::Reliable: return "reliable";
        case Record::LowWithDistanceNote: return "low, with the distance note";
        case Record::LowStatic: return "low, static mode";
    }
    return "";
}

inline PageFixture FixtureOf(Record record) {
    PageFixture fx;
    switch (record) {
        case Record::WithoutCatchTrials: break;
        // The blind spot where it belongs: no distance line.
        case Record::Reliable: fx.raw.catches = CatchesOf(fx, {2, 14, 1, 12, 0, 8, 0}, 15.5); break;
        case Record::LowWithDistanceNote:
        case Record::LowStatic:
            // Every limit passed, so that the verdict is as long as it gets; the blind spot at 11°
            // adds the head-distance line.
            fx.raw.catches = CatchesOf(fx, {5, 14, 6, 12, 4, 8, 12}, 11.0);
            break;
    }
    if (record == Record::LowStatic) fx.param.idynmode = fx.saved.idynmode = fx.run.idynmode = 0;
    return fx;
}

}  // namespace bv::testing
