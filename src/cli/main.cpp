// blinkvale-cli: the command-line tool over the Blinkvale core — reading, checking,
// converting, evaluating, exporting and drawing measurement files, simulated tests, and the
// settings file.

#include <CLI/CLI.hpp>

#include "BlinkvaleVersion.h"
#include "Commands.h"
#include "Output.h"
#include "params/ProgramVersion.h"
#include "util/MessageText.h"

int main(int argc, char** argv) {
    bv::cli::InstallStdoutBuffer();
    CLI::App app{"Blinkvale command-line tool: measurement files (.vft) and settings (Blinkvale.ini). "
                 "No command ever replaces an existing file: every output file must be new.",
                 "blinkvale-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", bv::kProgramVersionText);
    // CLI11 quotes a refused value whole; a pasted page of text would bury the message.
    app.failure_message([](const CLI::App* a, const CLI::Error& e) {
        return bv::CutLongWords(CLI::FailureMessage::simple(a, e));
    });
    int status = 0;
    bv::cli::AddInfoCommand(app, status);
    bv::cli::AddConvertCommand(app, status);
    bv::cli::AddSettingsCommand(app, status);
    bv::cli::AddEvaluateCommand(app, status);
    bv::cli::AddExportCommand(app, status);
    bv::cli::AddReportCommand(app, status);
    bv::cli::AddSimulateCommand(app, status);
    bv::cli::AddCompareCommand(app, status);
    bv::cli::AddTrendCommand(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        status = app.exit(e);
    }
    // Output that did not reach its destination is a failure, whatever the command said.
    if (!bv::cli::FinishStdout() && status == 0) status = bv::cli::kExitFailed;
    return status;
}
