#pragma once
// A message about one field, placed beside the field instead of over it, so the person reads
// the message and still sees what they typed.

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/Prompt.h"

class QWidget;

namespace bv::gui {

// The message box's icon for the core's.
QMessageBox::Icon ToQtIcon(MessageIcon icon);

// Where a message window of `box` (its outer size, frame included) goes for a field at `field`
// (global coordinates) on a screen's `available` area: below the field, else above it, else to
// its right or left, each only where it fits whole; the field is covered only when no side fits.
QPoint MessagePositionBeside(const QRect& field, const QSize& box, const QRect& available);

// A modal message box about `field`, placed by MessagePositionBeside.
void ShowMessageBesideField(const QString& text, const QString& title, MessageIcon icon, QWidget* field);

}  // namespace bv::gui
