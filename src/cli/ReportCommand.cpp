#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "Commands.h"
#include "Output.h"
#include "qtcanvas/PageRender.h"
#include "view/Grafics.h"
#include "view/PageInput.h"

namespace bv::cli {
namespace {

struct ReportOptions {
    std::string file;
    std::string out;
    std::string password;
    std::string paper = "A4";
    bool landscape = false;
    std::string size = "1600x1000";
    bool anonymous = false;
};

// The largest PNG page: an 8K screen (7680 × 4320). Beyond it the page only grows its memory
// (4 bytes a pixel) and its time, not what it shows.
constexpr int kMaxSide = 7680;
constexpr long long kMaxPixels = 7680LL * 4320;
constexpr int kMinSide = 64;

// "WIDTHxHEIGHT" as a whole, both sides numbers; false for anything else.
bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](std::string_view digits, int& out) {
        if (digits.empty() || digits.size() > 9) return false;
        out = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    const std::string_view all(text);
    return number(all.substr(0, x), width) && number(all.substr(x + 1), height);
}

bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    std::string end = s.substr(s.size() - tail.size());
    for (auto& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == tail;
}

int Report(const ReportOptions& o) {
    const bool pdf = EndsWith(o.out, ".pdf");
    if (!pdf && !EndsWith(o.out, ".png")) {
        std::cerr << "The output must be a .pdf or a .png file.\n";
        return kExitUsage;
    }
    int width = 0, height = 0;
    if (!ParseSize(o.size, width, height) || width < kMinSide || height < kMinSide || width > kMaxSide ||
        height > kMaxSide || static_cast<long long>(width) * height > kMaxPixels) {
        std::cerr << "--size takes WIDTHxHEIGHT in pixels, each side 64 to 7680 and at most 7680x4320 pixels in "
                     "all (an 8K screen), e.g. 1600x1000.\n";
        return kExitUsage;
    }
    if (o.paper != "A4" && o.paper != "letter") {
        std::cerr << "--paper takes A4 or letter.\n";
        return kExitUsage;
    }
    if (const int taken = CheckNewOutput(o.out); taken != 0) return taken;

    CliSession session(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(o.file, status);
    if (doc == nullptr) return status;

    // Drawing text needs a GUI application; no display is needed for images and PDF.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        // Qt wants a private runtime folder and complains on every run without one.
        const std::string runtime = "/tmp/runtime-" + std::to_string(::getuid());
        ::mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    int argc = 1;
    char name[] = "blinkvale-cli";
    char* argv[] = {name, nullptr};
    QGuiApplication qapp(argc, argv);

    CParam printing = doc->app.theParam;
    if (o.anonymous) printing.banonym = 1;
    const CGrafics kit(doc->m_param);
    const MapData maps = MapData::From(doc->m_dense);
    const Image picture = RenderInstructionPicture();
    const PageInput in = MakePageInput(*doc, printing, maps, &picture);
    QByteArray bytes;
    if (pdf) {
        PdfOptions options;
        options.pageSize = QPageSize(o.paper == "letter" ? QPageSize::Letter : QPageSize::A4);
        options.landscape = o.landscape;
        bytes = RenderPagePdf(in, kit, options);
    } else {
        ImageOptions options;
        options.size = QSize(width, height);
        const QImage image = RenderPageImage(in, kit, options);
        QBuffer buffer(&bytes);
        if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) bytes.clear();
    }
    if (bytes.isEmpty()) {
        FileMessage(o.out, "Could not render the page.");
        return kExitFailed;
    }
    return WriteNewFile(o.out, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace

void AddReportCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<ReportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "report", "Draw the measurement page: as printed (with the protocol) into a PDF, as on screen into a PNG");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    cmd->add_option("-o,--output", options->out, "A new OUT.pdf or OUT.png, never replacing an existing file")->required();
    cmd->add_option("--password", options->password, "Password of an encrypted file (or BLINKVALE_PASSWORD)");
    cmd->add_option("--paper", options->paper, "A4 or letter (PDF)")->capture_default_str();
    cmd->add_flag("--landscape", options->landscape, "Landscape page (PDF)");
    cmd->add_option("--size", options->size, "WIDTHxHEIGHT of the PNG, each side 64 to 7680, at most 7680x4320 pixels")->capture_default_str();
    cmd->add_flag("--anonymous", options->anonymous, "Leave out the user block and the file name");
    cmd->callback([options, &status] { status = Report(*options); });
}

}  // namespace bv::cli
