/*
 * Checks and carries out the page output options shared by the drawing commands. CheckPageOutput
 * tests the extension, the PNG size and the paper before any work, and ends with CheckNewOutput.
 * WritePageOutput then prepares Qt's environment, starts a QGuiApplication, renders PDF or PNG
 * bytes by the extension and hands them to WriteNewFile. WritePageOutput parses the size again
 * without checking it, so CheckPageOutput must run first.
 */
#include "PageOutput.h"

#include <QGuiApplication>
#include <QPageSize>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "MeasurementSeries.h"
#include "Output.h"

namespace bv::cli {
namespace {

// The largest PNG page: an 8K screen (7680 × 4320). Beyond it the page only grows its memory
// (4 bytes a pixel) and its time, not what it shows.
constexpr int kMaxSide = 7680;
// Limits the area as well as each side: 7680 × 4320 = 33,177,600 pixels, about 133 MB at 4 bytes
// each, so 7680x7680 passes both side checks but fails this one.
constexpr long long kMaxPixels = 7680LL * 4320;
constexpr int kMinSide = 64;

// "WIDTHxHEIGHT" as a whole, both sides numbers; false for anything else.
bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](std::string_view digits, int& out) {
        // At most 9 digits keeps the value below 10^9, so the int cannot overflow. Leading zeros
        // are accepted ("0064" is 64), while signs, spaces and empty sides fail. Only the first
        // 'x' splits, so "10x20x30" fails on the 'x' in "20x30".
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

}  // namespace

void AddPageOutputOptions(CLI::App& cmd, PageOutput& o, bool required) {
    CLI::Option* out = cmd.add_option("-o,--output", o.out, "A new OUT.pdf or OUT.png, never replacing an existing file");
    if (required) out->required();
    cmd.add_option("--paper", o.paper, "A4 or letter (PDF)")->capture_default_str();
    cmd.add_flag("--landscape", o.landscape, "Landscape page (PDF)");
    cmd.add_option("--size", o.size, "WIDTHxHEIGHT of the PNG, each side 64 to 7680, at most 7680x4320 pixels")
        ->capture_default_str();
}

int CheckPageOutput(const PageOutput& o) {
    if (!HasExtension(o.out, ".pdf") && !HasExtension(o.out, ".png")) {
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
    return CheckNewOutput(o.out);
}

int WritePageOutput(const PageOutput& o, const std::string& title, const PageDrawer& draw) {
    // Drawing text needs a GUI application; no display is needed for images and PDF.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        // Qt wants a private runtime folder and complains on every run without one.
        const std::string runtime = "/tmp/runtime-" + std::to_string(::getuid());
        ::mkdir(runtime.c_str(), 0700);
        // A failed mkdir, for example because the folder already exists, is ignored; the variable
        // is set either way.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    int argc = 1;
    char name[] = "blinkvale-cli";
    char* argv[] = {name, nullptr};
    // argc and argv are locals that live until the function returns, which is as long as qapp.
    QGuiApplication qapp(argc, argv);

    QByteArray bytes;
    if (HasExtension(o.out, ".pdf")) {
        PdfOptions options;
        options.pageSize = QPageSize(o.paper == "letter" ? QPageSize::Letter : QPageSize::A4);
        options.landscape = o.landscape;
        options.title = title;
        bytes = RenderPdf(draw, options);
    } else {
        int width = 0, height = 0;
        // The result is ignored because CheckPageOutput has already accepted o.size.
        ParseSize(o.size, width, height);
        bytes = EncodePng(RenderImage(draw, QSize(width, height)));
    }
    // An empty result is the only failure the renderers report here.
    if (bytes.isEmpty()) {
        FileMessage(o.out, "Could not render the page.");
        return kExitFailed;
    }
    return WriteNewFile(o.out, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace bv::cli
