/*
 * Defines the report subcommand. It opens one measurement, applies the privacy flags to a copy of
 * the user's settings, and draws the measurement page into a new PDF or PNG. Registration keeps
 * the options in a shared object captured by the callback, which CLI11 runs after parsing and
 * which stores Report's exit status in the caller's variable.
 */
#include <memory>

#include "CliDocument.h"
#include "Commands.h"
#include "PageOutput.h"
#include "view/MeasurementPage.h"
#include "view/Grafics.h"
#include "view/PageInput.h"

namespace bv::cli {
namespace {

struct ReportOptions {
    std::string file;
    std::string password;
    // Flags over the settings file's privacy options.
    bool anonymous = false;
    bool notAnonymous = false;
    bool comment = false;
    bool noComment = false;
    PageOutput page;
};

int Report(const ReportOptions& o) {
    // The options and the output name are refused before the file is opened or its password is
    // tried.
    if (const int refused = CheckPageOutput(o.page); refused != 0) return refused;

    CliSession session(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(o.file, status);
    if (doc == nullptr) return status;

    // The privacy options and the saved-measurement count are the user's, as the program prints.
    CParam printing = session.Settings();
    // The excludes() pairs allow at most one flag of each pair; with neither flag, the settings
    // file's value stands.
    if (o.anonymous) printing.banonym = 1;
    if (o.notAnonymous) printing.banonym = 0;
    if (o.comment) printing.bcommnt = 1;
    if (o.noComment) printing.bcommnt = 0;
    // kit and maps are made once and captured by reference; this holds because WritePageOutput
    // draws before Report returns.
    const CGrafics kit(doc->m_param);
    const MapData maps = MapData::From(doc->m_dense);
    // The instruction picture is drawn in the Qt application the output starts.
    return WritePageOutput(o.page, "Blinkvale measurement", [&](Canvas& canvas, const Rect& page, bool paper) {
        // Made inside the drawer, where the Qt application started by WritePageOutput exists.
        const Image picture = RenderInstructionPicture();
        const PageInput in = MakePageInput(*doc, printing, maps, &picture);
        if (paper)
            PrintPage(canvas, page, page, false, in, kit);
        else
            DrawView(canvas, ScreenView(page, kit), in, kit);
    });
}

}  // namespace

void AddReportCommand(CLI::App& app, int& status) {
    // Shared so that the options outlive this function: the callback reads them later, during
    // parsing.
    auto options = std::make_shared<ReportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "report", "Draw the measurement page: as printed (with the protocol) into a PDF, as on screen into a PNG");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    AddPageOutputOptions(*cmd, options->page, true);
    cmd->add_option("--password", options->password, PasswordOptionHelp("Password of an encrypted file"));
    auto* anonymous = cmd->add_flag("--anonymous", options->anonymous,
                                    "Leave out the user block and the file name (default: the settings file's "
                                    "\"Anonymous Print Out\")");
    cmd->add_flag("--no-anonymous", options->notAnonymous, "Print the user block and the file name")
        ->excludes(anonymous);
    auto* comment = cmd->add_flag("--comment", options->comment,
                                  "Show the comment in an anonymous print-out (default: the settings file's \"Still "
                                  "show Comment in Print Out\")");
    cmd->add_flag("--no-comment", options->noComment, "Leave the comment out of an anonymous print-out")
        ->excludes(comment);
    cmd->callback([options, &status] { status = Report(*options); });
}

}  // namespace bv::cli
