/*
 * Runs the blind-spot search as a state machine driven by alternating Next and Outcome calls.
 * Start queues six probes in shuffled order; Next hands out places and moves to the next phase
 * whenever a queue empties; Outcome records the answer for the probe or edge that Next gave last.
 * A side with twice-missed probes seeds bisection of two horizontal and then two vertical edges,
 * and Finish turns the edge distances into a centre and an uncertainty.
 */
#include "testrun/BlindSpotLocator.h"

#include <algorithm>
#include <cmath>

namespace bv {
namespace {

// The final interval of a bisection is uniform: its standard deviation is width / √12.
double BisectionSd(double reach, int steps) { return reach / std::pow(2.0, steps) / std::sqrt(12.0); }

}  // namespace

void BlindSpotLocator::Start() {
    probes_.clear();
    for (int side : {1, -1}) {
        // Each probe starts with no misses; the right side (+1) is pushed first, but the order in
        // which probes are shown is set by the shuffle.
        for (double e : kProbeEccentricities) probes_.push_back(Probe{{side * e, kProbeElevation}, 0});
    }
    queue_.clear();
    for (size_t i = 0; i < probes_.size(); ++i) queue_.push_back(i);
    std::shuffle(queue_.begin(), queue_.end(), gen_);
    phase_ = Phase::Probe;
    result_ = Result::Pending;
    asked_ = false;
    side_ = 0;
}

void BlindSpotLocator::BeginEdges(bool vertical) {
    const double reach = vertical ? kVerticalReach : kHorizontalReach;
    // Each edge starts with inside at 0 (the blind place) and outside at the reach, a place taken
    // as seen; each question asks about their midpoint.
    edges_[0] = Edge{1, 0.0, reach};
    edges_[1] = Edge{-1, 0.0, reach};
    edgeQueue_.clear();
    for (int round = 0; round < kBisectionSteps; ++round) {
        int order[2] = {0, 1};
        // Each round asks both edges once, in a random order per round, so the two edges alternate
        // unpredictably.
        if (std::uniform_int_distribution<int>(0, 1)(gen_) == 1) std::swap(order[0], order[1]);
        edgeQueue_.push_back(order[0]);
        edgeQueue_.push_back(order[1]);
    }
    std::reverse(edgeQueue_.begin(), edgeQueue_.end());  // taken from the back
    phase_ = vertical ? Phase::Vertical : Phase::Horizontal;
}

std::optional<Degrees> BlindSpotLocator::Next() {
    for (;;) {
        switch (phase_) {
            case Phase::Done:
                return std::nullopt;
            case Phase::Probe:
            case Phase::Confirm:
                if (!queue_.empty()) {
                    current_ = queue_.back();
                    queue_.pop_back();
                    asked_ = true;
                    return probes_[current_].at;
                }
                // When the Probe queue runs out, only probes with a miss are queued again; a probe
                // needs a second miss in Confirm to count as blind.
                if (phase_ == Phase::Probe) {
                    for (size_t i = 0; i < probes_.size(); ++i) {
                        if (probes_[i].misses > 0) queue_.push_back(i);
                    }
                    std::shuffle(queue_.begin(), queue_.end(), gen_);
                    phase_ = Phase::Confirm;
                    continue;
                }
                {
                    // Blind probes per side.
                    double sum[2] = {0, 0};
                    int count[2] = {0, 0};
                    for (const Probe& p : probes_) {
                        if (p.misses < 2) continue;
                        const int s = p.at.x > 0 ? 0 : 1;
                        sum[s] += p.at.x;
                        count[s] += 1;
                    }
                    // Blind probes on both sides, or on neither side, end the search as NotFound.
                    if ((count[0] > 0) == (count[1] > 0)) {
                        result_ = Result::NotFound;
                        phase_ = Phase::Done;
                        return std::nullopt;
                    }
                    const int s = count[0] > 0 ? 0 : 1;
                    side_ = s == 0 ? 1 : -1;
                    // The start is the mean x of the blind probes on that side, at the probe
                    // elevation.
                    start_ = {sum[s] / count[s], kProbeElevation};
                    BeginEdges(false);
                }
                continue;
            case Phase::Horizontal:
            case Phase::Vertical: {
                if (edgeQueue_.empty()) {
                    if (phase_ == Phase::Horizontal) {
                        const double right = EdgeDistance(edges_[0]);
                        const double left = EdgeDistance(edges_[1]);
                        // Example: a right edge at 2.25 and a left edge at 1.5 move the centre
                        // 0.375° right and give a half-width of 1.875°.
                        start_.x += (right - left) / 2.0;
                        horizontalHalfWidth_ = (right + left) / 2.0;
                        BeginEdges(true);
                        continue;
                    }
                    Finish();
                    return std::nullopt;
                }
                current_ = static_cast<size_t>(edgeQueue_.back());
                edgeQueue_.pop_back();
                const Edge& e = edges_[current_];
                const double d = (e.inside + e.outside) / 2.0;
                asked_ = true;
                if (phase_ == Phase::Horizontal) return Degrees{start_.x + e.direction * d, start_.y};
                return Degrees{start_.x, start_.y + e.direction * d};
            }
        }
    }
}

void BlindSpotLocator::Outcome(bool seen) {
    if (!asked_) return;
    asked_ = false;
    switch (phase_) {
        case Phase::Probe:
        case Phase::Confirm:
            if (!seen) probes_[current_].misses += 1;
            break;
        case Phase::Horizontal:
        case Phase::Vertical: {
            Edge& e = edges_[current_];
            const double d = (e.inside + e.outside) / 2.0;
            (seen ? e.outside : e.inside) = d;
            break;
        }
        case Phase::Done:
            break;
    }
}

void BlindSpotLocator::Finish() {
    const double up = EdgeDistance(edges_[0]);
    const double down = EdgeDistance(edges_[1]);
    centre_ = {start_.x, start_.y + (up - down) / 2.0};
    const double halfHeight = (up + down) / 2.0;
    phase_ = Phase::Done;
    // A blind spot is some 5.5° wide and 7.5° high; a region far smaller or larger is a lapse,
    // a stray press or no blind spot at all.
    if (horizontalHalfWidth_ < 0.75 || horizontalHalfWidth_ > 5.5 || halfHeight < 0.75 || halfHeight > 6.5) {
        result_ = Result::NotFound;
        return;
    }
    // The horizontal centre is the mean of two edges; so is the vertical one.
    const double sx = BisectionSd(kHorizontalReach, kBisectionSteps) / std::sqrt(2.0);
    const double sy = BisectionSd(kVerticalReach, kBisectionSteps) / std::sqrt(2.0);
    sd_ = {sx, sy};
    result_ = Result::Found;
}

}  // namespace bv
