#pragma once
// Tells when another window covers the stimulus window on X11. Qt has no obscured state there:
// a window raised over ours without taking the focus changes nothing Qt reports. The X server
// does report it, as VisibilityNotify on a window that asks for visibility changes. On other
// platforms (Wayland, offscreen) this watches nothing.
// Under a compositing window manager the server sees every window as unobscured (they are drawn
// off screen), so there this reports nothing either.

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

namespace bv::gui {

class CoverWatch final : public QAbstractNativeEventFilter {
public:
    // `covered` is called on the GUI thread when `window` becomes partly or fully covered.
    CoverWatch(QWidget& window, std::function<void()> covered);
    ~CoverWatch() override;
    CoverWatch(const CoverWatch&) = delete;
    CoverWatch& operator=(const CoverWatch&) = delete;

    // Asks the X server for the window's visibility changes, adding them to what Qt asks for.
    // Called after each show: the native window exists then, and Qt may have set its own mask.
    void Watch();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> covered_;
    bool active_ = false;  // the platform is xcb
    unsigned watched_ = 0; // the X window asked for, 0 before Watch()
};

}  // namespace bv::gui
