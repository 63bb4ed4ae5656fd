/*
 * Sizes and places windows. FitOnScreen computes a centred rectangle no wider or taller than nine
 * tenths of an available area. PlaceOnScreen picks a screen, asks it for that rectangle and
 * applies it. BringToFront raises a window and asks for the focus.
 */
#include "gui/view/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace bv::gui {

QRect FitOnScreen(const QSize& wanted, const QRect& available) {
    // Integer 9/10 truncates: an available width of 1366 gives 1229, so a wanted 1600 shrinks to
    // 1229 and starts at left + 68.
    const int w = std::max(1, std::min(wanted.width(), available.width() * 9 / 10));
    const int h = std::max(1, std::min(wanted.height(), available.height() * 9 / 10));
    return QRect(available.left() + (available.width() - w) / 2, available.top() + (available.height() - h) / 2, w,
                 h);
}

void PlaceOnScreen(QWidget& window, const QSize& wanted, const QWidget* near) {
    QScreen* screen = near != nullptr ? near->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(wanted);
        return;
    }
    const QRect place = FitOnScreen(wanted, screen->availableGeometry());
    window.resize(place.size());
    window.move(place.topLeft());
}

void BringToFront(QWidget& window) {
    window.raise();
    window.activateWindow();
}

}  // namespace bv::gui
