/*
 * Implements the `info` subcommand, which reports what a measurement file holds, either as a text
 * summary or as JSON streamed by WriteInfoJson. The file is read through ReadContent with a
 * password prompt, and ReadContent sets the exit status itself when the read fails. The summary
 * combines header fields, parameters, raw counters, page figures and display lines.
 */
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "Commands.h"
#include "InfoJson.h"
#include "Output.h"
#include "compare/DisplayDifferences.h"
#include "view/PageFigures.h"

namespace bv::cli {
namespace {

struct InfoOptions {
    std::string file;
    std::string password;
    bool json = false;
};

// Formats seconds since the epoch in UTC. If the value cannot be converted, the bare number is
// returned instead of a date.
std::string TimeText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return std::to_string(seconds);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

void PrintSummary(const DocumentContent& c) {
    const CParam& p = c.param;
    const CRawdata& r = c.raw;
    // The strong-encryption test is made first, so only other files are labelled by encryption ==
    // 1; any other value reads as plain.
    Printf("File format version %d, %s, payload %lld bytes\n", c.header.version,
                IsStrongFile(c.header)     ? "strongly encrypted (Argon2id, XChaCha20-Poly1305)"
                : c.header.encryption == 1 ? "encrypted"
                                           : "plain", static_cast<long long>(c.header.payloadLength));
    Printf("Measured:        %s\n", TimeText(r.tmeasured).c_str());
    Printf("ID number:       %d   saved ID: %d\n", p.imeasurs, p.imeassav);
    Printf("User:            %s   PC-IP: %s\n", p.usernow.c_str(), p.ipaddr.c_str());
    Printf("Program:         %s\n", p.blnkvers.c_str());
    Printf("Mode:            %s%s\n", p.idynmode ? "dynamic flashes" : "static flashes",
                p.iautomode ? ", automatic calibration" : "");
    Printf("Grid:            %d rows x %d columns, %d scan(s)\n", r.nrows, r.ncols, r.nscans);
    Printf("Flashes:         %d of %d slots, %d responses\n", r.nflashes, r.nslots, r.nresps);
    PrintPageFigures(p.idynmode, p.irepeatm, r);
    const PageFigures f = FiguresOfPage(p.idynmode, p.irepeatm, r);
    Printf("Also:            too early %d   mean of all answers %.1f ms   mean of the valid hits %s"
           "   timing window %.1f ms\n",
           r.nearly, r.davgrt * 1000.0, MillisecondsOrNa(f.validHitMeanSec).c_str(), r.dwindow * 1000.0);
    Printf("Screen:          %d,%d - %d,%d   size %.4g, head distance %.4g\n", r.rcscreen.left, r.rcscreen.top,
                r.rcscreen.right, r.rcscreen.bottom, static_cast<double>(p.fscreen), static_cast<double>(p.fdisthead));
    Printf("Comment:         %s\n", p.comment.c_str());
    for (const std::string& line : DisplayLines(r.display)) Printf("%s\n", line.c_str());
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* cmd = app.add_subcommand("info", "Show what a measurement file holds, as the file reader reads it");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    cmd->add_option("--password", options->password, PasswordOptionHelp("Password of an encrypted file"));
    cmd->add_flag("--json", options->json, "One JSON object: header, param, raw");
    cmd->callback([options, &status] {
        // When StdoutIsInput holds for the file, the command fails before any password is asked
        // for or the file is read.
        if (StdoutIsInput(options->file)) {
            status = kExitFailed;
            return;
        }
        CliPrompt prompt(PasswordFromArgsOrEnv(options->password));
        // A null result means the read failed and status has already been set.
        const std::unique_ptr<ReadOutcome> read = ReadContent(options->file, prompt, status);
        if (!read) return;
        if (options->json) {
            // Streamed: a tree of the whole record would cost many times the file.
            WriteInfoJson(std::cout, read->content);
        } else {
            PrintSummary(read->content);
        }
    });
}

}  // namespace bv::cli
