/*
 * Stands in for a person taking the test. It validates observer settings and parses them from
 * command-line options. It maps screen pixels to visual-field degrees around the fixation centre,
 * weighs a drawn cross against a hill-of-vision sensitivity with a blind spot and scotomas, and
 * turns that strength and the exposure into a detection probability. OnFlash and OnRampStep use a
 * gaze with fixation jitter and a pull towards the last answered flash, decide seen or not, and
 * return a press time from a log-normal reaction time. Every random value comes from gen_, seeded
 * in the constructor, so the same seed and the same call order repeat a run.
 */
#include "testrun/SimulatedObserver.h"

#include "util/MessageText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace bv {
namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
// Pieces each bar of a cross is cut into: enough to follow a blind-spot or scotoma edge across
// the bar, cheap enough for every ramp step.
constexpr int kSegmentsPerBar = 16;

bool Finite(double v) { return std::isfinite(v); }

Status Bad(std::string text) { return Status::Fail(std::move(text), "Error"); }

// The whole text must be consumed and the value must be finite, so "", "1.5x", "inf" and "nan" all
// fail.
bool ParseReal(std::string_view text, double& out) {
    if (text.empty()) return false;
    // from_chars does not take a leading '+', people do.
    if (text.front() == '+') text.remove_prefix(1);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && Finite(out);
}

// There is always at least one part: an empty text gives one empty part, and "1,,2" gives an empty
// middle part, which ParseReal later rejects.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// Shortest form, always with a decimal point whatever the locale.
std::string Number(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// One number of an option in [lo, hi], or an error naming the option.
Status RealIn(std::string_view option, std::string_view text, double lo, double hi, double& out) {
    // `out` is written only on success, so a bad value leaves the caller's setting unchanged.
    double v = 0;
    if (!ParseReal(text, v) || v < lo || v > hi) {
        return Bad("Invalid value \"" + CutForMessage(text) + "\" for " + std::string(option) +
                   ": a number from " + Number(lo) + " to " + Number(hi) + " expected.");
    }
    out = v;
    return Status::Ok();
}

}  // namespace

// Only signs, finiteness and a few upper bounds are checked here; each group returns its own
// message at its first failure. The lambdas test isfinite first, so NaN and infinities fail every
// check.
Status CheckObserverSettings(const ObserverSettings& s) {
    auto nonNegative = [](double v) { return Finite(v) && v >= 0; };
    auto positive = [](double v) { return Finite(v) && v > 0; };
    if (!positive(s.thresholdCentre)) return Bad("The threshold at fixation must be positive.");
    if (!nonNegative(s.hillSlope) || !nonNegative(s.hillKnee) || !nonNegative(s.hillSlopeOuter)) {
        return Bad("The hill of vision needs non-negative slopes and knee.");
    }
    if (!Finite(s.blindSpotX) || !Finite(s.blindSpotY) || !nonNegative(s.blindSpotWidth) ||
        !nonNegative(s.blindSpotHeight)) {
        return Bad("The blind spot needs a finite place and a non-negative size.");
    }
    if (!positive(s.psychometricSlope) || !positive(s.exposureReference) ||
        !nonNegative(s.exposureGain) || !positive(s.rampTick)) {
        return Bad("The psychometric function needs a positive slope and reference exposure.");
    }
    if (!positive(s.reactionCentre) || !nonNegative(s.reactionSlope) ||
        !nonNegative(s.reactionSpread) || !nonNegative(s.pieronGain) ||
        !nonNegative(s.pieronExponent)) {
        return Bad("Reaction times need a positive mean and a non-negative slope and spread.");
    }
    if (!nonNegative(s.falsePositivesPerMinute)) return Bad("The false-press rate must not be negative.");
    if (!nonNegative(s.lapseRate) || s.lapseRate > 1) return Bad("The lapse rate must lie in 0 … 1.");
    if (!nonNegative(s.fixationSd)) return Bad("The fixation jitter must not be negative.");
    if (!nonNegative(s.gazeFollow) || s.gazeFollow > 1 || !positive(s.gazeReturn) ||
        !Finite(s.gazeOffsetX) || !Finite(s.gazeOffsetY)) {
        return Bad("The gaze needs a follow fraction in 0 … 1, a positive return time and a finite offset.");
    }
    if (!nonNegative(s.pausesPerMinute) || !positive(s.pauseDuration)) {
        return Bad("Pauses need a non-negative rate and a positive length.");
    }
    for (const Scotoma& sc : s.scotomas) {
        if (!Finite(sc.x) || !Finite(sc.y) || !positive(sc.radius) || !nonNegative(sc.depth) ||
            sc.depth > 1) {
            return Bad("A scotoma needs a finite centre, a positive radius and a depth in 0 … 1.");
        }
    }
    return Status::Ok();
}

