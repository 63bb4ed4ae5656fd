#include "gui/platform/FieldMessage.h"

#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

namespace bv::gui {
namespace {

constexpr int kGap = 8;

// The box knows its size only once it lays itself out for showing; it is moved then, before
// the window system maps it.
class BesideFieldBox final : public QMessageBox {
public:
    BesideFieldBox(Icon icon, const QString& title, const QString& text, QWidget* field)
        : QMessageBox(icon, title, text, QMessageBox::Ok, field->window()), field_(field) {
        setTextFormat(Qt::PlainText);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (event->spontaneous()) return;
        const QRect fieldRect(field_->mapToGlobal(QPoint(0, 0)), field_->size());
        // Our own frame is not known before the window is mapped, and the window system places
        // the window's inside where we ask: the window the field is in has the same frame.
        const QWidget* owner = field_->window();
        const QRect inside = owner->geometry();
        const QRect outside = owner->frameGeometry();
        const QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                             outside.right() - inside.right(), outside.bottom() - inside.bottom());
        const QScreen* screen = owner->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), size() * 4);
        const QPoint corner = MessagePositionBeside(fieldRect, size().grownBy(frame), available);
        setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size()));
    }

private:
    QWidget* field_;
};

}  // namespace

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Exclamation:
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

QPoint MessagePositionBeside(const QRect& field, const QSize& box, const QRect& available) {
    const int w = box.width();
    const int h = box.height();
    const int x = std::clamp(field.left(), available.left(), std::max(available.left(), available.right() + 1 - w));
    const int y = std::clamp(field.top(), available.top(), std::max(available.top(), available.bottom() + 1 - h));
    const QPoint candidates[] = {
        {x, field.bottom() + 1 + kGap},  // below
        {x, field.top() - kGap - h},     // above
        {field.right() + 1 + kGap, y},   // right
        {field.left() - kGap - w, y},    // left
    };
    for (const QPoint& p : candidates) {
        if (available.contains(QRect(p, box))) return p;
    }
    return {x, y};
}

void ShowMessageBesideField(const QString& text, const QString& title, MessageIcon icon, QWidget* field) {
    BesideFieldBox box(ToQtIcon(icon), title, text, field);
    box.exec();
}

}  // namespace bv::gui
