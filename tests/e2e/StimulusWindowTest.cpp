// The stimulus window and the real-time services around it, on the offscreen platform: the
// framebuffer the engine draws into, the timers, the focus thread's messages, the beep's tone,
// and a real run started, paused and aborted with ESC.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "GuiTestSupport.h"
#include "gui/platform/QtBeeper.h"
#include "gui/platform/QtThreadPrompt.h"
#include "gui/platform/QtTimerService.h"
#include "gui/testrun/EventTime.h"
#include "gui/testrun/FramePopup.h"
#include "gui/testrun/StimulusRunHost.h"
#include "gui/view/BlinkvaleView.h"
#include "qtcanvas/QtCanvas.h"
#include "testrun/FocusRing.h"

namespace bv::guitest {
namespace {

// Waits, processing events, until `done` or the limit; the limit only guards a hang.
template <typename Pred>
bool ProcessUntil(Pred done, int limitMs = 5000) {
    for (int waited = 0; waited < limitMs && !done(); waited += 5) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(SineToneTest, LengthFadesAndLevel) {
    const QByteArray pcm = gui::SineTone(3000, 300, 48000, 0.4);
    ASSERT_EQ(pcm.size(), 48000 * 300 / 1000 * 2);
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    // No click: silence at both ends.
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[n - 1], 0);
    int peak = 0;
    for (qsizetype i = 0; i < n; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    EXPECT_NEAR(peak, 0.4 * 32767, 0.01 * 32767);
    // 3000 Hz over 0.3 s: 900 periods, two zero crossings each.
    int crossings = 0;
    for (qsizetype i = 1; i < n; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(crossings, 1800, 20);
}

TEST(SineToneTest, NothingToPlay) {
    EXPECT_TRUE(gui::SineTone(0, 300, 48000).isEmpty());
    EXPECT_TRUE(gui::SineTone(300, 0, 48000).isEmpty());
    EXPECT_TRUE(gui::SineTone(300, 300, 0).isEmpty());
}

TEST(QtTimerServiceTest, ArmsReplacesAndKills) {
    QObject owner;
    std::vector<int> ticks;
    gui::QtTimerService timers(&owner, [&](int id) { ticks.push_back(id); });
    EXPECT_FALSE(timers.IsSet(kMainTimerId));
    ASSERT_TRUE(timers.SetTimer(kMainTimerId, 60000));
    ASSERT_TRUE(timers.SetTimer(kMainTimerId, 1));  // replaces the long period
    EXPECT_TRUE(timers.IsSet(kMainTimerId));
    EXPECT_FALSE(timers.IsSet(kRampTimerId));
    ASSERT_TRUE(ProcessUntil([&] { return !ticks.empty(); }));
    EXPECT_EQ(ticks.front(), kMainTimerId);
    timers.KillTimer(kMainTimerId);
    timers.KillTimer(kRampTimerId);  // never armed: nothing
    EXPECT_FALSE(timers.IsSet(kMainTimerId));
    const size_t before = ticks.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks.size(), before);
    EXPECT_FALSE(timers.SetTimer(kRampTimerId, 0xFFFFFFFFu));
}

TEST(QtThreadPromptTest, PostsToTheGuiThreadWithoutWaiting) {
    ScriptedPrompt prompt;
    QObject target;
    gui::QtThreadPrompt threadPrompt(&target, prompt);
    // The GUI thread does not turn its event loop while the other thread calls: a call that
    // waited for it would never return.
    std::thread focus([&] { threadPrompt.ShowMessage("Creation Waitable Timer for Focus failed!", "Attention",
                                                     MessageIcon::Exclamation); });
    focus.join();
    EXPECT_TRUE(prompt.messages.empty());
    ASSERT_TRUE(ProcessUntil([&] { return !prompt.messages.empty(); }));
    EXPECT_EQ(prompt.messages.front().text, "Creation Waitable Timer for Focus failed!");
    EXPECT_EQ(prompt.messages.front().title, "Attention");
}

TEST(FramePopupTest, FramebufferCoversTheMonitor) {
    gui::CFramePopup popup(ScreenRect{0, 0, 320, 200});
    EXPECT_FALSE(popup.isVisible());
    Rect area;
    Canvas& canvas = popup.BeginPaint(area);
    EXPECT_EQ(area, (Rect{0, 0, 320, 200}));
    EXPECT_TRUE(popup.painting());
    canvas.FillRect(Rect{10, 20, 30, 40}, Rgb(0, 255, 0));
    const QImage shown = popup.Framebuffer();
    ASSERT_EQ(shown.size(), QSize(320, 200));
    EXPECT_EQ(shown.pixelColor(15, 25), QColor(0, 255, 0));
    EXPECT_NE(shown.pixelColor(5, 5), QColor(0, 255, 0));
    popup.EndPaint();
    EXPECT_FALSE(popup.painting());
    // A second run paints on the same framebuffer.
    Canvas& again = popup.BeginPaint(area);
    again.FillRect(area, Rgb(0, 0, 255));
    popup.EndPaint();
    EXPECT_EQ(popup.Framebuffer().pixelColor(15, 25), QColor(0, 0, 255));
}

TEST(FramePopupTest, ShownOverTheWholeMonitorWithoutAWindowManager) {
    gui::CFramePopup popup(ScreenRect{0, 0, 320, 200});
    popup.setGeometry(50, 60, 100, 80);
    popup.Show();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.geometry(), QRect(0, 0, 320, 200));
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_NE(popup.HideCursor(), 0);
    EXPECT_EQ(popup.cursor().shape(), Qt::BlankCursor);
    popup.ShowCursor();
    EXPECT_NE(popup.cursor().shape(), Qt::BlankCursor);
    popup.Hide();
    EXPECT_FALSE(popup.isVisible());
}

// The ring the person stares at for the whole test: after a thousand frames drawn and erased
// on the stimulus window, nothing is left of them. Erasing the current ring as the next frame
// would, the framebuffer must be the background everywhere (an antialiased ring leaves the
// partly covered edge pixels of every frame behind and smears into a glowing disc).
TEST(StimulusCleanTest, AThousandRingFramesLeaveNothingBehind) {
    struct Case {
        const char* name;
        int32_t irotflg, icynflg, ifoclinewidth;
        float fticksz;
        int32_t icolset;
    };
    const Case cases[] = {
        {"plain ring", 0, 0, 0, 0.0f, 0},
        {"turning, depth colours, ticks, wide pen", 1, 1, 3, 0.3f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr ScreenRect kScreen{0, 0, 640, 480};
        gui::CFramePopup popup(kScreen);
        CParam param;
        param.irotflg = c.irotflg;
        param.icynflg = c.icynflg;
        param.ifoclinewidth = c.ifoclinewidth;
        param.fticksz = c.fticksz;
        param.icolset = c.icolset;
        param.focsz = 0.3f;  // a large ring: many edge pixels
        CFlash flash;
        CountingBeeper beeper;
        EngineServices services;
        services.beeper = &beeper;
        services.focusMode = FocusMode::Stepped;
        flash.AttachServices(services);
        flash.LoadParameters(param);
        flash.SetUpDrawing(popup);
        ASSERT_TRUE(flash.StartFocusThread());
        for (int i = 0; i < 1000; ++i) flash.DrawFocusFrame();

        QImage fb = popup.Framebuffer();
        const QRgb background = fb.pixel(0, 0);
        int ringPixels = 0;
        for (int y = 0; y < fb.height(); ++y)
            for (int x = 0; x < fb.width(); ++x) ringPixels += fb.pixel(x, y) != background;
        EXPECT_GT(ringPixels, 100) << "the current ring is drawn";
        {
            QPainter p(&fb);
            QtCanvas canvas(p, QtCanvas::Smoothing::None);
            const Pen erase{flash.params().backColour,
                            std::max(flash.params().lineWidth, flash.focusPens().front().width), PenStyle::Solid};
            DrawRingShape(canvas, flash.focusRing().previous(), erase);
        }
        int left = 0;
        for (int y = 0; y < fb.height(); ++y)
            for (int x = 0; x < fb.width(); ++x) left += fb.pixel(x, y) != background;
        EXPECT_EQ(left, 0) << "pixels of earlier frames left on the screen";
        flash.StopFocusThread();
    }
}

// Input-event stamps (milliseconds of the monotonic clock, 32 bits on X11) to press times.
TEST(PressTimeTest, StampsBecomeTheMiddleOfTheirMillisecondOrNothing) {
    constexpr int64_t kMs = 1'000'000;
    const int64_t now = 5'000'000 * kMs + 400'000;  // 5000 s and 0.4 ms
    struct Case {
        const char* name;
        uint64_t stamp;
        int64_t nowNs;
        std::optional<int64_t> expected;
    };
    const int64_t wrapNow = (int64_t{1} << 32) * kMs + 3 * kMs;  // just after the 32-bit wrap
    const Case cases[] = {
        {"a press 250 ms ago", 5'000'000 - 250, now, (5'000'000 - 250) * kMs + 500'000},
        {"this millisecond: not after now", 5'000'000, now, now},
        {"across the 32-bit wrap", 0xFFFFFFFFu - 6, wrapNow, ((int64_t{1} << 32) - 7) * kMs + 500'000},
        {"no stamp", 0, now, std::nullopt},
        {"a stamp from the future", 5'000'000 + 20, now, std::nullopt},
        {"older than ten seconds", 5'000'000 - 10'001, now, std::nullopt},
        {"another clock", 1'700'000'000'000, now, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(gui::PressTimeNs(c.stamp, c.nowNs), c.expected) << c.name;
}

class RunHostTest : public ShellTest {};

// SPACE in the view brings up the real stimulus window with the focus thread; ESC on it aborts:
// window down, cursor back, nothing measured, timers stopped.
TEST_F(RunHostTest, StartAndAbortWithEscape) {
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    gui::CChildFrame* child = Active();
    ASSERT_NE(child, nullptr);
    child->View().OnStartRequest();
    RunController& run = host.Controller();
    EXPECT_TRUE(run.popupShown());
    EXPECT_TRUE(host.Window().isVisible());
    EXPECT_EQ(host.Window().cursor().shape(), Qt::BlankCursor);
    ASSERT_NE(run.engine(), nullptr);
    EXPECT_TRUE(run.engine()->focusRunning());
    EXPECT_TRUE(run.mainTimerSet());
    // The ring is drawn into the framebuffer by the focus thread.
    ASSERT_TRUE(ProcessUntil([&] {
        const QImage fb = host.Window().Framebuffer();
        for (int dx = -40; dx <= 40; ++dx) {
            if (fb.pixelColor(fb.width() / 2 + dx, fb.height() / 2) != fb.pixelColor(0, 0)) return true;
        }
        return false;
    }));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &esc);
    EXPECT_FALSE(run.popupShown());
    EXPECT_FALSE(host.Window().isVisible());
    EXPECT_FALSE(run.engine()->focusRunning());
    EXPECT_FALSE(run.mainTimerSet());
    EXPECT_NE(host.Window().cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(child->Document().m_raw.nflashes, 0);
    app->SetRunHost(nullptr);
}

// Yellow pixels of the pause text in the framebuffer's pause box.
int PauseTextPixels(const QImage& fb) {
    const int cx = fb.width() / 2, cy = fb.height() / 2;
    int n = 0;
    for (int y = cy / 3; y < 2 * cy / 3; ++y) {
        for (int x = cx / 2; x < 3 * cx / 2; ++x) {
            const QColor c = fb.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    }
    return n;
}

// Pause and resume while the window is shown and painting: the focus thread draws ring frames
// and asks for repaints, the window paints them under the drawing lock, the GUI thread draws
// and removes the pause text. Resuming used to present under the lock, and the window's paint
// then waited for it for ever. (Run under ThreadSanitizer too.)
TEST_F(RunHostTest, PauseAndResumeWhileTheWindowPaints) {
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    Active()->View().OnStartRequest();
    RunController& run = host.Controller();
    gui::CFramePopup& window = host.Window();
    ASSERT_TRUE(run.popupShown());
    const int paintsBefore = window.paints();
    ASSERT_TRUE(ProcessUntil([&] { return window.paints() > paintsBefore + 3; })) << "the window does not paint";

    auto key = [&](int k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &e);
    };
    for (int round = 0; round < 2; ++round) {
        key(Qt::Key_Return);
        ASSERT_TRUE(run.paused());
        EXPECT_GT(PauseTextPixels(window.Framebuffer()), 50) << "round " << round;
        const int paused = window.paints();
        ASSERT_TRUE(ProcessUntil([&] { return window.paints() > paused + 2; }));
        key(Qt::Key_Return);  // returns after the two seconds of the resume
        EXPECT_FALSE(run.paused());
        EXPECT_EQ(PauseTextPixels(window.Framebuffer()), 0) << "round " << round;
        const int resumed = window.paints();
        ASSERT_TRUE(ProcessUntil([&] { return window.paints() > resumed + 2; })) << "no painting after the resume";
    }
    key(Qt::Key_Escape);
    EXPECT_FALSE(run.popupShown());
    app->SetRunHost(nullptr);
}

// ENTER and the right button pause and resume; a left click with the right button held does
// neither.
TEST_F(RunHostTest, PauseKeysAndButtons) {
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    Active()->View().OnStartRequest();
    RunController& run = host.Controller();
    ASSERT_TRUE(run.popupShown());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &enter);
    EXPECT_TRUE(run.paused());
    const QPointF at(10, 10);
    QMouseEvent right(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &right);
    EXPECT_FALSE(run.paused());
    QMouseEvent both(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton | Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &both);
    EXPECT_FALSE(run.paused());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &esc);
    EXPECT_FALSE(run.popupShown());
    app->SetRunHost(nullptr);
}

// A held key repeats on the window: only its first press counts. A repeated ENTER does not
// toggle the pause, a repeated SPACE is no answer (the beep of an answer while paused shows
// whether the controller heard one).
TEST_F(RunHostTest, AutoRepeatedKeysAreIgnored) {
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    Active()->View().OnStartRequest();
    RunController& run = host.Controller();
    ASSERT_TRUE(run.popupShown());
    auto send = [&](int key, bool repeat) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&host.Window(), &e);
    };
    send(Qt::Key_Return, false);
    ASSERT_TRUE(run.paused());
    for (int i = 0; i < 3; ++i) send(Qt::Key_Return, true);
    EXPECT_TRUE(run.paused()) << "a held ENTER toggled the pause";
    auto beeps = [&] { return host.Beeper().played() + host.Beeper().silent(); };
    const int beepsBefore = beeps();
    send(Qt::Key_Space, true);
    EXPECT_EQ(beeps(), beepsBefore) << "a repeated SPACE reached the run";
    send(Qt::Key_Space, false);
    EXPECT_EQ(beeps(), beepsBefore + 1) << "a first press does";
    send(Qt::Key_Escape, true);
    EXPECT_TRUE(run.popupShown()) << "a repeated ESC ended the test";
    send(Qt::Key_Escape, false);
    EXPECT_FALSE(run.popupShown());
    app->SetRunHost(nullptr);
}

// Show Flash Grid: the recorded flashes over the whole window until ESC.
TEST_F(RunHostTest, FlashGridOverlayUntilEscape) {
    gui::CStimulusRunHost host(*app);
    app->SetRunHost(&host);
    gui::CChildFrame* child = MeasuredWindow();
    ASSERT_GT(child->Document().m_raw.nflashes, 0);
    child->View().OnShowFlashGrid();
    RunController& run = host.Controller();
    EXPECT_EQ(run.state(), RunState::Overlay);
    EXPECT_TRUE(host.Window().isVisible());
    const QImage fb = host.Window().Framebuffer();
    const QRgb background = fb.pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < fb.height(); ++y) {
        for (int x = 0; x < fb.width(); ++x) drawn += fb.pixel(x, y) != background;
    }
    EXPECT_GT(drawn, 0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&host.Window(), &esc);
    EXPECT_EQ(run.state(), RunState::Idle);
    EXPECT_FALSE(host.Window().isVisible());
    app->SetRunHost(nullptr);
}

}  // namespace
}  // namespace bv::guitest