bool IsObserverOption(std::string_view option) {
    return option == "--eye" || option == "--scotoma" || option == "--rt" ||
           option == "--false-positives" || option == "--lapses" || option == "--fixation-sd" ||
           option == "--gaze-follow" || option == "--gaze-offset" || option == "--pauses" || option == "--dim";
}

// Each known option returns as soon as it is handled; a name that matches no branch reaches the
// final error. Options given in human units are converted here: --rt 250 (milliseconds) becomes
// 0.25 seconds.
Status ApplyObserverOption(ObserverSettings& settings, std::string_view option,
                           std::string_view value) {
    if (option == "--eye") {
        if (value == "right") {
            settings.eye = Eye::kRight;
        } else if (value == "left") {
            settings.eye = Eye::kLeft;
        } else {
            return Bad("Invalid value \"" + CutForMessage(value) + "\" for --eye: left or right expected.");
        }
        return Status::Ok();
    }
    if (option == "--scotoma") {
        const std::vector<std::string_view> parts = SplitCommas(value);
        Scotoma sc;
        // With three parts, depth keeps the value sc starts with; at most four parts pass the size
        // test, so the index stays inside `fields`.
        double* fields[] = {&sc.x, &sc.y, &sc.radius, &sc.depth};
        bool ok = parts.size() == 3 || parts.size() == 4;
        for (size_t i = 0; ok && i < parts.size(); ++i) ok = ParseReal(parts[i], *fields[i]);
        // The bounds here are tighter than those CheckObserverSettings enforces, which only asks
        // for a finite centre.
        ok = ok && std::abs(sc.x) <= 90 && std::abs(sc.y) <= 90 && sc.radius > 0 &&
             sc.radius <= 90 && sc.depth >= 0 && sc.depth <= 1;
        if (!ok) {
            return Bad("Invalid value \"" + CutForMessage(value) +
                       "\" for --scotoma: X,Y,R[,DEPTH] expected, centre within ±90°, radius "
                       "above 0 up to 90°, depth 0 … 1.");
        }
        settings.scotomas.push_back(sc);
        return Status::Ok();
    }
    double v = 0;
    if (option == "--rt") {
        Status st = RealIn(option, value, 100, 3000, v);
        if (st) settings.reactionCentre = v / 1000;
        return st;
    }
    if (option == "--false-positives") {
        Status st = RealIn(option, value, 0, 60, v);
        if (st) settings.falsePositivesPerMinute = v;
        return st;
    }
    if (option == "--lapses") {
        Status st = RealIn(option, value, 0, 1, v);
        if (st) settings.lapseRate = v;
        return st;
    }
    if (option == "--fixation-sd") {
        Status st = RealIn(option, value, 0, 10, v);
        if (st) settings.fixationSd = v;
        return st;
    }
    if (option == "--dim") {
        // A general loss: the threshold of the whole hill of vision raised by DB decibels.
        Status st = RealIn(option, value, 0, 30, v);
        // Decibels scale the threshold multiplicatively: 10 dB multiplies it by 10 and 3 dB by
        // about 2. Repeated --dim options compound.
        if (st) settings.thresholdCentre *= std::pow(10.0, v / 10);
        return st;
    }
    if (option == "--gaze-follow") {
        Status st = RealIn(option, value, 0, 1, v);
        if (st) settings.gazeFollow = v;
        return st;
    }
    if (option == "--gaze-offset") {
        const std::vector<std::string_view> parts = SplitCommas(value);
        double x = 0, y = 0;
        if (parts.size() != 2 || !ParseReal(parts[0], x) || !ParseReal(parts[1], y) ||
            std::abs(x) > 20 || std::abs(y) > 20) {
            return Bad("Invalid value \"" + CutForMessage(value) +
                       "\" for --gaze-offset: X,Y in degrees expected, each within ±20°.");
        }
        settings.gazeOffsetX = x;
        settings.gazeOffsetY = y;
        return Status::Ok();
    }
    if (option == "--pauses") {
        const std::vector<std::string_view> parts = SplitCommas(value);
        if (parts.size() > 2) {
            return Bad("Invalid value \"" + CutForMessage(value) + "\" for --pauses: N[,SEC] expected.");
        }
        // parts[0] always exists, because SplitCommas returns at least one part. The length
        // defaults to the current pause duration, and neither setting changes unless both values
        // parse.
        double rate = 0, length = settings.pauseDuration;
        Status st = RealIn(option, parts[0], 0, 10, rate);
        if (st && parts.size() == 2) st = RealIn(option, parts[1], 1, 600, length);
        if (!st) return st;
        settings.pausesPerMinute = rate;
        settings.pauseDuration = length;
        return st;
    }
    return Bad("Unknown observer option \"" + std::string(option) + "\".");
}

