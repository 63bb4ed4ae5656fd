#pragma once
// A model of a person taking the test, for runs in virtual time. It answers from what a real
// eye would see: a hill of vision over degrees of visual angle, the blind spot of the tested
// eye, optional scotomas, a psychometric function of stimulus strength, reaction times that
// grow with eccentricity and as the stimulus nears threshold (Piéron's law), false presses,
// lapses, unsteady fixation, a gaze that follows the flashes, eccentric fixation and pauses.
//
// Angles are degrees from the fixation point, x to the right and y upward, laid out like a
// perimetry chart: direction as on the screen, distance from the centre = eccentricity.
//
// The model draws from its own generator (mt19937_64 and hand-made distributions, so that a seed
// gives the same answers with every standard library); the run's generator is never touched.

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "analysis/RawData.h"
#include "analysis/VisualAngle.h"
#include "testrun/Observer.h"
#include "util/Status.h"

namespace bv {

enum class Eye { kRight, kLeft };

// A region of lost sensitivity: a disc in degrees. depth 1 = nothing seen inside; a lower depth
// multiplies the sensitivity by (1 − depth), i.e. raises the threshold by 1 / (1 − depth).
struct Scotoma {
    double x = 0, y = 0;
    double radius = 0;
    double depth = 1;
};

// Defaults describe a healthy, attentive adult.
struct ObserverSettings {
    Eye eye = Eye::kRight;
    std::vector<Scotoma> scotomas;

    // Hill of vision. Strength is brightness × bar length of the cross in degrees; the threshold
    // is the strength seen with probability 1 − 1/e in a flash of `exposureReference` seconds.
    double thresholdCentre = 0.05;  // at fixation
    double hillSlope = 0.025;       // log10 rise of the threshold per degree, out to hillKnee
    double hillKnee = 30;           // degrees
    double hillSlopeOuter = 0.05;   // log10 per degree beyond the knee

    // Blind spot: an ellipse on the temporal side of the tested eye, absolute.
    double blindSpotX = 15.5;  // degrees temporal (right eye: +x, left eye: −x), the population mean
    double blindSpotY = -1.5;
    double blindSpotWidth = 5.5;
    double blindSpotHeight = 7.5;

    // Psychometric function: P = 1 − exp(−(R^slope) · (t / exposureReference)^exposureGain),
    // R = strength / threshold, t = exposure in seconds.
    double psychometricSlope = 3.5;
    double exposureReference = 0.05;
    double exposureGain = 0.3;  // small: longer exposure helps a little
    double rampTick = 0.05;     // assumed exposure of a ramp's first step, before its pace is known

    // Reaction time: log-normal with mean
    //   reactionCentre + reactionSlope · eccentricity + pieronGain · R^(−pieronExponent),
    // R the strength over threshold of what was seen (Piéron's law: slower near threshold; a
    // flash far above threshold keeps nearly the first two terms alone).
    double reactionCentre = 0.37;    // seconds
    double reactionSlope = 0.0018;   // seconds per degree
    double reactionSpread = 0.04;    // standard deviation, seconds
    double pieronGain = 0.1;         // seconds added at threshold (R = 1)
    double pieronExponent = 0.5;

