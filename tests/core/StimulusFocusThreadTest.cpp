// The focus thread for real: a std::jthread drawing ring frames on the steady clock while the GUI
// thread draws, holds and erases flashes and replaces the focus pens, all on one canvas under
// the drawing lock. Meant to run under ThreadSanitizer too. Nothing here depends on how fast
// the machine is: the test waits for frames to have happened, never for a time to pass.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "RunControllerTestSupport.h"
#include "document/Document.h"
#include "testrun/Flash.h"
#include "testrun/Recording.h"
#include "testrun/Timing.h"
#include "view/RecordingCanvas.h"

namespace bv {
namespace {

constexpr ScreenRect kScreen{0, 0, 800, 600};

// A window whose presentation requests come from the focus thread.
class ThreadedSurface final : public StimulusSurface {
public:
    Canvas& BeginPaint(Rect& area) override {
        area = Rect{0, 0, kScreen.right, kScreen.bottom};
        return canvas;
    }
    void EndPaint() override { ++ends; }
    void PresentNow() override { ++presents; }
    void RequestPresent() override {
        {
            std::lock_guard lock(mutex);
            ++requests;
        }
        cv.notify_all();
    }
    // Waits until `n` frames have asked to be shown; false if that never happens.
    bool WaitForRequests(int n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return requests >= n; });
    }
    int Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

    RecordingCanvas canvas;  // drawn on only under the engine's drawing lock
    int ends = 0, presents = 0;
    std::mutex mutex;
    std::condition_variable cv;
    int requests = 0;
};

// Messages may come from either thread.
class LockedPrompt final : public Prompt {
public:
    void ShowMessage(const std::string& text, const std::string&, MessageIcon) override {
        std::lock_guard lock(mutex);
        texts.push_back(text);
    }
    std::optional<std::string> AskPassword(bool) override { return std::nullopt; }
    std::optional<std::string> AskSavePath(const std::string&) override { return std::nullopt; }
    std::vector<std::string> Texts() {
        std::lock_guard lock(mutex);
        return texts;
    }

private:
    std::mutex mutex;
    std::vector<std::string> texts;
};

class FocusThreadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        param.nflashy = 3;
        param.nscan = 1;
        param.idynmode = 0;
        param.iautomode = 0;
        param.mtimcirc = 1;
        param.lfltime = 2;
        param.irotflg = 0;  // the ring is always an ellipse
        param.fticksz = 0.0f;
        run.nflashy = 3;
        run.nflashx = ColumnsForRows(kScreen, 3);
        run.nscan = 1;
        EngineServices s;
        s.clock = &clock;
        s.flashTimer = &flashHold;
        s.focusTimer = &focusHold;
        s.sleeper = &sleeper;
        s.beeper = &beeper;
        s.prompt = &prompt;
        s.threadPrompt = &prompt;
        s.focusMode = FocusMode::Thread;
        flash.AttachServices(s);
        ASSERT_TRUE(flashHold.Open());
        ASSERT_GT(SetUpRecord(raw, run, param, app, kScreen, clock), 0);
        flash.LoadParameters(param);
        ASSERT_GT(flash.PrepareRun(run, param, raw, kScreen, 7), 0);
        flash.SetUpDrawing(surface);
    }

    SteadyClock clock;
    SleepHoldTimer flashHold{clock, 0};
    SleepHoldTimer focusHold{clock, 0};
    ThreadSleeper sleeper;
    CountingBeeper beeper;
    LockedPrompt prompt;
    ThreadedSurface surface;
    CParam param, app;
    RunCopy run;
    CRawdata raw;
    CFlash flash;
};