// The constructor throws on bad settings or geometry, so a constructed observer always has a
// positive width, height, pixel scale and head distance.
SimulatedObserver::SimulatedObserver(ObserverSettings settings, const ScreenRect& screen,
                                     double fscreen, double fdisthead, uint64_t seed)
    : settings_(std::move(settings)), gen_(seed) {
    if (const Status st = CheckObserverSettings(settings_); !st) throw std::invalid_argument(st.message);
    const double w = static_cast<double>(screen.right) - screen.left;
    const double h = static_cast<double>(screen.bottom) - screen.top;
    if (!(w > 0) || !(h > 0)) throw std::invalid_argument("The screen rectangle is empty.");
    if (!Finite(fscreen) || !(fscreen > 0) || !Finite(fdisthead) || !(fdisthead > 0)) {
        throw std::invalid_argument("Screen size and head distance must be positive numbers.");
    }
    // The fixation ring sits where the stimulus window draws it: integer centre.
    cx_ = static_cast<double>((static_cast<int64_t>(screen.left) + screen.right) / 2);
    cy_ = static_cast<double>((static_cast<int64_t>(screen.top) + screen.bottom) / 2);
    height_ = h;
    // Pixels per unit of fscreen taken along the diagonal: 1920 × 1080 has a diagonal of about
    // 2203 px, so fscreen 24 gives about 91.8. fdisthead must be in the same unit.
    ppu_ = std::sqrt(w * w + h * h) / fscreen;
    distance_ = fdisthead;
}

// X grows to the right and Y upwards (the screen's y is flipped). The eccentricity is the angle
// from the eye, atan(r / distance); 10 units off at distance 57.3 gives about 9.9°, spread over X
// and Y along the direction of the offset.
Degrees SimulatedObserver::ToDegrees(PixelPoint p) const {
    const double X = (p.x - cx_) / ppu_;
    const double Y = (cy_ - p.y) / ppu_;
    const double r = std::hypot(X, Y);
    // At the exact centre the direction is undefined, so zero degrees is returned instead of
    // dividing by r.
    if (r == 0) return {};
    const double ecc = std::atan2(r, distance_) * kDegPerRad;
    return {ecc * X / r, ecc * Y / r};
}

PixelPoint SimulatedObserver::ToPixels(Degrees a) const {
    const double ecc = std::hypot(a.x, a.y);
    if (ecc == 0) return {cx_, cy_};
    // This inverts ToDegrees: the eccentricity goes back to a radial distance with tan and is
    // spread along the same direction, with y flipped again.
    const double r = distance_ * std::tan(ecc / kDegPerRad);
    return {cx_ + r * a.x / ecc * ppu_, cy_ - r * a.y / ecc * ppu_};
}

