/*
 * Native event filter that, on the xcb platform, adds visibility changes to a window's X event
 * mask and calls a callback when the server reports the window as no longer unobscured. The
 * constructor installs the filter only on xcb. Watch must run once the native window exists, and
 * watched_ stays 0 until then, so before that the filter only lets events through.
 */
#include "gui/testrun/CoverWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace bv::gui {

CoverWatch::CoverWatch(QWidget& window, std::function<void()> covered)
    : window_(window), covered_(std::move(covered)) {
    active_ = QGuiApplication::platformName() == QLatin1String("xcb");
    // On any other platform no filter is installed and Watch returns at once.
    if (active_) QCoreApplication::instance()->installNativeEventFilter(this);
}

CoverWatch::~CoverWatch() {
    // The application object may already be destroyed; then there is no filter to remove.
    if (active_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void CoverWatch::Watch() {
    if (!active_) return;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(window_.winId());
    // The event mask is per client and replaced as a whole: keep what Qt selected.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    // If the query fails, the mask is left unchanged and nothing is watched.
    if (attributes == nullptr) return;
    // OR-ing keeps every bit Qt already selected; setting only the visibility bit would cancel
    // Qt's own events for this client.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    // The reply is allocated by xcb and is released with free.
    std::free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    // Sends the request now instead of leaving it buffered.
    xcb_flush(connection);
    // Set only after the mask change, so the filter starts matching just then.
    watched_ = window;
#endif
}

bool CoverWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) {
    (void)result;
    if (watched_ == 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit of response_type marks events sent by another client; masking it treats those
    // like server events.
    if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    // Both partly and fully obscured states call covered_; an empty callback is skipped.
    if (visibility->window == watched_ && visibility->state != XCB_VISIBILITY_UNOBSCURED && covered_) covered_();
    // Qt sees the event too.
    return false;
}

}  // namespace bv::gui