TEST_F(FocusThreadFixture, RingAndFlashesShareTheCanvasUnderTheLock) {
    ASSERT_TRUE(flash.StartFocusThread());
    EXPECT_TRUE(flash.focusRunning());
    EXPECT_EQ(beeper.count(), 1u);
    // A second start while the thread runs changes nothing.
    ASSERT_TRUE(flash.StartFocusThread());
    EXPECT_EQ(beeper.count(), 1u);

    ASSERT_TRUE(surface.WaitForRequests(5));
    bool paused = false;
    for (int i = 0; i < 8; ++i) {
        // The pens the thread draws with are replaced between its frames.
        flash.SetFlashSize(0.005f + 0.002f * static_cast<float>(i));
        const FlashPosition& p = flash.positions()[static_cast<size_t>(i)];
        ASSERT_EQ(flash.DrawStaticFlash(p, i, false, raw, paused), HoldOutcome::Erased);
    }
    const int before = surface.Requests();
    ASSERT_TRUE(surface.WaitForRequests(before + 5)) << "the ring keeps turning after the flashes";

    flash.StopFocusThread();
    EXPECT_FALSE(flash.focusRunning());
    EXPECT_FALSE(flash.drawingSetUp());
    EXPECT_EQ(surface.ends, 1);
    const int frames = surface.Requests();
    EXPECT_TRUE(prompt.Texts().empty());
    EXPECT_EQ(raw.nflashes, 8);

    // Every drawing came through whole. A ring half-frame (erase or draw) is an ellipse and its
    // four ticks (zero-length here) in one pen; a flash cross (draw or erase) is a vertical and
    // a horizontal line. Nothing of one may fall between the calls of another.
    const std::vector<DrawCall>& calls = surface.canvas.calls;
    ASSERT_EQ(calls.size(), static_cast<size_t>(1 + 10 * frames + 4 * 8));
    int ellipses = 0, crosses = 0;
    for (size_t i = 1; i < calls.size();) {
        const DrawCall& c = calls[i];
        if (c.kind == DrawCall::Kind::Ellipse) {
            ASSERT_LE(i + 5, calls.size());
            for (size_t j = 1; j < 5; ++j) {
                const DrawCall& tick = calls[i + j];
                ASSERT_EQ(tick.kind, DrawCall::Kind::Line) << i + j;
                EXPECT_TRUE(tick.rect.left == tick.rect.right && tick.rect.top == tick.rect.bottom) << i + j;
                EXPECT_EQ(tick.pen, c.pen) << i + j;
            }
            ++ellipses;
            i += 5;
        } else {
            ASSERT_EQ(c.kind, DrawCall::Kind::Line) << i;
            ASSERT_LT(i + 1, calls.size());
            const DrawCall& across = calls[i + 1];
            EXPECT_TRUE(c.rect.left == c.rect.right && c.rect.top < c.rect.bottom) << i;
            EXPECT_TRUE(across.rect.top == across.rect.bottom && across.rect.left < across.rect.right) << i + 1;
            EXPECT_EQ(across.pen, c.pen) << i + 1;
            ++crosses;
            i += 2;
        }
    }
    EXPECT_EQ(ellipses, 2 * frames);
    EXPECT_EQ(crosses, 2 * 8);
}

TEST_F(FocusThreadFixture, StopsCleanlyAndStartsAgain) {
    for (int round = 0; round < 3; ++round) {
        if (round > 0) flash.SetUpDrawing(surface);
        ASSERT_TRUE(flash.StartFocusThread()) << round;
        ASSERT_TRUE(surface.WaitForRequests(surface.Requests() + 2)) << round;
        flash.StopFocusThread();
        EXPECT_FALSE(flash.focusRunning());
        const int frames = surface.Requests();
        // Joined: no frame can follow.
        EXPECT_EQ(surface.Requests(), frames);
        flash.CloseRunTimers();
        EXPECT_FALSE(flashHold.IsOpen());
        EXPECT_FALSE(focusHold.IsOpen());
        ASSERT_TRUE(flashHold.Open());
    }
    // Stopping when nothing runs returns at once.
    flash.StopFocusThread();
    EXPECT_EQ(beeper.count(), 3u);
}

TEST_F(FocusThreadFixture, AFocusTimerThatCannotBeCreatedEndsTheThreadWithItsMessage) {
    class RefusingHold final : public HoldTimer {
    public:
        bool Open() override { return false; }
        void Close() override {}
        bool IsOpen() const override { return false; }
        HoldResult HoldUntil(int64_t, uint32_t) override { return HoldResult::Failed; }
    } refusing;
    EngineServices s = flash.services();
    s.focusTimer = &refusing;
    flash.AttachServices(s);
    ASSERT_TRUE(flash.StartFocusThread());
    flash.StopFocusThread();  // joins the thread, which has ended by itself
    EXPECT_EQ(prompt.Texts(), std::vector<std::string>{"Creation Waitable Timer for Focus failed!"});
    EXPECT_EQ(surface.Requests(), 0) << "no ring drawn";
}

TEST(DrawingLockTest, IsAnAutoResetEventNotACounter) {
    DrawingLock lock;
    EXPECT_FALSE(lock.TryAcquire()) << "created not set";
    lock.Release();
    lock.Release();  // setting a set event keeps it set once
    EXPECT_TRUE(lock.TryAcquire());
    EXPECT_FALSE(lock.TryAcquire());

    // A waiter is woken by a release from another thread.
    std::atomic<bool> acquired{false};
    std::jthread waiter([&] {
        lock.Acquire();
        acquired = true;
    });
    lock.Release();
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_FALSE(lock.TryAcquire());
}

TEST(SleepHoldTimerTest, ReachesTheDeadlineOrEndsAtTheLimit) {
    SteadyClock clock;
    SleepHoldTimer hold(clock);
    EXPECT_EQ(hold.HoldUntil(clock.Now(), 1000), HoldResult::Failed) << "not open";
    ASSERT_TRUE(hold.Open());
    const int64_t deadline = clock.Now() + 3'000'000;
    EXPECT_EQ(hold.HoldUntil(deadline, 1000), HoldResult::Reached);
    EXPECT_GE(clock.Now(), deadline);
    EXPECT_EQ(hold.HoldUntil(clock.Now() - 1, 1000), HoldResult::Reached) << "a deadline in the past";
    const int64_t start = clock.Now();
    EXPECT_EQ(hold.HoldUntil(start + 5'000'000'000, 2), HoldResult::TimedOut);
    EXPECT_GE(clock.Now() - start, 2'000'000);
}

}  // namespace
}  // namespace bv
