#pragma once
// Windows that open whole on the screen: a wished size cut to what the screen offers (less its
// panels) and the window centred there, so that no part of it, title bar included, lies below the
// screen's edge.

#include <QRect>
#include <QSize>

class QWidget;

namespace bv::gui {

// The window's place (client size at its frame's top-left) for `wanted` on `available`: at most
// 90 % of each side, which leaves room for the window system's frame, centred.
QRect FitOnScreen(const QSize& wanted, const QRect& available);

// Resizes and moves `window` so: on the screen of `near` (else the primary screen).
void PlaceOnScreen(QWidget& window, const QSize& wanted, const QWidget* near);

// Brings `window` back to the front after a dialog of the main window has given it the focus.
void BringToFront(QWidget& window);

}  // namespace bv::gui
