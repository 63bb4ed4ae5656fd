#pragma once
// CFramePopup: the full-screen stimulus window. Created once, hidden, at program start; shown
// over the whole primary screen, frameless and on top, for a run or the flash-grid overlay.
//
// The engine draws into a framebuffer image, from the GUI thread (flashes, pause text) and
// from the focus thread (ring frames), under the engine's drawing lock. Presenting copies the
// framebuffer to the window: synchronously from the GUI thread, by a queued request from the
// focus thread. paintEvent takes the drawing lock to read the framebuffer, so nobody presents
// while holding it (docs/architecture.md, "The drawing lock").

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "testrun/RunController.h"

namespace bv {
class QtCanvas;
}

namespace bv::gui {

class CFramePopup final : public QWidget, public StimulusWindow {
    Q_OBJECT
public:
    // `monitor` is the rectangle the window covers, taken once at program start.
    explicit CFramePopup(const ScreenRect& monitor, QWidget* parent = nullptr);
    ~CFramePopup() override;

    // The controller that receives the keys, clicks and timer ticks, and whose engine's drawing
    // lock guards the framebuffer. Set once, before the first run.
    void SetController(RunController* controller) { controller_ = controller; }
    // The OK/Cancel question and the view update, supplied by the program around the window.
    std::function<bool(const std::string&)> askOkCancel;
    std::function<void(CBlinkvaleDoc&)> updateViews;
    std::function<void(CBlinkvaleDoc&)> runEvaluated;
    std::function<void()> leaveColourTable;

    // StimulusSurface
    Canvas& BeginPaint(Rect& area) override;
    void EndPaint() override;
    void PresentNow() override;
    void RequestPresent() override;

    // StimulusWindow
    ScreenRect MonitorRect() const override { return monitor_; }
    void Show() override;
    void MakeTopmost() override;
    void Hide() override;
    int32_t HideCursor() override;
    void ShowCursor() override;
    bool AskOkCancel(const std::string& text) override;
    void LeaveColourTable() override;
    void UpdateViews(CBlinkvaleDoc& doc) override;
    void RunEvaluated(CBlinkvaleDoc& doc) override;
    void PaintFlashOverlay(CBlinkvaleDoc& doc) override;

    // What is on the window now (a copy, taken under the drawing lock during a run).
    QImage Framebuffer() const;
    bool painting() const { return canvas_ != nullptr; }
    // How often the window has been painted (shown the framebuffer) since it was made.
    int paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Losing the screen during a test pauses it: deactivation, minimising, hiding by others.
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    // The focus thread's present request, delivered on the GUI thread.
    void PresentRequested();

private:
    // The engine's drawing lock when the focus thread may be drawing; otherwise the GUI thread
    // is the only one that draws, and the lock (not yet released by the engine at the start of a
    // run) must not be waited for.
    DrawingLock* LockWhileDrawing() const;
    void EnsureFramebuffer();
    // A screen added, removed or changed in size while the window is up.
    void WatchScreen(QScreen* screen);
    void ScreenLost();

    ScreenRect monitor_;
    RunController* controller_ = nullptr;
    QImage framebuffer_;
    QPainter painter_;
    std::unique_ptr<QtCanvas> canvas_;
    std::atomic<bool> presentPending_{false};
    int paints_ = 0;
};

}  // namespace bv::gui
