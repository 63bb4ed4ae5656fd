#pragma once
// Shared pieces of the run tests: a prompt that records messages, a new document in a small
// application state, and an observer that answers by a script.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "platform/Prompt.h"
#include "platform/SystemInfo.h"
#include "testrun/Observer.h"

namespace bv::testing_support {

class RecordingPrompt final : public Prompt {
public:
    struct Message {
        std::string text, title;
    };
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        messages.push_back({text, title});
    }
    std::optional<std::string> AskPassword(bool) override {
        ADD_FAILURE() << "a run asked for a password";
        return std::nullopt;
    }
    std::optional<std::string> AskSavePath(const std::string&) override {
        ADD_FAILURE() << "a run asked for a file name";
        return std::nullopt;
    }
    bool Showed(const std::string& text, const std::string& title) const {
        for (const Message& m : messages)
            if (m.text == text && m.title == title) return true;
        return false;
    }
    std::vector<Message> messages;
};

// An application with one new document whose settings make a small, quick run: a 3-row grid
// on a 1920 × 1080 screen (5 columns), one scan, no AutoGrid, and no catch trials (these tests
// follow the grid tick by tick; the catch trials have tests of their own).
struct RunWorld {
    RunWorld() {
        app = std::make_unique<AppState>(prompt, system, "/nonexistent-blinkvale/Blinkvale.ini",
                                         std::make_unique<FileRandom>(7u));
        CParam& p = app->theParam;
        p.nflashy = 3;
        p.nscan = 1;
        p.iautogrid = 0;
        p.iautomode = 0;
        p.idynmode = 0;
        p.irepeatm = 1;
        p.dyntidf = 800;
        p.fdynjump = 0.2f;
        p.icatch = 0;
        doc = std::make_unique<CBlinkvaleDoc>(*app);
        EXPECT_TRUE(doc->OnNewDocument(1e9));
    }
    // Changes the document's working set and refreshes its run copy, as the settings sheet does.
    void Set(const std::function<void(CParam&)>& change) {
        change(doc->m_param);
        doc->RefreshRunCopies(false);
    }

    RecordingPrompt prompt;
    FixedSystemInfo system{std::string("tester"), std::string("127.0.0.1")};
    std::unique_ptr<AppState> app;
    std::unique_ptr<CBlinkvaleDoc> doc;
};

// Answers flashes by a rule: `answerFlash(n)` decides for the n-th static, prompt or
// calibration flash (from 0) whether it is answered, `rampStep` at which step a ramp is answered
// (none: never); the press comes `reaction` seconds after the flash or step.
class ScriptedObserver final : public Observer {
public:
    std::optional<double> OnFlash(const ShownFlash& flash, double durationSec) override {
        shown.push_back(flash);
        durations.push_back(durationSec);
        const int n = flashes++;
        if (answerFlash && !answerFlash(n)) return std::nullopt;
        return flash.onset + reaction;
    }
    std::optional<double> OnRampStep(const ShownFlash& flash, int step) override {
        rampSteps.push_back(flash);
        if (step == 0) ++ramps;
        if (!rampStep || step != *rampStep) return std::nullopt;
        return flash.onset + reaction;
    }
    std::vector<double> SpontaneousPresses(double from, double to) override {
        std::vector<double> out;
        for (double t : spontaneous)
            if (t >= from && t < to) out.push_back(t);
        return out;
    }
    std::optional<double> PauseAt(double now) override {
        if (pauseAfter && now >= *pauseAfter && !paused) {
            paused = true;
            return pauseLength;
        }
        return std::nullopt;
    }

    std::function<bool(int)> answerFlash;
    std::optional<int> rampStep = 4;
    double reaction = 0.4;
    std::vector<double> spontaneous;
    std::optional<double> pauseAfter;
    double pauseLength = 5.0;
    bool paused = false;

    int flashes = 0;
    int ramps = 0;
    std::vector<ShownFlash> shown;
    std::vector<double> durations;
    std::vector<ShownFlash> rampSteps;
};

}  // namespace bv::testing_support
