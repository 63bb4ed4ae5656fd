// A message about a field stands beside the field, never over it: below, else above, else to a
// side, and always on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/platform/FieldMessage.h"
#include "gui/platform/QtPrompt.h"

namespace bv::gui {
namespace {

TEST(FieldMessage, StandsBesideTheFieldWhereverItFits) {
    const QRect screen(0, 0, 1280, 720);
    const QSize box(300, 120);
    struct Case {
        const char* where;
        QRect field;
    };
    const Case cases[] = {
        {"top left", QRect(10, 10, 100, 24)},
        {"near the bottom", QRect(500, 650, 100, 24)},
        {"at the right edge", QRect(1200, 300, 80, 24)},
        {"a tall field", QRect(100, 20, 100, 680)},
        {"a tall field at the right", QRect(1100, 20, 100, 680)},
    };
    for (const Case& c : cases) {
        const QRect placed(MessagePositionBeside(c.field, box, screen), box);
        EXPECT_TRUE(screen.contains(placed)) << c.where;
        EXPECT_FALSE(placed.intersects(c.field)) << c.where;
    }
    // Below when there is room: the eye goes on down the page.
    EXPECT_GT(MessagePositionBeside(QRect(10, 10, 100, 24), box, screen).y(), 34);
    // No side has room: on the screen, even if over the field.
    EXPECT_TRUE(screen.contains(QRect(MessagePositionBeside(QRect(0, 0, 1280, 720), box, screen), box)));
}

TEST(FieldMessage, TheRealBoxDoesNotCoverItsField) {
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    window.resize(400, 60);
    window.move(100, 100);
    window.show();
    QApplication::processEvents();

    QRect boxRect;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Distance: Enter a number between 1 and 100."));
        boxRect = box->frameGeometry();
        box->accept();
    });
    QtPrompt prompt;
    prompt.ShowFieldMessage("Distance: Enter a number between 1 and 100.", "Blinkvale", MessageIcon::Exclamation, field);
    ASSERT_TRUE(boxRect.isValid());
    const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
    EXPECT_FALSE(boxRect.intersects(fieldRect)) << boxRect.x() << "," << boxRect.y() << " over " << fieldRect.x()
                                                << "," << fieldRect.y();
    EXPECT_TRUE(field->screen()->availableGeometry().contains(boxRect));
}

}  // namespace
}  // namespace bv::gui
