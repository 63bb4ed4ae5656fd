#pragma once
// The parts of the validity study and what they share: the options, the seeds and dates of every
// simulated test, where scotomas are placed, and how proportions are printed. Each part runs its
// simulated tests on the worker threads and prints its figures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StudyFigures.h"
#include "StudyRun.h"
#include "analysis/VisualAngle.h"
#include "compare/FieldMap.h"
#include "compare/MeasurementFacts.h"

namespace bv::study {

inline constexpr double kYear = 365.2425 * 86400;
inline constexpr int kSeriesLength = 5;  // five tests over four years

struct Options {
    uint64_t seed = 1;
    int threads = 2;
    double scale = 1;
    std::optional<Degrees> growingAt;  // every growing scotoma here instead of at random places
    std::vector<std::string> settings; // KEY=VALUE for every test
};

// Parts of the study, so that no two tests share a start or an observer seed.
enum Part : int64_t { kRetest = 1, kScotoma, kFixation, kStable, kGrowing, kGeneral, kDimming };

uint64_t Mix(uint64_t x);  // splitmix64

// Test k of task `index` of a part: its start (which dates it) and its observer's seed.
SimulatedTest MakeTest(const Options& o, Part part, int64_t index, int k, ObserverSettings observer);

// A sample size times the scale, at least 4.
int64_t Scaled(const Options& o, int64_t n);

struct Box {
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
};
// The rectangle the map's cells span, degrees.
Box Extent(const FieldMap& m);

// A scotoma centre whose disc of `reach` degrees lies 1° inside the field and stays 4° clear of
// the blind spot (as far as the field allows).
Degrees PlaceScotoma(const Box& field, double reach, uint64_t seed);

void PrintProportion(const char* label, const Proportion& p);

struct RetestResult {
    std::vector<MeasurementFacts> first, second;  // the pairs
    double limit = 0;                              // 95th percentile of |B − A|
};

// Pairs of tests of the healthy eye: the test–retest limits.
RetestResult Retest(const Options& o);
// Healthy baselines of `retest` against tests with a scotoma, compared with the measured limit.
void ScotomaDetection(const Options& o, const RetestResult& retest);
// The fixation rating of the steady observers of `retest` against other gazes.
void FixationRating(const Options& o, const RetestResult& retest);
// False positives and power of the combined trend test.
void TrendErrors(const Options& o, const RetestResult& retest);

// The limits of the absolute scale that the retest pairs give (dB).
struct AbsoluteLimits {
    double meanTotal = 0;    // the mean TD of a pair counts as worse below −this
    double spread = 0;       // the pattern's spread counts as changed above this
    double cellTotal = 0;    // a cell's TD flagged below −this
    double cellPattern = 0;  // a cell's PD flagged below −this
};
// The retest limits of S per cell and of the global indices.
AbsoluteLimits AbsoluteRetest(const RetestResult& retest);
// General losses of 0, 1, 3 and 6 dB on both scales.
void GeneralLoss(const Options& o, const RetestResult& retest, const AbsoluteLimits& limits);
// Half-depth scotomas found by total deviation, pattern deviation and the relative compare.
void AbsoluteScotomas(const Options& o, const RetestResult& retest, const AbsoluteLimits& limits);
// Power and false positives of the global slope for a field dimming by 1 dB a year.
void DimmingTrend(const Options& o);

}  // namespace bv::study
