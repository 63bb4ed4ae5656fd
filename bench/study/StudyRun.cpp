/*
 * Runs one simulated test on a fresh document, and spreads numbered tasks over threads that pull
 * the next index from a shared atomic counter. Each thread builds its own program state with a
 * silent prompt and fixed system info, and a global atomic counts runs over all threads.
 */
#include "StudyRun.h"

#include <atomic>
#include <thread>
#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "params/ParamAssign.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/VirtualRun.h"

namespace bv::study {
namespace {

std::atomic<int64_t> testsRun{0};

}  // namespace

MeasurementFacts RunSimulatedTest(AppState& app, const SimulatedTest& test) {
    CBlinkvaleDoc doc(app);
    doc.OnNewDocument(1e9);
    for (const std::string& a : test.settings) {
        // Settings apply in order. The first one that cannot be assigned ends the test with empty
        // facts before any run, and such a test is not counted.
        if (!AssignParamValue(doc.m_param, a)) return {};
    }
    doc.RefreshRunCopies(true);
    VirtualRunOptions options;
    options.wallStart = test.wallStart;
    SimulatedObserver observer(test.observer, options.screen, doc.m_param.fscreen, doc.m_param.fdisthead,
                               test.observerSeed);
    VirtualRun run(observer, options);
    const VirtualRunSummary summary = run.Run(doc);
    // Counted whether or not the run completed.
    ++testsRun;
    if (!summary.completed) return {};
    return FactsOf(doc, std::to_string(test.wallStart));
}

void ForEachTask(int64_t count, int threads, const std::function<void(int64_t, AppState&)>& task) {
    std::atomic<int64_t> next{0};
    auto worker = [&] {
        SilentPrompt prompt;
        FixedSystemInfo system("study", "127.0.0.1");
        // No settings file: every test runs with the program's default settings.
        AppState app(prompt, system, "/nonexistent/Blinkvale.ini");
        // next++ is an atomic fetch-add, so each index goes to exactly one thread, and faster
        // threads take more tasks.
        for (int64_t i; (i = next++) < count;) task(i, app);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    // The calling thread works as one of the workers, so threads ≤ 1 runs every task here. Joining
    // before returning keeps next and task alive for the other threads.
    worker();
    for (std::thread& t : pool) t.join();
}

int64_t TestsRun() { return testsRun.load(); }

}  // namespace bv::study
