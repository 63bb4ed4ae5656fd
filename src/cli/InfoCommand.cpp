#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "CliPrompt.h"
#include "Commands.h"
#include "JsonDump.h"
#include "document/DocumentFile.h"
#include "document/PasswordEntry.h"

namespace bv::cli {
namespace {

struct InfoOptions {
    std::string file;
    std::string password;
    bool json = false;
};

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
    std::printf("File format version %d, %s, payload %lld bytes\n", c.header.version,
                c.header.encryption == 1 ? "encrypted" : "plain", static_cast<long long>(c.header.payloadLength));
    std::printf("Measured:        %s\n", TimeText(r.tmeasured).c_str());
    std::printf("ID number:       %d   saved ID: %d\n", p.imeasurs, p.imeassav);
    std::printf("User:            %s   PC-IP: %s\n", p.usernow.c_str(), p.ipaddr.c_str());
    std::printf("Program:         %s\n", p.blnkvers.c_str());
    std::printf("Mode:            %s%s\n", p.idynmode ? "dynamic flashes" : "static flashes",
                p.iautomode ? ", automatic calibration" : "");
    std::printf("Grid:            %d rows x %d columns, %d scan(s)\n", r.nrows, r.ncols, r.nscans);
    std::printf("Flashes:         %d of %d slots, %d responses\n", r.nflashes, r.nslots, r.nresps);
    std::printf("Valid hits:      %d   missed: %d   repeats: %d   outside window: %d   too early: %d\n", r.nhits,
                r.nmissed, r.nrepeats, r.noutside, r.nearly);
    std::printf("Avg. response:   %.1f ms   window: %.1f ms\n", r.davgrt * 1000.0, r.dwindow * 1000.0);
    std::printf("Fixation:        horizontal %.1f %%, vertical %.1f %%\n", static_cast<double>(r.ffixhor),
                static_cast<double>(r.ffixver));
    std::printf("Screen:          %d,%d - %d,%d   size %.4g, head distance %.4g\n", r.rcscreen.left, r.rcscreen.top,
                r.rcscreen.right, r.rcscreen.bottom, static_cast<double>(p.fscreen), static_cast<double>(p.fdisthead));
    std::printf("Comment:         %s\n", p.comment.c_str());
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* cmd = app.add_subcommand("info", "Show what a measurement file holds, as the file reader reads it");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    cmd->add_option("--password", options->password, "Password of an encrypted file (or BLINKVALE_PASSWORD)");
    cmd->add_flag("--json", options->json, "One JSON object: header, param, raw");
    cmd->callback([options, &status] {
        CliPrompt prompt(PasswordFromArgsOrEnv(options->password));
        PasswordSource passwords = [&](int attempt) { return AskPasswordBytes(prompt, attempt > 0); };
        ReadOutcome outcome = ReadDocumentFile(options->file, CParam{}, passwords);
        for (const Status& w : outcome.warnings) std::cerr << w.message << '\n';
        if (!outcome.status) {
            if (!outcome.status.message.empty()) std::cerr << outcome.status.message << '\n';
            std::cerr << kMsgOpenFailed << '\n';
            status = prompt.WrongPassword() ? 3 : 2;
            return;
        }
        if (options->json) {
            Json j = {{"header", HeaderJson(outcome.content.header)},
                                {"param", ParamJson(outcome.content.param)},
                                {"raw", RawJson(outcome.content.raw)}};
            std::cout << j.dump(2) << '\n';
        } else {
            PrintSummary(outcome.content);
        }
    });
}

}  // namespace bv::cli
