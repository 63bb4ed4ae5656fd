// blinkvale-cli: the command-line tool over the Blinkvale core — reading, checking,
// converting, evaluating, exporting and drawing measurement files, simulated tests, and the
// settings file.

#include <CLI/CLI.hpp>

#include "BlinkvaleVersion.h"
#include "Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Blinkvale command-line tool: measurement files (.vft) and settings (Blinkvale.ini)",
                 "blinkvale-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", bv::kProgramVersionText);
    int status = 0;
    bv::cli::AddInfoCommand(app, status);
    bv::cli::AddConvertCommand(app, status);
    bv::cli::AddSettingsCommand(app, status);
    bv::cli::AddEvaluateCommand(app, status);
    bv::cli::AddExportCommand(app, status);
    bv::cli::AddReportCommand(app, status);
    bv::cli::AddSimulateCommand(app, status);
    CLI11_PARSE(app, argc, argv);
    return status;
}
