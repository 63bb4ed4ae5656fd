#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "CliPrompt.h"
#include "compare/MeasurementFacts.h"
#include "Commands.h"
#include "Output.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "params/AssignScope.h"
#include "params/ParamAssign.h"
#include "params/ProgramVersion.h"
#include "params/SettingsLocation.h"
#include "settings/CommentCommand.h"
#include "platform/SystemInfo.h"
#include "analysis/FramePacing.h"
#include "testrun/FlashLog.h"
#include "testrun/RunSettingsCheck.h"
#include "testrun/SimulatedObserver.h"
#include "testrun/VirtualRun.h"
#include "util/MessageText.h"

namespace bv::cli {
namespace {

struct SimulateOptions {
    std::string out;
    std::string seed;  // empty: now
    std::string eye;
    std::vector<std::string> scotomas;
    std::string rt, fp, lapse, fixationSd, gazeFollow, gazeOffset, dim;
    std::string screen = "1920x1080";
    // Where the observer really sits (the file keeps the distance of the settings); 0: there.
    double trueDistance = 0;
    std::vector<std::string> assignments;
    std::string password;
    std::string date;
    std::string comment;
};

// Seeds count seconds from 2026-01-01 00:00 UTC; the largest keeps the date within 32-bit
// seconds of that instant (early 2094), far from any overflow of the stored date.
constexpr int64_t kSeedEpoch = 1767225600;  // 2026-01-01 00:00 UTC
constexpr int64_t kMaxSeed = 2147483647;

// The whole text as a number from 0 to kMaxSeed.
std::optional<int64_t> ParseSeed(std::string_view text) {
    int64_t v = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > kMaxSeed) return std::nullopt;
    return v;
}

bool ParseScreen(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const std::string_view all(text);
    auto number = [](std::string_view digits, int& out) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && digits[0] != '-';
    };
    return number(all.substr(0, x), width) && number(all.substr(x + 1), height);
}

int Simulate(const SimulateOptions& o) {
    int width = 0, height = 0;
    if (!ParseScreen(o.screen, width, height) || width < 100 || height < 100 || width > 20000 || height > 20000) {
        std::cerr << "--screen takes WIDTHxHEIGHT in pixels (100 to 20000), e.g. 1920x1080.\n";
        return kExitUsage;
    }
    std::optional<int64_t> seed;
    if (!o.seed.empty()) {
        seed = ParseSeed(o.seed);
        if (!seed) {
            std::cerr << "Invalid value \"" << CutForMessage(o.seed) << "\" for --seed: a whole number from 0 to "
                      << kMaxSeed << " expected.\n";
            return kExitUsage;
        }
    }
    ObserverSettings observerSettings;
    auto option = [&](const char* name, const std::string& value) {
        if (value.empty()) return true;
        const Status s = ApplyObserverOption(observerSettings, name, value);
        if (!s) std::cerr << s.message << '\n';
        return s.ok;
    };
    if (!option("--eye", o.eye) || !option("--rt", o.rt) || !option("--false-positives", o.fp) ||
        !option("--lapses", o.lapse) || !option("--fixation-sd", o.fixationSd) ||
        !option("--gaze-follow", o.gazeFollow) || !option("--gaze-offset", o.gazeOffset) ||
        !option("--dim", o.dim)) {
        return 1;
    }
    for (const std::string& scotoma : o.scotomas) {
        if (!option("--scotoma", scotoma)) return 1;
    }

    // The name Save As will use; taken names are refused before the test, not after it. A name
    // that is a folder or a device is refused as it is given, not turned into NAME.vft beside it.
    const std::string target = WithDefaultExtension(o.out);
    if (const int special = CheckNotFolderOrDevice(o.out); special != 0) return special;
    if (const int taken = CheckNewOutput(target); taken != 0) return taken;
    std::optional<int64_t> measuredAt;
    if (!o.date.empty() && !(measuredAt = ParseUtcDate(o.date))) {
        std::cerr << "--date takes a day as YYYY-MM-DD (from 1970), e.g. 2026-03-14.\n";
        return 1;
    }

    CliPrompt prompt(PasswordFromArgsOrEnv(o.password));
    prompt.SetSavePath(o.out);
    PosixSystemInfo system;
    AppState app(prompt, system, SettingsFilePath(ProgramDirectory()));
    LoadSettingsOrSay(app);
    // As the desktop program does at every start: the file records the program that made it.
    app.theParam.blnkvers = kProgramVersionText;
    CBlinkvaleDoc doc(app);
    doc.OnNewDocument(1e9);
    // --set changes this measurement only: the settings file keeps the user's values.
    for (const std::string& a : o.assignments) {
        Status s = AssignParamValue(doc.m_param, a);
        if (s) s = CheckOneTestAssignment(a);
        if (!s) {
            std::cerr << s.message << '\n';
            return kExitUsage;
        }
    }
    VirtualRunOptions runOptions;
    if (const Status runnable = CheckRunSettings(doc.m_param, PeriodFromHz(runOptions.refreshHz)); !runnable) {
        std::cerr << "The test cannot start: " << runnable.message << '\n';
        return kExitFailed;
    }
    doc.RefreshRunCopies(true);

    // BLINKVALE_FLASH_LOG=FILE: every flash of the run, frame by frame, as the program logs it.
    const std::unique_ptr<FlashLog> flashLog = FlashLog::FromEnvironment();
    runOptions.flashLog = flashLog.get();
    runOptions.screen = ScreenRect{0, 0, width, height};
    // With a seed the run starts at a fixed instant (2026-01-01 00:00 UTC plus the seed in
    // seconds): that instant seeds the run's generator and dates the measurement, so the same
    // seed gives the same test.
    runOptions.wallStart = seed ? kSeedEpoch + *seed : static_cast<int64_t>(std::time(nullptr));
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
    const int problemsBefore = prompt.Problems();
    const auto t0 = std::chrono::steady_clock::now();
    const VirtualRunSummary summary = run.Run(doc);
    const auto t1 = std::chrono::steady_clock::now();
    if (!summary.started || !summary.completed) {
        std::cerr << (summary.started ? "The simulated test did not end." : "The test could not start.") << '\n';
        return kExitFailed;
    }
    // A run that showed a warning (a timer that failed, a thread that would not stop) is not a
    // test as the settings describe it: nothing is saved.
    if (prompt.Problems() > problemsBefore) {
        std::cerr << "The simulated test reported errors (above): it was not saved.\n";
        return kExitFailed;
    }
    prompt.SetFile(target);
    prompt.SetNewPasswordEntry(true);
    // The date only stamps the measurement: the run stays the one its seed gives.
    if (measuredAt) {
        doc.m_raw.tmeasured = *measuredAt;
        // The display conditions were taken at the run's start: the same day.
        if (doc.m_raw.display.present) doc.m_raw.display.takenAt = *measuredAt;
    }
    if (!o.comment.empty()) {
        bool changed = false;
        if (const Status s = ApplyComment(doc, o.comment, changed); !s) {
            std::cerr << s.message << '\n';
            return 1;
        }
    }
    const SaveResult saved = doc.OnFileSaveAs();
    if (saved != SaveResult::Saved) {
        // No password for an enciphered file is a cancelled entry, as in the program.
        if (prompt.PasswordCancelled()) return kExitFailed;
        return saved == SaveResult::Cancelled ? kExitExists : kExitFailed;
    }

    PrintPageFigures(doc.m_run.idynmode, doc.m_run.irepeatm, doc.m_raw);
    Printf("Run: %d answers (%d valid hits, %d outside the window), %d missed, %d too early; separation %d ms, "
           "flash size %.4g\n",
           summary.responses, summary.hits, summary.outside, summary.misses, summary.early, summary.separationMs,
           static_cast<double>(summary.flashSize));
    PrintReliability(doc.m_raw);
    PrintFrameTiming(doc.m_raw);
    Printf("Simulated test duration: %.1f s   wall time: %.1f ms\n", summary.durationSec,
                std::chrono::duration<double, std::milli>(t1 - t0).count());
    Printf("Saved: %s\n", doc.PathName().c_str());
    return 0;
}

}  // namespace

