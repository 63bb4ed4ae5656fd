#pragma once
// The subcommands of blinkvale-cli. Each registers itself on the application and, when run,
// stores its exit status in `status`.

#include <CLI/CLI.hpp>

namespace bv::cli {

void AddInfoCommand(CLI::App& app, int& status);
void AddConvertCommand(CLI::App& app, int& status);
void AddSettingsCommand(CLI::App& app, int& status);
void AddEvaluateCommand(CLI::App& app, int& status);
void AddExportCommand(CLI::App& app, int& status);
void AddReportCommand(CLI::App& app, int& status);
void AddSimulateCommand(CLI::App& app, int& status);
void AddCompareCommand(CLI::App& app, int& status);
void AddTrendCommand(CLI::App& app, int& status);

}  // namespace bv::cli
