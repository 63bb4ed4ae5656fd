#pragma once
// The study's machinery: one whole simulated test with the program's default settings, run in
// virtual time and evaluated as the program evaluates it, and a loop that hands numbered tasks
// to worker threads (each with its own program state).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compare/MeasurementFacts.h"
#include "testrun/SimulatedObserver.h"

namespace bv {
class AppState;
}

namespace bv::study {

struct SimulatedTest {
    ObserverSettings observer;
    int64_t wallStart = 0;  // start of the run: seeds the run and dates the measurement
    uint64_t observerSeed = 0;
    std::vector<std::string> settings;  // KEY=VALUE over the default settings, as simulate --set
};

// Runs `test` on a new document of `app` and returns what compare and trend take from it. A run
// that did not complete, or a setting that cannot be assigned, gives facts with an empty field.
MeasurementFacts RunSimulatedTest(AppState& app, const SimulatedTest& test);

// Calls task(i, app) for i in [0, count) on `threads` threads; each thread has its own AppState.
// Tasks must only write to their own slot of any shared result.
void ForEachTask(int64_t count, int threads, const std::function<void(int64_t, AppState&)>& task);

// Simulated tests run so far (all threads).
int64_t TestsRun();

}  // namespace bv::study
