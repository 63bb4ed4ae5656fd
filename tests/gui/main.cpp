// The Qt tests (GUI and stimulus window) need an application object; without a display the
// offscreen platform serves.
// The desktop program's tests need widgets, so it is a QApplication. QSettings (the recent-file
// list) is pointed at a fresh folder, so no test reads or changes the user's own.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string config = (std::filesystem::temp_directory_path() / "blinkvale-gui-config-XXXXXX").string();
    if (mkdtemp(config.data()) != nullptr) qputenv("XDG_CONFIG_HOME", config.c_str());
    qunsetenv("BLINKVALE_UPDATE_URL");
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        // Tests close main windows without ending anything.
        QApplication::setQuitOnLastWindowClosed(false);
        status = RUN_ALL_TESTS();
    }
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return status;
}
