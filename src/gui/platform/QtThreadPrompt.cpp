/*
 * Queues each message to target_'s GUI thread, where the wrapped prompt shows it, and returns to
 * the caller at once.
 */
#include "gui/platform/QtThreadPrompt.h"

#include <QMetaObject>
#include <QObject>

namespace bv::gui {

void QtThreadPrompt::ShowMessage(const std::string& text, const std::string& title, MessageIcon icon) {
    bv::Prompt* prompt = &prompt_;
    QMetaObject::invokeMethod(
        target_, [prompt, text, title, icon] { prompt->ShowMessage(text, title, icon); }, Qt::QueuedConnection);
}

}  // namespace bv::gui
