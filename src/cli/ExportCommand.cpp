#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "CliDocument.h"
#include "Commands.h"
#include "DicomExport.h"
#include "JsonDump.h"
#include "analysis/VisualAngle.h"
#include "Output.h"

namespace bv::cli {
namespace {

struct ExportOptions {
    std::string file;
    std::string format = "csv";
    std::string out;
    std::string password;
    DicomCliOptions dicom;
};

// One flash as a researcher wants it: where it was, what it was, and the answer.
struct FlashRow {
    int32_t slot = 0;
    std::optional<int32_t> scan, index;
    bool prompt = false;
    int32_t x = 0, y = 0;
    Degrees deg;
    float size = 0, brightness = 0, durationMs = 0;
    int32_t hit = 0;
    double rtMs = 0;
};

std::vector<FlashRow> Rows(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    const size_t n = std::min<size_t>(r.flashes.size(), r.nflashes > 0 ? static_cast<size_t>(r.nflashes) : 0);
    // Which sequence entry each slot shows: the latest flash of each grid and prompt index.
    std::vector<std::optional<int32_t>> indexOf(n);
    std::vector<bool> promptOf(n, false);
    for (size_t i = 0; i < r.gridslot.size(); ++i) {
        const int32_t s = r.gridslot[i];
        if (s >= 0 && static_cast<size_t>(s) < n) indexOf[static_cast<size_t>(s)] = static_cast<int32_t>(i);
    }
    for (size_t j = 0; j < r.promptslot.size(); ++j) {
        const int32_t s = r.promptslot[j];
        if (s >= 0 && static_cast<size_t>(s) < n && !indexOf[static_cast<size_t>(s)]) {
            indexOf[static_cast<size_t>(s)] = static_cast<int32_t>(j);
            promptOf[static_cast<size_t>(s)] = true;
        }
    }
    const VisualAngle angle(r.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    const int32_t perScan = r.nrows > 0 && r.ncols > 0 ? r.nrows * r.ncols : 0;
    std::vector<FlashRow> rows;
    for (size_t s = 0; s < n; ++s) {
        const FlashRecord& f = r.flashes[s];
        FlashRow row;
        row.slot = static_cast<int32_t>(s);
        row.index = indexOf[s];
        row.prompt = promptOf[s] || f.fdurms < 0;
        if (row.index && perScan > 0) row.scan = *row.index / perScan;
        row.x = f.ix;
        row.y = f.iy;
        row.deg = angle.FromPixels(f.ix, f.iy);
        row.size = f.fsize;
        row.brightness = f.fbright;
        row.durationMs = f.fdurms < 0 ? -f.fdurms : f.fdurms;
        row.hit = f.ihit > 0 ? 1 : 0;
        row.rtMs = f.ihit > 0 ? f.drt * 1000.0 : 0.0;
        rows.push_back(row);
    }
    return rows;
}

std::string Csv(const std::vector<FlashRow>& rows) {
    std::ostringstream out;
    out << "slot,scan,index,prompt,x_px,y_px,x_deg,y_deg,size,brightness,duration_ms,hit,response_time_ms\n";
    char line[512];
    for (const FlashRow& r : rows) {
        const std::string scan = r.scan ? std::to_string(*r.scan) : "";
        const std::string index = r.index ? std::to_string(*r.index) : "";
        std::snprintf(line, sizeof line, "%d,%s,%s,%d,%d,%d,%.3f,%.3f,%.9g,%.9g,%.9g,%d,%.3f\n", r.slot, scan.c_str(),
                      index.c_str(), r.prompt ? 1 : 0, r.x, r.y, r.deg.x, r.deg.y, static_cast<double>(r.size),
                      static_cast<double>(r.brightness), static_cast<double>(r.durationMs), r.hit,
                      r.hit ? r.rtMs : 0.0);
        out << line;
    }
    return out.str();
}

std::string JsonText(const std::vector<FlashRow>& rows) {
    Json a = Json::array();
    for (const FlashRow& r : rows) {
        a.push_back({{"slot", r.slot},
                     {"scan", r.scan ? Json(*r.scan) : Json(nullptr)},
                     {"index", r.index ? Json(*r.index) : Json(nullptr)},
                     {"prompt", r.prompt},
                     {"x_px", r.x},
                     {"y_px", r.y},
                     {"x_deg", Float64(r.deg.x)},
                     {"y_deg", Float64(r.deg.y)},
                     {"size", Float32(r.size)},
                     {"brightness", Float32(r.brightness)},
                     {"duration_ms", Float32(r.durationMs)},
                     {"hit", r.hit},
                     {"response_time_ms", r.hit ? Float64(r.rtMs) : Json(nullptr)}});
    }
    return a.dump(2) + "\n";
}

int Export(const ExportOptions& o) {
    if (o.format == "dicom") return ExportDicom(o.file, o.out, o.password, o.dicom);
    if (o.format != "csv" && o.format != "json") {
        std::cerr << "--format takes csv, json or dicom.\n";
        return kExitUsage;
    }
    const bool toStdout = o.out.empty() || o.out == "-";
    if (!toStdout) {
        if (const int taken = CheckNewOutput(o.out); taken != 0) return taken;
    }
    CliSession session(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(o.file, status);
    if (doc == nullptr) return status;
    const std::vector<FlashRow> rows = Rows(*doc);
    const std::string text = o.format == "csv" ? Csv(rows) : JsonText(rows);
    if (toStdout) {
        std::cout << text;
        return 0;
    }
    return WriteNewFile(o.out, text);
}

}  // namespace

void AddExportCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand("export", "One row per flash, for a spreadsheet or R");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    cmd->add_option("--format", options->format, "csv, json or dicom")->capture_default_str();
    cmd->add_option("-o,--output", options->out, "A new output file, never replacing an existing one (default: standard output)");
    cmd->add_option("--password", options->password, "Password of an encrypted file (or BLINKVALE_PASSWORD)");
    AddDicomExportOptions(*cmd, options->dicom);
    cmd->callback([options, &status] { status = Export(*options); });
}

}  // namespace bv::cli
