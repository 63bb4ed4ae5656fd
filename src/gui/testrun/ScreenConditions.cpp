#include "gui/testrun/ScreenConditions.h"

#include <QScreen>

#include "platform/DisplaySystem.h"

namespace bv::gui {

DisplayConditions ReadScreenConditions(const QScreen* screen, const ScreenRect& rect) {
    DisplayProbe probe;
    // The connector's mode is in device pixels; the window's rectangle is in Qt's logical ones.
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    probe.screenWidth = static_cast<int32_t>((rect.right - rect.left) * ratio + 0.5);
    probe.screenHeight = static_cast<int32_t>((rect.bottom - rect.top) * ratio + 0.5);
    DisplayConditions d = ReadSystemDisplay(probe);
    if (screen == nullptr) return d;
    if (d.refreshHz <= 0 && screen->refreshRate() > 0) d.refreshHz = screen->refreshRate();
    if (d.width <= 0) {
        d.width = probe.screenWidth;
        d.height = probe.screenHeight;
    }
    // Qt's identity only where the kernel gave none and the connector was not left ambiguous.
    if (d.connector.empty() && d.match != ConnectorMatch::Ambiguous) d.connector = screen->name().toStdString();
    if (d.maker.empty() && d.model.empty() && d.match != ConnectorMatch::Ambiguous) {
        d.maker = screen->manufacturer().toStdString();
        d.model = screen->model().toStdString();
        if (d.serial.empty()) d.serial = screen->serialNumber().toStdString();
    }
    return d;
}

}  // namespace bv::gui