void AddSimulateCommand(CLI::App& app, int& status) {
    auto o = std::make_shared<SimulateOptions>();
    CLI::App* cmd = app.add_subcommand(
        "simulate", "Run one complete test against a simulated observer in virtual time and save it");
    cmd->add_option("-o,--output", o->out, "The new .vft file to create (an existing file is never replaced)")->required();
    cmd->add_option("--seed", o->seed,
                    "Seed of the run and the observer, 0 to 2147483647: the test starts at 2026-01-01 00:00 UTC "
                    "plus SEED seconds (default: now)");
    cmd->add_option("--eye", o->eye, "left or right (default right)");
    cmd->add_option("--scotoma", o->scotomas, "X,Y,R[,DEPTH]: a scotoma in degrees (x right, y up), depth 0..1");
    cmd->add_option("--rt", o->rt, "Mean reaction time at the centre, ms (default 370)");
    cmd->add_option("--fp", o->fp, "False-positive presses per minute (default 0.5)");
    cmd->add_option("--lapse", o->lapse, "Probability to miss a seen flash (default 0.02)");
    cmd->add_option("--fixation-sd", o->fixationSd, "Unsteady fixation, SD in degrees (default 0.5)");
    cmd->add_option("--dim", o->dim, "DB, 0..30: a general loss, the whole field DB decibels less sensitive (default 0)");
    cmd->add_option("--gaze-follow", o->gazeFollow,
                    "F, 0..1: after each answered flash the gaze moves the fraction F toward it and "
                    "returns within a second (default 0)");
    cmd->add_option("--gaze-offset", o->gazeOffset,
                    "X,Y: eccentric fixation, where the eye points in degrees (x right, y up; default 0,0)");
    cmd->add_option("--screen", o->screen, "WIDTHxHEIGHT of the simulated screen")->capture_default_str();
    cmd->add_option("--true-distance", o->trueDistance,
                    "Where the observer really sits, in the unit of fdisthead (the file keeps the set distance)")
        ->check(CLI::PositiveNumber);
    cmd->add_option("--set", o->assignments, "KEY=VALUE: a setting for this test only");
    cmd->add_option("--password", o->password, PasswordOptionHelp("Password of the new file when encryption is on"));
    cmd->add_option("--comment", o->comment, "The measurement's comment (which eye, for example)");
    cmd->add_option("--date", o->date, "YYYY-MM-DD: the measurement's date (12:00 UTC; the seed still decides the run)");
    cmd->callback([o, &status] { status = Simulate(*o); });
}

}  // namespace bv::cli
