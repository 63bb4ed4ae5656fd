/*
 * Implements the `export` subcommand, which writes one row per flash as CSV or JSON, or hands
 * DICOM output to ExportDicom. Rows turns the raw flash records into FlashRow values, and both the
 * CSV and JSON writers then work from that one list. When the file holds catch trials, CSV output
 * appends a second table from CatchCsv. JSON output then becomes an object that also carries the
 * catch events, reliability and the located blind spot. The output is either standard output or a
 * new file that must not already exist.
 */
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "CatchJson.h"
#include "FrameJson.h"
#include "CliDocument.h"
#include "Commands.h"
#include "DicomExport.h"
#include "JsonDump.h"
#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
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
    // Empty when no grid or prompt sequence entry points at the slot, or, for scan, when the grid
    // size is unknown; both are written as an empty cell or null.
    std::optional<int32_t> scan, index;
    bool prompt = false;
    int32_t x = 0, y = 0;
    Degrees deg;
    float size = 0, brightness = 0, durationMs = 0;
    int32_t hit = 0;
    double rtMs = 0;
    std::optional<FrameSlot> frames;  // how it was shown, for a run held on frames
};

// Only the first min(records, nflashes) slots become rows. Indexes come from gridslot first and
// promptslot second, and degrees use the current screen size and head distance.
std::vector<FlashRow> Rows(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    const size_t n = std::min<size_t>(r.flashes.size(), r.nflashes > 0 ? static_cast<size_t>(r.nflashes) : 0);
    // Which sequence entry each slot shows: the latest flash of each grid and prompt index.
    std::vector<std::optional<int32_t>> indexOf(n);
    std::vector<bool> promptOf(n, false);
    // A later grid index overwrites an earlier one for the same slot: gridslot {3, 5, 3} leaves
    // slot 3 with index 2. Slot numbers outside 0..n-1 are ignored.
    for (size_t i = 0; i < r.gridslot.size(); ++i) {
        const int32_t s = r.gridslot[i];
        if (s >= 0 && static_cast<size_t>(s) < n) indexOf[static_cast<size_t>(s)] = static_cast<int32_t>(i);
    }
    // A prompt index is taken only for a slot no grid index claimed, and marks that slot as a
    // prompt.
    for (size_t j = 0; j < r.promptslot.size(); ++j) {
        const int32_t s = r.promptslot[j];
        if (s >= 0 && static_cast<size_t>(s) < n && !indexOf[static_cast<size_t>(s)]) {
            indexOf[static_cast<size_t>(s)] = static_cast<int32_t>(j);
            promptOf[static_cast<size_t>(s)] = true;
        }
    }
    const VisualAngle angle(r.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    // Flashes per scan. An index divided by it gives the scan: with 4 rows and 5 columns, index 45
    // is in scan 2. Prompt indexes are divided the same way.
    const int32_t perScan = r.nrows > 0 && r.ncols > 0 ? r.nrows * r.ncols : 0;
    std::vector<FlashRow> rows;
    for (size_t s = 0; s < n; ++s) {
        const FlashRecord& f = r.flashes[s];
        FlashRow row;
        row.slot = static_cast<int32_t>(s);
        row.index = indexOf[s];
        // A negative stored duration also marks a prompt, even for a slot that no prompt index
        // reached.
        row.prompt = promptOf[s] || f.fdurms < 0;
        if (row.index && perScan > 0) row.scan = *row.index / perScan;
        row.x = f.ix;
        row.y = f.iy;
        row.deg = angle.FromPixels(f.ix, f.iy);
        row.size = f.fsize;
        row.brightness = f.fbright;
        // The duration is written as its magnitude, so -50 and 50 both export as 50 ms.
        row.durationMs = f.fdurms < 0 ? -f.fdurms : f.fdurms;
        row.hit = f.ihit > 0 ? 1 : 0;
        row.rtMs = f.ihit > 0 ? f.drt * 1000.0 : 0.0;
        // Frame details are attached only when the run has them and an entry exists for this slot.
        if (r.frames.present && s < r.frames.entries.size()) row.frames = r.frames.entries[s];
        rows.push_back(row);
    }
    return rows;
}

std::string Csv(const std::vector<FlashRow>& rows) {
    std::ostringstream out;
    // The frame columns only for a run held on frames: other files keep the table they had.
    const bool frames = !rows.empty() && rows.front().frames.has_value();
    out << "slot,scan,index,prompt,x_px,y_px,x_deg,y_deg,size,brightness,duration_ms,hit,response_time_ms"
        << (frames ? ",frames_asked,frames_presented,measured_ms,verdict" : "") << "\n";
    char line[512];
    for (const FlashRow& r : rows) {
        const std::string scan = r.scan ? std::to_string(*r.scan) : "";
        const std::string index = r.index ? std::to_string(*r.index) : "";
        std::snprintf(line, sizeof line, "%d,%s,%s,%d,%d,%d,%.3f,%.3f,%.9g,%.9g,%.9g,%d,%.3f\n", r.slot, scan.c_str(),
                      index.c_str(), r.prompt ? 1 : 0, r.x, r.y, r.deg.x, r.deg.y, static_cast<double>(r.size),
                      static_cast<double>(r.brightness), static_cast<double>(r.durationMs), r.hit,
                      r.hit ? r.rtMs : 0.0);
        std::string text = line;
        if (frames) {
            // Under a frame header, a row without its own entry gets a default FrameSlot, so the
            // column count stays the same.
            const FrameSlot f = r.frames.value_or(FrameSlot{});
            std::snprintf(line, sizeof line, ",%d,%d,%.3f,%s", f.asked, f.presented, static_cast<double>(f.measuredMs),
                          FrameVerdictName(f.verdict));
            // The frame cells go just before the line's trailing newline, which is the last
            // character.
            text.insert(text.size() - 1, line);
        }
        out << text;
    }
    return out.str();
}

// The catch events after the flash table: an empty line, then a header of their own whose first
// column ("catch_kind") no flash row has, so a reader of the flash table can stop at the empty
// line and a spreadsheet shows the two tables one below the other. Cells that do not apply to
// an event (the place of a blank, the answer of a stray press) are empty.
std::string CatchCsv(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    const VisualAngle angle(r.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    std::ostringstream out;
    out << "\ncatch_kind,onset_s,x_px,y_px,x_deg,y_deg,size,brightness,duration_ms,answered,response_time_ms,"
           "grid_index\n";
    char text[512];
    for (const CatchEvent& e : r.catches.events) {
        // Stray presses and blanks have no stimulus drawn, so their position and stimulus cells
        // stay empty.
        const bool drawn = e.kind != CatchKind::StrayPress && e.kind != CatchKind::Blank;
        std::string place = ",,,";
        std::string stimulus = ",,";
        if (drawn) {
            const Degrees d = angle.FromPixels(e.x, e.y);
            std::snprintf(text, sizeof text, "%d,%d,%.3f,%.3f", e.x, e.y, d.x, d.y);
            place = text;
            std::snprintf(text, sizeof text, "%.9g,%.9g,%.9g", static_cast<double>(e.size),
                          static_cast<double>(e.brightness), static_cast<double>(e.durationMs));
            stimulus = text;
        }
        // A stray press leaves both answer cells empty. Other events write 1 or 0, and a response
        // time only when answered.
        std::string answer = ",";
        if (e.kind != CatchKind::StrayPress) {
            std::snprintf(text, sizeof text, "%d,", e.answered ? 1 : 0);
            answer = text;
            if (e.answered) {
                std::snprintf(text, sizeof text, "%.3f", e.rt * 1000.0);
                answer += text;
            }
        }
        const std::string index = e.gridIndex >= 0 ? std::to_string(e.gridIndex) : "";
        // Kind and onset (2 cells), place (4), stimulus (3), answer (2) and grid index (1) make
        // the header's 12 columns.
        std::snprintf(text, sizeof text, "%s,%.6f,", CatchKindName(e.kind), e.onset);
        out << text << place << ',' << stimulus << ',' << answer << ',' << index << '\n';
    }
    return out.str();
}

// The blind spot the run located, in pixels and in the degrees of the flash rows.
Json LocatedBlindSpotJson(const CBlinkvaleDoc& doc) {
    // Pixels come from the run's own record. Degrees and their spreads are added only when
    // MappedBlindSpot also finds the spot with the current screen size and head distance.
    const LocatedBlindSpot& b = doc.m_raw.catches.blindSpot;
    const char* status = b.status == BlindSpotStatus::Found      ? "found"
                         : b.status == BlindSpotStatus::NotFound ? "not found"
                                                                 : "not tried";
    Json j = {{"status", status}};
    if (b.status != BlindSpotStatus::Found) return j;
    // A positive side is written as the right eye; zero or negative as the left.
    j["eye"] = b.side > 0 ? "right" : "left";
    j["x_px"] = Float64(b.x);
    j["y_px"] = Float64(b.y);
    const BlindSpotCheck c = MappedBlindSpot(doc.m_raw, doc.m_param.fscreen, doc.m_param.fdisthead);
    if (c.found) {
        j["x_deg"] = Float64(c.centre.x);
        j["y_deg"] = Float64(c.centre.y);
        j["sd_x_deg"] = Float64(c.uncertainty.x);
        j["sd_y_deg"] = Float64(c.uncertainty.y);
    }
    j["locations"] = b.locations;
    return j;
}

std::string JsonText(const CBlinkvaleDoc& doc, const std::vector<FlashRow>& rows) {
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
        if (r.frames) a.back()["frames"] = FrameSlotJson(*r.frames);
    }
    const CRawdata& raw = doc.m_raw;
    // A file without catch trials keeps the plain array it always had.
    if (!raw.catches.present) return a.dump(2) + "\n";
    Json events = Json::array();
    for (const CatchEvent& e : raw.catches.events)
        events.push_back(CatchEventJson(e, raw, doc.m_param.fscreen, doc.m_param.fdisthead));
    const Json out = {{"flashes", std::move(a)},
                      {"catch_trials", std::move(events)},
                      {"reliability", ReliabilityJson(AssessReliability(raw))},
                      {"blind_spot", LocatedBlindSpotJson(doc)}};
    return out.dump(2) + "\n";
}

int Export(const ExportOptions& o) {
    // DICOM is dispatched before the format check and the output checks, so ExportDicom applies
    // its own rules to `out`.
    if (o.format == "dicom") return ExportDicom(o.file, o.out, o.password, o.dicom);
    if (o.format != "csv" && o.format != "json") {
        std::cerr << "--format takes csv, json or dicom.\n";
        return kExitUsage;
    }
    // An empty `-o` or "-" both mean standard output.
    const bool toStdout = o.out.empty() || o.out == "-";
    if (!toStdout) {
        // The target is checked before the file is opened, so an existing file stops the export
        // before any password prompt or read.
        if (const int taken = CheckNewOutput(o.out); taken != 0) return taken;
    }
    CliSession session(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(o.file, status);
    if (doc == nullptr) return status;
    const std::vector<FlashRow> rows = Rows(*doc);
    std::string text;
    if (o.format == "csv") {
        text = Csv(rows);
        if (doc->m_raw.catches.present) text += CatchCsv(*doc);
    } else {
        text = JsonText(*doc, rows);
    }
    if (toStdout) {
        std::cout << text;
        return 0;
    }
    return WriteNewFile(o.out, text);
}

}  // namespace

void AddExportCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* cmd = app.add_subcommand(
        "export", "One row per flash, for a spreadsheet or R; then the catch trials, when the test had them");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    // Shows the default "csv" in the help text.
    cmd->add_option("--format", options->format, "csv, json or dicom")->capture_default_str();
    cmd->add_option("-o,--output", options->out, "A new output file, never replacing an existing one (default: standard output)");
    cmd->add_option("--password", options->password, PasswordOptionHelp("Password of an encrypted file"));
    AddDicomExportOptions(*cmd, options->dicom);
    cmd->callback([options, &status] { status = Export(*options); });
}

}  // namespace bv::cli
