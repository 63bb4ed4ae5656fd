// How exactly an answer is timed: the desktop program's stimulus window on a real X display
// (run it under Xvfb: xvfb-run -a bench/bench_answer_timing), a static test with flashes held
// 400 ms, and SPACE presses injected through XTest at known monotonic times, about half of them
// while a flash is held (when the GUI thread handles nothing). Each recorded answer is matched
// to the press it came from; prints the error (recorded − pressed) overall and for presses
// during a hold: median, p99, max. Asserts nothing.
//
// Usage: bench_answer_timing [PRESSES]   (default 120)

#include <QApplication>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "document/AppState.h"
#include "document/Document.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/MainFrame.h"
#include "gui/testrun/StimulusRunHost.h"
#include "gui/view/BlinkvaleView.h"

// Xlib defines Status, Bool and None as macros: after everything else.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void Print(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-26s no answers\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    std::printf("%-26s %4zu answers  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, ms.size(), at(0.5), at(0.99),
                ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "bench_answer_timing: no X display (run it under xvfb-run)\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bv-bench-answer";
    std::filesystem::create_directories(dir);
    bv::gui::AppOptions options;
    options.settingsPath = (dir / "Blinkvale.ini").string();
    options.updateCheck = false;
    bv::gui::CBlinkvaleApp app(options);
    if (!app.InitInstance({QStringLiteral("bench")})) return 2;
    bv::gui::CChildFrame* child = app.MainFrame()->ActiveChild();
    bv::CBlinkvaleDoc& doc = child->Document();
    bv::CParam& p = doc.m_param;
    p.idynmode = 0;
    p.iautomode = 0;
    p.iautogrid = 0;
    p.nflashy = 4;
    p.nscan = 3;
    p.dyntidf = 300;
    p.irepeatm = 0;
    p.lfltime = 400;
    doc.RefreshRunCopies(false);
    bv::gui::CStimulusRunHost host(app);
    app.SetRunHost(&host);
    child->View().OnStartRequest();

    std::mutex mutex;
    std::vector<int64_t> injected;
    std::atomic<bool> done{false};
    std::thread injector([&] {
        Display* own = XOpenDisplay(nullptr);
        const KeyCode space = XKeysymToKeycode(own, XK_space);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> gap(250, 650);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int i = 0; i < presses && host.Running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
            const int64_t t = MonotonicNs();
            XTestFakeKeyEvent(own, space, True, 0);
            XTestFakeKeyEvent(own, space, False, 0);
            XFlush(own);
            std::lock_guard lock(mutex);
            injected.push_back(t);
        }
        XCloseDisplay(own);
        done = true;
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !host.Running()) qapp.quit();
    });
    poll.start(50);
    qapp.exec();
    injector.join();

    const bv::CRawdata& raw = doc.m_raw;
    std::vector<double> all, inHold;
    for (int32_t i = 0; i < raw.nresps; ++i) {
        const int64_t recorded = raw.qpcstart + static_cast<int64_t>(std::llround(raw.responses[i].dtresp * raw.dqpcfreq));
        int64_t best = 0;
        for (int64_t t : injected)
            if (best == 0 || std::llabs(t - recorded) < std::llabs(best - recorded)) best = t;
        if (best == 0 || std::llabs(best - recorded) > 200'000'000) continue;  // not one of ours
        const double error = static_cast<double>(recorded - best) / 1e6;
        all.push_back(std::fabs(error));
        const double pressed = static_cast<double>(best - raw.qpcstart) / 1e9;
        for (int32_t f = 0; f < raw.nflashes; ++f) {
            const bv::FlashRecord& fr = raw.flashes[f];
            if (pressed >= fr.dtflash && pressed < fr.dtflash + fr.fdurms / 1000.0) {
                inHold.push_back(std::fabs(error));
                break;
            }
        }
    }
    std::printf("%zu presses injected, %d answers recorded (the others found no flash awaiting one)\n",
                injected.size(), raw.nresps);
    Print("|recorded - pressed|", all);
    Print("  pressed during a hold", inHold);
    if (host.Running()) host.EndRun();
    app.SetRunHost(nullptr);
    XCloseDisplay(dpy);
    std::filesystem::remove_all(dir);
    return 0;
}
