// blinkvale: the desktop program.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>

#include "gui/app/AppIcon.h"
#include "gui/app/AppInfo.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/testrun/StimulusRunHost.h"

namespace {

void SetNames() {
    QCoreApplication::setOrganizationName(QString::fromLatin1(bv::gui::kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(bv::gui::kAppName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(bv::kProgramVersion));
}

// The options of the program; the man page blinkvale(1) is made from this --help.
void Describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Blinkvale: a self-administered visual-field test on an ordinary monitor. Without FILE a "
        "new measurement opens; with FILE that measurement (.vft) opens."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A measurement file (.vft) to open."),
                                 QStringLiteral("[FILE]"));
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer on a core application, before any window or display is
    // needed, so that they work on a console (and for help2man at build time). Qt's own options
    // (-platform, -style, ...) are taken off only by QApplication, so errors wait until then.
    {
        QCoreApplication core(argc, argv);
        SetNames();
        QCommandLineParser parser;
        Describe(parser);
        (void)parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version"))) {
            std::printf("%s\n", bv::kProgramVersionText);
            return 0;
        }
    }

    QApplication qapp(argc, argv);
    // Qt takes the user's locale from the environment; numbers on pages and in files keep the
    // decimal point (texts such as the date still follow the user's locale).
    std::setlocale(LC_NUMERIC, "C");
    SetNames();
    QApplication::setWindowIcon(bv::gui::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.blinkvale.Blinkvale"));
    {
        // An unknown option ends here with its message and status 1, before a window opens.
        QCommandLineParser parser;
        Describe(parser);
        parser.process(qapp);
    }

    bv::gui::CBlinkvaleApp app;
    if (!app.InitInstance(QApplication::arguments())) return app.ExitInstance(1);
    // The hidden full-screen stimulus window with the run controller; it goes before the app.
    bv::gui::CStimulusRunHost runs(app);
    app.SetRunHost(&runs);
    return app.ExitInstance(QApplication::exec());
}
