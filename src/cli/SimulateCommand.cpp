#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "CliPrompt.h"
#include "Commands.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "params/ParamAssign.h"
#include "params/SettingsLocation.h"
#include "platform/SystemInfo.h"
#include "testrun/RunSettingsCheck.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"

namespace bv::cli {
namespace {

struct SimulateOptions {
    std::string out;
    long long seed = -1;
    std::string eye;
    std::vector<std::string> scotomas;
    std::string rt, fp, lapse, fixationSd;
    std::string screen = "1920x1080";
    // Where the observer really sits (the file keeps the distance of the settings); 0: there.
    double trueDistance = 0;
    std::vector<std::string> assignments;
    std::string password;
};

int Simulate(const SimulateOptions& o) {
    int width = 0, height = 0;
    if (std::sscanf(o.screen.c_str(), "%dx%d", &width, &height) != 2 || width < 100 || height < 100 ||
        width > 20000 || height > 20000) {
        std::cerr << "--screen takes WIDTHxHEIGHT in pixels (100 to 20000), e.g. 1920x1080.\n";
        return 1;
    }
    ObserverSettings observerSettings;
    auto option = [&](const char* name, const std::string& value) {
        if (value.empty()) return true;
        const Status s = ApplyObserverOption(observerSettings, name, value);
        if (!s) std::cerr << s.message << '\n';
        return s.ok;
    };
    if (!option("--eye", o.eye) || !option("--rt", o.rt) || !option("--false-positives", o.fp) ||
        !option("--lapses", o.lapse) || !option("--fixation-sd", o.fixationSd)) {
        return 1;
    }
    for (const std::string& scotoma : o.scotomas) {
        if (!option("--scotoma", scotoma)) return 1;
    }

    CliPrompt prompt(PasswordFromArgsOrEnv(o.password));
    prompt.SetSavePath(o.out);
    PosixSystemInfo system;
    AppState app(prompt, system, SettingsFilePath(ProgramDirectory()));
    app.LoadSettings();
    CBlinkvaleDoc doc(app);
    doc.OnNewDocument(1e9);
    // --set changes this measurement only: the settings file keeps the user's values.
    for (const std::string& a : o.assignments) {
        const Status s = AssignParamValue(doc.m_param, a);
        if (!s) {
            std::cerr << s.message << '\n';
            return 1;
        }
    }
    if (const Status runnable = CheckRunSettings(doc.m_param); !runnable) {
        std::cerr << "The test cannot start: " << runnable.message << '\n';
        return 2;
    }
    doc.RefreshRunCopies(true);

    VirtualRunOptions runOptions;
    runOptions.screen = ScreenRect{0, 0, width, height};
    // With a seed the run starts at a fixed instant (2026-01-01 00:00 UTC plus the seed in
    // seconds): that instant seeds the run's generator and dates the measurement, so the same
    // seed gives the same test.
    runOptions.wallStart = o.seed >= 0 ? 1767225600LL + o.seed : static_cast<int64_t>(std::time(nullptr));
    const uint64_t observerSeed = static_cast<uint64_t>(runOptions.wallStart) * 2654435761u + 1;
    std::unique_ptr<SimulatedObserver> observer;
    try {
        const float sits = o.trueDistance > 0 ? static_cast<float>(o.trueDistance) : doc.m_param.fdisthead;
        observer = std::make_unique<SimulatedObserver>(observerSettings, runOptions.screen, doc.m_param.fscreen, sits,
                                                       observerSeed);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    VirtualRun run(*observer, runOptions);
    const auto t0 = std::chrono::steady_clock::now();
    const VirtualRunSummary summary = run.Run(doc);
    const auto t1 = std::chrono::steady_clock::now();
    if (!summary.started || !summary.completed) {
        std::cerr << (summary.started ? "The simulated test did not end." : "The test could not start.") << '\n';
        return 2;
    }
    const SaveResult saved = doc.OnFileSaveAs();
    if (saved != SaveResult::Saved) return saved == SaveResult::Cancelled ? 4 : 2;

    std::printf("Flashes: %d   hits: %d   misses: %d   repeats: %d   too early: %d   outside window: %d\n",
                summary.flashes, summary.hits, summary.misses, summary.repeats, summary.early, summary.outside);
    std::printf("Average response time: %.1f ms   separation: %d ms   flash size: %.4g\n",
                summary.averageResponseTime * 1000, summary.separationMs, static_cast<double>(summary.flashSize));
    std::printf("Eye fixation quality: horizontal %.1f %%   vertical %.1f %%\n",
                static_cast<double>(summary.fixationHorizontal), static_cast<double>(summary.fixationVertical));
    std::printf("Simulated test duration: %.1f s   wall time: %.1f ms\n", summary.durationSec,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    std::printf("Saved: %s\n", doc.PathName().c_str());
    return 0;
}

}  // namespace

void AddSimulateCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<SimulateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "simulate", "Run one complete test against a simulated observer in virtual time and save it");
    cmd->add_option("-o,--output", o->out, "The .vft file to create (never replaced)")->required();
    cmd->add_option("--seed", o->seed, "Seed of the run and the observer: the test starts at 2026-01-01 00:00 UTC plus SEED seconds (default: now)");
    cmd->add_option("--eye", o->eye, "left or right (default right)");
    cmd->add_option("--scotoma", o->scotomas, "X,Y,R[,DEPTH]: a scotoma in degrees (x right, y up), depth 0..1");
    cmd->add_option("--rt", o->rt, "Mean reaction time at the centre, ms (default 370)");
    cmd->add_option("--fp", o->fp, "False-positive presses per minute (default 0.5)");
    cmd->add_option("--lapse", o->lapse, "Probability to miss a seen flash (default 0.02)");
    cmd->add_option("--fixation-sd", o->fixationSd, "Unsteady fixation, SD in degrees (default 0.5)");
    cmd->add_option("--screen", o->screen, "WIDTHxHEIGHT of the simulated screen")->capture_default_str();
    cmd->add_option("--true-distance", o->trueDistance,
                    "Where the observer really sits, in the unit of fdisthead (the file keeps the set distance)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--set", o->assignments, "KEY=VALUE: a setting for this test only");
    cmd->add_option("--password", o->password, "Password when encryption is on (or BLINKVALE_PASSWORD)");
    cmd->callback([o, &status] { status = Simulate(*o); });
}

}  // namespace bv::cli
