#pragma once
// Finds the blind spot of the tested eye at the start of a run, from a few static flashes that
// are clearly above threshold, in degrees of the run's calibration (x right, y up).
//
// 1. Probes on both sides along the expected height (−1.5°) at 12.5°, 15.5° and 18.5°: the blind
//    spot (15.5° ± about 1.1° in healthy eyes) lies under one of them whether the head sits at
//    the set distance or up to about a fifth nearer or farther. Every probe not seen is shown
//    once more; a probe missed twice is blind.
// 2. The side with a blind probe, and no blind probe on the other side, is the eye's blind spot
//    (the right eye's lies right of fixation). Otherwise it is not found.
// 3. From the blind probe, bisection of the four edges (three steps each, horizontal ones first,
//    then the vertical ones through the horizontal centre) gives the centre to about 0.15–0.2°.
//
// The locator only decides; the run shows the flashes and reports whether each was seen.

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "analysis/VisualAngle.h"

namespace bv {

class BlindSpotLocator {
public:
    enum class Result { Pending, Found, NotFound };

    explicit BlindSpotLocator(uint32_t seed = 1) : gen_(seed) {}

    // Starts (or starts again) from the probes.
    void Start();
    // The place of the next flash; none once a result is there.
    std::optional<Degrees> Next();
    // Whether the flash that Next gave last was seen.
    void Outcome(bool seen);

    Result result() const { return result_; }
    Degrees centre() const { return centre_; }
    Degrees uncertainty() const { return sd_; }  // standard uncertainty of the centre, degrees
    int32_t side() const { return side_; }       // +1 right of fixation, −1 left

    static constexpr double kProbeEccentricities[3] = {12.5, 15.5, 18.5};
    static constexpr double kProbeElevation = -1.5;
    static constexpr double kHorizontalReach = 6.0;  // degrees from the blind probe to a seen place
    static constexpr double kVerticalReach = 7.0;
    static constexpr int kBisectionSteps = 3;

private:
    enum class Phase { Probe, Confirm, Horizontal, Vertical, Done };
    struct Probe {
        Degrees at;
        int misses = 0;
    };
    struct Edge {
        int direction = 1;  // +1 right / up, −1 left / down
        double inside = 0, outside = 0;  // distances from the start along the line
    };
    void BeginEdges(bool vertical);
    void Finish();
    double EdgeDistance(const Edge& e) const { return (e.inside + e.outside) / 2.0; }

    std::mt19937 gen_;
    Phase phase_ = Phase::Done;
    Result result_ = Result::Pending;
    std::vector<Probe> probes_;
    std::vector<size_t> queue_;  // probes still to show in this phase
    size_t current_ = 0;         // probe or edge shown last
    bool asked_ = false;
    Degrees start_;
    Edge edges_[2];
    std::vector<int> edgeQueue_;
    double horizontalHalfWidth_ = 0;
    Degrees centre_, sd_;
    int32_t side_ = 0;
};

}  // namespace bv