double SimulatedObserver::Sensitivity(Degrees p) const {
    const ObserverSettings& s = settings_;
    // The blind spot is an ellipse whose x is mirrored for the left eye; any point inside it or on
    // its edge has no sensitivity.
    const double bx = s.eye == Eye::kRight ? s.blindSpotX : -s.blindSpotX;
    if (s.blindSpotWidth > 0 && s.blindSpotHeight > 0) {
        const double u = (p.x - bx) / (s.blindSpotWidth / 2);
        const double v = (p.y - s.blindSpotY) / (s.blindSpotHeight / 2);
        if (u * u + v * v <= 1) return 0;
    }
    const double ecc = std::hypot(p.x, p.y);
    // The log threshold rises by hillSlope per degree up to hillKnee and by hillSlopeOuter beyond
    // it. With a centre of 1, slope 0.02, knee 20 and outer slope 0.05, 30° gives 0.4 + 0.5 = 0.9,
    // so a sensitivity of 10^−0.9 ≈ 0.126.
    const double logThreshold = std::log10(s.thresholdCentre) +
                                s.hillSlope * std::min(ecc, s.hillKnee) +
                                s.hillSlopeOuter * std::max(0.0, ecc - s.hillKnee);
    double sensitivity = std::pow(10.0, -logThreshold);
    for (const Scotoma& sc : s.scotomas) {
        // Overlapping scotomas multiply, so two of depth 0.5 leave a quarter.
        if (std::hypot(p.x - sc.x, p.y - sc.y) <= sc.radius) sensitivity *= 1 - sc.depth;
    }
    return sensitivity;
}

Degrees SimulatedObserver::Retinal(int32_t x, int32_t y, Degrees gaze) const {
    const Degrees a = ToDegrees({static_cast<double>(x), static_cast<double>(y)});
    return {a.x - gaze.x, a.y - gaze.y};
}

double SimulatedObserver::RelativeStrength(const ShownFlash& f, Degrees gaze) const {
    const double brightness = std::clamp(static_cast<double>(f.brightness), 0.0, 1.0);
    // Zero, negative or NaN brightness or size count as unseen.
    if (!(brightness > 0) || !(f.size >= 0)) return 0;
    // The cross as the stimulus window draws it: half arm trunc(h · size / 2 + 0.5), each bar
    // 2 · half + 1 pixels. A size beyond a few screens is no different to the eye.
    const double half = std::trunc(std::min(height_ * f.size * 0.5, 8 * height_) + 0.5);
    const double reach = half + 0.5;
    // Linear summation along the bars of length × local sensitivity: parts that fall into a
    // blind area add nothing, so a cross larger than a scotoma is seen by its ends.
    double sum = 0;
    for (int bar = 0; bar < 2; ++bar) {
        // Bar 0 is the vertical bar through the flash and bar 1 the horizontal one.
        auto at = [&](double t) {
            return bar == 0 ? PixelPoint{f.x + 0.0, f.y + t} : PixelPoint{f.x + t, f.y + 0.0};
        };
        auto ray = [&](PixelPoint p) {
            // The ray runs from the eye to the screen point in screen units, with the screen at
            // depth distance_.
            return std::array<double, 3>{(p.x - cx_) / ppu_, (cy_ - p.y) / ppu_, distance_};
        };
        for (int i = 0; i < kSegmentsPerBar; ++i) {
            const double t0 = -reach + 2 * reach * i / kSegmentsPerBar;
            const double t1 = -reach + 2 * reach * (i + 1) / kSegmentsPerBar;
            const auto a = ray(at(t0));
            const auto b = ray(at(t1));
            // The angle between the two rays, as atan2 of the cross-product length over the dot
            // product, stays accurate for the small angles of short segments. Sensitivity is
            // sampled at each segment's midpoint.
            const double cross = std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                            a[0] * b[1] - a[1] * b[0]);
            const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            const double length = std::atan2(cross, dot) * kDegPerRad;
            const Degrees mid = ToDegrees(at((t0 + t1) / 2));
            sum += length * Sensitivity({mid.x - gaze.x, mid.y - gaze.y});
        }
    }
    // Strength counts the length of one bar.
    return brightness * sum / 2;
}

