// Whole simulated tests per second of CPU: the default settings (dynamic flashes, Autogrid)
// and a 20-row static test, each against the simulated observer in virtual time.

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace {

// Runs the given number of whole virtual tests, each in a fresh document sharing one AppState, and
// prints rates from elapsed steady-clock time.
void Measure(const char* name, int rounds, const std::function<void(bv::CParam&)>& configure) {
    bv::SilentPrompt prompt;
    bv::FixedSystemInfo system("bench", "127.0.0.1");
    bv::AppState app(prompt, system, "/nonexistent/Blinkvale.ini");
    double simulated = 0;
    int flashes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) {
        bv::CBlinkvaleDoc doc(app);
        // configure edits the settings after the new-document setup and before
        // RefreshRunCopies(true), so each round starts from the same defaults.
        doc.OnNewDocument(1e9);
        configure(doc.m_param);
        doc.RefreshRunCopies(true);
        bv::VirtualRunOptions options;
        // wallStart and the observer seed both follow k, so rounds differ from each other yet
        // repeat from run to run.
        options.wallStart = 1767225600 + k;
        bv::SimulatedObserver observer(bv::ObserverSettings{}, options.screen, doc.m_param.fscreen,
                                       doc.m_param.fdisthead, 1000 + k);
        bv::VirtualRun run(observer, options);
        const bv::VirtualRunSummary s = run.Run(doc);
        simulated += s.durationSec;
        flashes += s.flashes;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // flashes / rounds is integer division, so the printed flashes per test are truncated.
    std::printf("%s: %.1f tests per second (%.2f ms each; %d flashes, %.0f s of test time each)\n", name,
                rounds / wall, wall * 1000 / rounds, flashes / rounds, simulated / rounds);
}

}  // namespace

int main() {
    // An empty configure keeps the new-document defaults.
    Measure("default settings (dynamic, Autogrid)", 40, [](bv::CParam&) {});
    Measure("20-row static test", 10, [](bv::CParam& p) {
        p.idynmode = 0;
        p.iautogrid = 0;
        p.nflashy = 20;
    });
    return 0;
}
