// blinkvale: the desktop program.

#include <QApplication>

#include <clocale>

#include "gui/app/AppIcon.h"
#include "gui/app/AppInfo.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/testrun/StimulusRunHost.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Qt takes the user's locale from the environment; numbers on pages and in files keep the
    // decimal point (texts such as the date still follow the user's locale).
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QString::fromLatin1(bv::gui::kOrganization));
    QApplication::setApplicationName(QString::fromLatin1(bv::gui::kAppName));
    QApplication::setApplicationVersion(QStringLiteral("2.3.2"));
    QApplication::setWindowIcon(bv::gui::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("blinkvale"));

    bv::gui::CBlinkvaleApp app;
    if (!app.InitInstance(QApplication::arguments())) return app.ExitInstance(1);
    // The hidden full-screen stimulus window with the run controller; it goes before the app.
    bv::gui::CStimulusRunHost runs(app);
    app.SetRunHost(&runs);
    return app.ExitInstance(QApplication::exec());
}