    double falsePositivesPerMinute = 0.5;  // presses without a flash (Poisson)
    double lapseRate = 0.02;               // probability to miss a flash that was seen
    double fixationSd = 0.5;               // gaze jitter per flash, degrees, each axis
    // After each answered flash the gaze moves this fraction of the way toward it, at the
    // moment of the press, and returns linearly to fixation over gazeReturn seconds.
    double gazeFollow = 0;
    double gazeReturn = 1.0;
    // Eccentric fixation: where the eye points while it means to look at the fixation ring.
    double gazeOffsetX = 0, gazeOffsetY = 0;  // degrees
    double pausesPerMinute = 0;
    double pauseDuration = 10;  // mean, seconds; each pause lasts 0.5 … 1.5 times it
};

// Why `settings` cannot drive a model (first problem found), or Ok.
Status CheckObserverSettings(const ObserverSettings& settings);

// Whether `option` is one of the observer's command-line options, all of which take a value:
//   --eye left|right          --scotoma X,Y,R[,DEPTH] (degrees; repeatable; depth 0..1, default 1)
//   --rt MS                   mean reaction time at fixation, milliseconds
//   --false-positives N       presses per minute without a flash
//   --lapses P                probability to miss a seen flash
//   --fixation-sd DEG         gaze jitter per flash
//   --gaze-follow F           fraction of the way the gaze moves toward each answered flash
//   --gaze-offset X,Y         eccentric fixation, degrees
//   --dim DB                  a general loss: the whole field DB decibels less sensitive
//   --pauses N[,SEC]          pauses per minute and their mean length
bool IsObserverOption(std::string_view option);

// Applies one option with its value. On bad input the settings stay unchanged and the Status
// says what is wrong.
Status ApplyObserverOption(ObserverSettings& settings, std::string_view option,
                           std::string_view value);

struct PixelPoint {
    double x = 0, y = 0;  // screen pixels, rows growing downward
};

class SimulatedObserver final : public Observer {
public:
    // `screen` is the run's screen rectangle (fixation at its centre), `fscreen` its diagonal and
    // `fdisthead` the eye's distance from it, both in the same unit. Throws std::invalid_argument
    // for settings that CheckObserverSettings refuses, an empty screen or a distance or diagonal
    // that is not a positive number.
    SimulatedObserver(ObserverSettings settings, const ScreenRect& screen, double fscreen,
                      double fdisthead, uint64_t seed);

    std::optional<double> OnFlash(const ShownFlash& flash, double durationSec) override;
    std::optional<double> OnRampStep(const ShownFlash& flashAtThisStep, int step) override;
    std::vector<double> SpontaneousPresses(double from, double to) override;
    std::optional<double> PauseAt(double now) override;

    Degrees ToDegrees(PixelPoint p) const;
    // Inverse of ToDegrees, for eccentricities below 90°.
    PixelPoint ToPixels(Degrees a) const;

    // Reciprocal of the local threshold; 0 where nothing is seen.
    double Sensitivity(Degrees retinal) const;

    // Probability that `flash`, shown for durationSec, is seen with the gaze exactly on the
    // fixation point (before lapses).
    double SeenProbability(const ShownFlash& flash, double durationSec) const;

    const ObserverSettings& settings() const { return settings_; }

private:
    // Strength over threshold of the drawn cross, with the gaze displaced by `gaze` degrees.
    double RelativeStrength(const ShownFlash& flash, Degrees gaze) const;
    double Detection(double relativeStrength, double exposureSec) const;
    Degrees Retinal(int32_t x, int32_t y, Degrees gaze) const;
    double ReactionTime(double eccentricity, double relativeStrength);
    // Where the eye points at time t: offset, the rest of the last follow movement, and a new
    // jitter draw.
    Degrees DrawGaze(double t);
    Degrees FollowAt(double t) const;
    // The gaze moves toward the flash at (x, y) at time t.
    void Follow(int32_t x, int32_t y, double t);
    // The press for a seen flash at `onset`, and the gaze movement it brings.
    double Answer(int32_t x, int32_t y, Degrees gaze, double relativeStrength, double onset);

    double Uniform();  // [0, 1)
    double Normal();

    ObserverSettings settings_;
    double cx_ = 0, cy_ = 0;  // fixation point, pixels
    double height_ = 0;       // pixels; flash sizes are relative to it
    double ppu_ = 0;          // pixels per unit of fscreen
    double distance_ = 0;     // eye to screen, in that unit
    std::mt19937_64 gen_;

    struct Ramp {
        bool active = false;
        bool finished = false;  // answered or lapsed: the rest of this ramp gets no answer
        int32_t x = 0, y = 0;
        Degrees gaze;
        double lastOnset = 0;
        double stepExposure = 0;
    } ramp_;

    double pauseCheckedUntil_ = 0;
    Degrees follow_;        // follow displacement at followAt_
    double followAt_ = 0;
};

}  // namespace bv
