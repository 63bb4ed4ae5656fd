#pragma once
// The catch trials of a run, beside the grid: the blind spot located before the first grid
// flash, then checks at it (a press is a fixation loss), blank presentations (a press is a false
// positive) and much stronger flashes where a flash was seen (a miss is a false negative), each
// at random gaps and never two in a row. Every press is accounted for: one that no presentation
// explains is kept as a stray press.
//
// The grid's own flashes, their sequence, their records and the run's generator are untouched:
// catch trials draw from a generator of their own and never write the raw record's 103 fields,
// so the grid part of a run is what it would be without them, only later in time.
//
// The run controller asks at every main tick (Decide), shows what it is given, tells what was
// shown (Presented) and hands every press over first (TakePress). All on the GUI thread.

#include <cstdint>
#include <optional>

#include "analysis/CatchRecord.h"
#include "analysis/RawData.h"
#include "analysis/VisualAngle.h"
#include "testrun/BlindSpotLocator.h"
#include "util/MsvcRandom.h"

namespace bv {

class CParam;

struct CatchConfig {
    bool on = false;
    float blindSpotRate = 0.11f;     // of the grid presentations
    float blankRate = 0.05f;
    float falseNegativeRate = 0.04f;
    int32_t minBlindSpotChecks = 12;
};

CatchConfig CatchConfigOf(const CParam& param);

struct CatchPresentation {
    CatchKind kind = CatchKind::Blank;
    int32_t x = 0, y = 0;
    float size = 0, brightness = 0;  // size 0: nothing is drawn
    float durationMs = 0;
    int32_t gridIndex = -1;
};

enum class CatchPause { None, WatchRing, NotFound };

// The pause text's line for a reason (empty for None).
const char* CatchPauseText(CatchPause reason);

struct CatchRunGeometry {
    ScreenRect screen;         // the record's rcscreen
    float fscreen = 0, fdisthead = 0;
    int32_t width = 0, height = 0;  // drawing area
    float flashSize = 0;       // the test's flash size
    float maxSize = 0;         // the largest size a flash of the test may have
    int32_t lfltime = 50;
    double dreactime = 0.14;
};

class CatchTrials {
public:
    // A press later than this after a catch presentation is not its answer.
    static constexpr double kAnswerWindow = 1.2;
    // Checks of which this many of the last five seen ask for the reminder.
    static constexpr int kReminderSeen = 2;
    static constexpr int kReminderWindow = 5;
    // Strength of a false-negative flash over the one seen at its position.
    static constexpr float kFalseNegativeGain = 4.0f;
    // Blanks and stronger flashes a run aims at, whatever their rate (a rate is judged from 5).
    static constexpr int32_t kMinTrialsPerKind = 6;
    // A check waits for an answered grid flash this many mean gaps at most, then comes at a
    // regular tick (a person who answers nothing is checked too).
    static constexpr int32_t kCheckWaitGaps = 2;
    // The wait from the press to the check, ms.
    static constexpr uint32_t kCheckDelayMinMs = 250, kCheckDelayMaxMs = 450;

    // Sets up the run's catch trials into `record` (which it keeps filling until Stop). Nothing
    // happens unless config.on and the calibration gives a scale.
    void Begin(const CatchConfig& config, const CatchRunGeometry& geometry, int32_t gridEntries, uint32_t seed,
               CatchRecord& record);
    void Stop();
    bool active() const { return record_ != nullptr; }

    // What to present at this main tick instead of the next grid entry, if anything.
    std::optional<CatchPresentation> Decide(const CRawdata& raw);
    // The presentation Decide gave has been shown (drawn, or timed when blank) at `onset`.
    void Presented(const CatchPresentation& p, double onset);
    // A grid flash was presented at this tick.
    void GridPresented();
    // A press at `t`: true when it belongs to a catch presentation (answer or second press),
    // which it then is recorded with. `gridOnset` is the onset of the grid flash that would
    // otherwise take it (the latest shown at least dreactime before), −infinity without one.
    bool TakePress(double t, double gridOnset);
    // A press the grid did not take either.
    void StrayPress(double t);
    // A grid flash was just answered. When a blind-spot check is due, it comes now, a moment
    // after the press (the time in ms to wait), before the next grid flash: an eye that goes to
    // the flashes it sees is then off the ring, and sees the check. None: no check now.
    std::optional<uint32_t> CheckAfterAnswer();
    // Whether the run must pause now, and why. Checked at a main tick without a catch flash.
    CatchPause TakePause(double now);
    // The person resumed after a pause (of any kind).
    void Resumed();
    void AddExtraSeconds(double s);

    MsvcRandom& random() { return random_; }
    // The pause after a catch presentation, ms: the separation `iseptime` to 1.25 times it. A
    // static flash needs no more, and the grid's own wait (1 to 2 times) would make the catch
    // trials cost a third more time for nothing.
    uint32_t Separation(uint32_t iseptime);

private:
    enum class Mode { Off, Locating, Waiting, Running };
    enum Kind { kCheck, kBlank, kFalseNegative, kKinds };

    void StartLocating();
    void LocatingFinished();
    int32_t DrawGap(float rate);
    std::optional<CatchPresentation> FalseNegative(const CRawdata& raw);
    CatchPresentation At(CatchKind kind, Degrees where);
    CatchEvent& Add(const CatchEvent& e);

    CatchRecord* record_ = nullptr;
    CatchRunGeometry geometry_;
    VisualAngle angle_{ScreenRect{}, 0, 0};
    MsvcRandom random_;
    BlindSpotLocator locator_;
    Mode mode_ = Mode::Off;
    float rates_[kKinds] = {0, 0, 0};
    int32_t since_[kKinds] = {0, 0, 0};
    int32_t gap_[kKinds] = {0, 0, 0};
    bool lastWasCatch_ = false;
    bool checkNext_ = false;  // the next tick shows the check that an answer brought forward
    float catchSize_ = 0;
    std::optional<size_t> pendingLocate_;  // event of the locating flash awaiting its outcome
    int32_t attempts_ = 0;                 // locating attempts of this session
    bool checksOn_ = false;
    bool relocateOnResume_ = false;
    bool retryOnResume_ = false;
    CatchPause pauseRequest_ = CatchPause::None;
    size_t reminderFrom_ = 0;              // checks from this event on count for the reminder
    int32_t remindersSinceLocated_ = 0;
    std::vector<int32_t> usedForFalseNegative_;
};

}  // namespace bv