double SimulatedObserver::Detection(double relativeStrength, double exposureSec) const {
    if (!(relativeStrength > 0) || !(exposureSec > 0)) return 0;
    const ObserverSettings& s = settings_;
    // With strength 1 and an exposure equal to exposureReference, the hazard is 1, so p = 1 − e^−1
    // ≈ 0.63. A longer exposure raises the hazard by the power exposureGain.
    const double hazard = std::pow(relativeStrength, s.psychometricSlope) *
                          std::pow(exposureSec / s.exposureReference, s.exposureGain);
    return 1 - std::exp(-hazard);
}

double SimulatedObserver::SeenProbability(const ShownFlash& flash, double durationSec) const {
    return Detection(RelativeStrength(flash, {}), std::abs(durationSec));
}

double SimulatedObserver::Uniform() {
    // The top 53 bits times 2^−53 give a value in [0, 1) on an even grid of doubles.
    return static_cast<double>(gen_() >> 11) * 0x1.0p-53;
}

double SimulatedObserver::Normal() {
    // Box–Muller, one value per pair of draws: a fixed number of draws per call.
    const double u1 = 1 - Uniform();  // (0, 1]
    const double u2 = Uniform();
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

Degrees SimulatedObserver::FollowAt(double t) const {
    // The pull fades linearly to nothing over gazeReturn seconds after followAt_; with gazeReturn
    // 2, 0.5 s later 75 % remains, and times before followAt_ keep it whole.
    const double left = 1 - std::max(0.0, t - followAt_) / settings_.gazeReturn;
    if (!(left > 0)) return {};
    return {follow_.x * left, follow_.y * left};
}

void SimulatedObserver::Follow(int32_t x, int32_t y, double t) {
    // With a follow fraction of zero the gaze never drifts, and nothing is updated.
    if (!(settings_.gazeFollow > 0)) return;
    const Degrees now = FollowAt(t);
    const Degrees target = ToDegrees({static_cast<double>(x), static_cast<double>(y)});
    // The eye starts from where it points (offset included) and covers F of the way.
    const double f = settings_.gazeFollow;
    // The offset is removed from the target because DrawGaze adds gazeOffset back.
    follow_ = {now.x + f * (target.x - settings_.gazeOffsetX - now.x),
               now.y + f * (target.y - settings_.gazeOffsetY - now.y)};
    followAt_ = t;
}

Degrees SimulatedObserver::DrawGaze(double t) {
    const double sd = settings_.fixationSd;
    // Both normals are drawn even when the jitter is zero, so every gaze costs the same four
    // uniform draws.
    const double gx = Normal();
    const double gy = Normal();
    const Degrees f = FollowAt(t);
    return {settings_.gazeOffsetX + f.x + sd * gx, settings_.gazeOffsetY + f.y + sd * gy};
}

double SimulatedObserver::ReactionTime(double eccentricity, double relativeStrength) {
    const ObserverSettings& s = settings_;
    // The Piéron term lengthens reactions to weak stimuli and is left out when the strength is
    // zero.
    const double pieron = relativeStrength > 0 ? s.pieronGain * std::pow(relativeStrength, -s.pieronExponent) : 0;
    const double mean = s.reactionCentre + s.reactionSlope * eccentricity + pieron;
    // Log-normal with this mean and standard deviation: skewed to the slow side, never negative.
    const double cv = s.reactionSpread / mean;
    // σ² = ln(1 + cv²) and μ = ln(mean) − σ²/2 make the log-normal's mean equal `mean`. A mean of
    // 0.4 s with spread 0.1 gives cv 0.25 and σ² ≈ 0.061; a spread of zero gives exactly the mean.
    const double sigma2 = std::log1p(cv * cv);
    const double mu = std::log(mean) - sigma2 / 2;
    return std::exp(mu + std::sqrt(sigma2) * Normal());
}

double SimulatedObserver::Answer(int32_t x, int32_t y, Degrees gaze, double relativeStrength, double onset) {
    const Degrees r = Retinal(x, y, gaze);
    const double press = onset + ReactionTime(std::hypot(r.x, r.y), relativeStrength);
    // The eye is drawn towards the answered flash from the moment of the press, which shifts later
    // gazes.
    Follow(x, y, press);
    return press;
}

// The gaze is drawn at the onset of each flash. The lapse draw is made only when the flash was
// seen, so a lapse turns a seen flash into no press.
std::optional<double> SimulatedObserver::OnFlash(const ShownFlash& flash, double durationSec) {
    const Degrees gaze = DrawGaze(flash.onset);
    const double strength = RelativeStrength(flash, gaze);
    // Prompt flashes travel with a negated duration in the record; the exposure is the same.
    const double p = Detection(strength, std::abs(durationSec));
    if (Uniform() >= p) return std::nullopt;
    if (Uniform() < settings_.lapseRate) return std::nullopt;
    return Answer(flash.x, flash.y, gaze, strength, flash.onset);
}

std::optional<double> SimulatedObserver::OnRampStep(const ShownFlash& flash, int step) {
    // A ramp counts as new at step 0, when none is active, or when the position changes. Its gaze
    // stays fixed for all of its steps, and the first step's exposure is rampTick.
    if (step == 0 || !ramp_.active || flash.x != ramp_.x || flash.y != ramp_.y) {
        ramp_ = Ramp{};
        ramp_.active = true;
        ramp_.x = flash.x;
        ramp_.y = flash.y;
        // One fixation for the whole ramp: it lasts about a second.
        ramp_.gaze = DrawGaze(flash.onset);
        ramp_.stepExposure = settings_.rampTick;
    } else if (flash.onset > ramp_.lastOnset) {
        // Ramp ticks are regular: this step will stay about as long as the last one did.
        ramp_.stepExposure = flash.onset - ramp_.lastOnset;
    }
    ramp_.lastOnset = flash.onset;
    // After the first detection, later steps of the same ramp return nothing and make no draws,
    // even if that detection lapsed.
    if (ramp_.finished) return std::nullopt;
    const double strength = RelativeStrength(flash, ramp_.gaze);
    const double p = Detection(strength, ramp_.stepExposure);
    if (Uniform() >= p) return std::nullopt;
    ramp_.finished = true;
    if (Uniform() < settings_.lapseRate) return std::nullopt;
    return Answer(flash.x, flash.y, ramp_.gaze, strength, flash.onset);
}

std::vector<double> SimulatedObserver::SpontaneousPresses(double from, double to) {
    std::vector<double> presses;
    const double perSecond = settings_.falsePositivesPerMinute / 60;
    if (!(perSecond > 0) || !Finite(from) || !Finite(to) || !(to > from)) return presses;
    // Poisson process: exponential gaps from the start of the interval.
    for (double t = from;;) {
        // The gaps are exponential with mean 1 / rate: 3 per minute is 0.05 per second, so the
        // mean gap is 20 s. The interval's start is not itself a press.
        t += -std::log(1 - Uniform()) / perSecond;
        if (!(t < to)) break;
        presses.push_back(t);
    }
    return presses;
}

std::optional<double> SimulatedObserver::PauseAt(double now) {
    const double perSecond = settings_.pausesPerMinute / 60;
    if (!Finite(now)) return std::nullopt;
    const double elapsed = now - pauseCheckedUntil_;
    // A time before the last checked moment (including during a pause) returns nothing and makes
    // no draw.
    if (elapsed <= 0) return std::nullopt;
    // The checked time moves forward even at a zero rate, so no stretch of time is tested twice.
    pauseCheckedUntil_ = now;
    if (!(perSecond > 0)) return std::nullopt;
    // The chance of a pause beginning in the elapsed time is 1 − e^(−rate·elapsed); one per minute
    // over 30 s gives about 0.39.
    if (Uniform() >= 1 - std::exp(-perSecond * elapsed)) return std::nullopt;
    // The length is drawn uniformly from 0.5 to 1.5 times pauseDuration.
    const double length = settings_.pauseDuration * (0.5 + Uniform());
    // No new pause can begin while this one lasts.
    pauseCheckedUntil_ = now + length;
    return length;
}

}  // namespace bv
