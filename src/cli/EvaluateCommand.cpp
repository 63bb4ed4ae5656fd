/*
 * Implements the `evaluate` subcommand, which re-evaluates a stored measurement and prints its
 * results as text or as one JSON object. Each `--set` assignment must name one of the analysis
 * keys. The keys are checked before the file is opened, so a bad key never costs a password prompt
 * or a read. With no assignments the document is re-evaluated with its own settings. Otherwise the
 * assignments are applied to a copy of the current parameters, which is checked against what the
 * analysis sheet allows before ApplyAnalysisSettings takes it. The output then reads the
 * re-evaluated raw data, the dense maps and the saved parameters.
 */
#include <cstdio>
#include <iostream>
#include <memory>

#include "AbsoluteJson.h"
#include "CliDocument.h"
#include "Commands.h"
#include "CatchJson.h"
#include "JsonDump.h"
#include "Output.h"
#include "analysis/AbsoluteSensitivity.h"
#include "analysis/BlindSpot.h"
#include "analysis/Reliability.h"
#include "analysis/VisualAngle.h"
#include "params/ParamAssign.h"
#include "settings/PageRules.h"
#include "util/MessageText.h"
#include "view/AbsoluteTexts.h"
#include "view/PageFigures.h"

namespace bv::cli {
namespace {

// Filled by CLI11 during parsing and read once by Evaluate; assignments keeps the `--set` values
// in command-line order.
struct EvaluateOptions {
    std::string file;
    std::string password;
    bool json = false;
    std::vector<std::string> assignments;
};

// The settings an evaluation may be asked to use instead of the stored ones.
constexpr std::string_view kAnalysisKeys[] = {"dtgate",     "windisc", "integr",  "interopt", "irespjmode",
                                              "fldynnorm",  "imaxdly", "fscreen", "fdisthead"};

// The key is everything before the first '='. With no '=', find returns npos and the whole text is
// the key, so "dtgate" alone passes here and is left to AssignParamValue to reject or accept.
bool IsAnalysisKey(std::string_view assignment) {
    const std::string_view key = assignment.substr(0, assignment.find('='));
    for (std::string_view k : kAnalysisKeys) {
        if (k == key) return true;
    }
    return false;
}

// Builds three H x W grids (sensitivity, response time and cell centres in degrees) and one (H+1)
// x (W+1) grid of corner pixels. Degrees use the current fscreen and fdisthead, so a `--set` of
// either moves the centres.
Json MapsJson(const CBlinkvaleDoc& doc) {
    const CDense& d = doc.m_dense;
    const VisualAngle angle(doc.m_raw.rcscreen, doc.m_param.fscreen, doc.m_param.fdisthead);
    Json sens = Json::array(), rt = Json::array(), corners = Json::array(), centres = Json::array();
    for (int32_t i = 0; i < d.H(); ++i) {
        Json srow = Json::array(), rrow = Json::array(), crow = Json::array();
        for (int32_t j = 0; j < d.W(); ++j) {
            srow.push_back(Float32(d.Sensitivity(i, j)));
            rrow.push_back(Float32(d.ResponseTime(i, j)));
            double px = 0, py = 0;
            // k runs over the corners (i,j), (i,j+1), (i+1,j) and (i+1,j+1), each weighted by a
            // quarter; corners at x 0, 10, 0, 10 give a centre x of 5.
            for (int k = 0; k < 4; ++k) {
                const MapPoint p = d.Corner(i + k / 2, j + k % 2);
                px += p.x / 4.0;
                py += p.y / 4.0;
            }
            const Degrees deg = angle.FromPixels(px, py);
            crow.push_back({Float64(deg.x), Float64(deg.y)});
        }
        sens.push_back(std::move(srow));
        rt.push_back(std::move(rrow));
        centres.push_back(std::move(crow));
    }
    // An empty map writes no corner rows at all rather than one row holding the single corner
    // (0,0).
    if (d.W() > 0 && d.H() > 0) {
        for (int32_t i = 0; i <= d.H(); ++i) {
            Json row = Json::array();
            for (int32_t j = 0; j <= d.W(); ++j) row.push_back({d.Corner(i, j).x, d.Corner(i, j).y});
            corners.push_back(std::move(row));
        }
    }
    return {{"W", d.W()},           {"H", d.H()},        {"sensitivity", sens}, {"response_time", rt},
            {"corners", corners}, {"centres_deg", centres}};
}

// The geometry check: found or not, and only when found where, which eye, whether the distance
// fits and which distance would.
Json BlindSpotJson(const CBlinkvaleDoc& doc) {
    // Checks against the saved parameters, not the possibly reassigned ones, so the fit of the
    // head distance reflects the measurement as stored.
    const BlindSpotCheck c = CheckBlindSpot(doc.m_raw, doc.m_paramSaved);
    const char* source = c.source == BlindSpotCheck::Source::Mapped ? "mapped" : "grid";
    if (!c.found) return {{"found", false}, {"source", source}};
    Json j = {{"found", true},
              {"source", source},
              {"x", Float64(c.centre.x)},
              {"y", Float64(c.centre.y)},
              {"eye", c.rightEye ? "right" : "left"},
              {"distance_fits", c.distanceFits},
              {"suggested_distance", Float64(c.suggestedDistance)},
              {"tolerance_deg", Float64(c.tolerance)}};
    // Only a mapped blind spot carries a spread; a grid estimate has none to report.
    if (c.source == BlindSpotCheck::Source::Mapped) {
        j["uncertainty_deg"] = {{"x", Float64(c.uncertainty.x)}, {"y", Float64(c.uncertainty.y)}};
    }
    return j;
}

Json ResultJson(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    Json flashes = Json::array();
    // A negative count is treated as zero, and the count never exceeds the records present:
    // nflashes 120 with 100 records gives 100, and nflashes -1 gives 0.
    const size_t n = std::min<size_t>(r.flashes.size(), r.nflashes > 0 ? static_cast<size_t>(r.nflashes) : 0);
    for (size_t i = 0; i < n; ++i) flashes.push_back({{"ihit", r.flashes[i].ihit}, {"drt", Float64(r.flashes[i].drt)}});
    return {{"davgrt", Float64(r.davgrt)},       {"drtref", Float64(r.drtref)},         {"dwindow", Float64(r.dwindow)},
            {"nhits", r.nhits},         {"noutside", r.noutside},     {"nmissed", r.nmissed},
            {"nrepeats", r.nrepeats},   {"dpromptrt", Float64(r.dpromptrt)},   {"dcentredly", Float64(r.dcentredly)},
            {"fnormused", Float32(r.fnormused)}, {"ffixhor", Float32(r.ffixhor)}, {"ffixver", Float32(r.ffixver)},
            {"flashes", flashes},       {"maps", MapsJson(doc)}, {"blind_spot", BlindSpotJson(doc)},
            {"reliability", ReliabilityJson(AssessReliability(r))},
            {"absolute", AbsoluteFieldJson(AbsoluteSensitivity(r, doc.m_paramSaved))}};
}

// Times are stored in seconds and printed in milliseconds, hence the factors of 1000. The maps
// follow as rows of cells, top row first.
void PrintText(const CBlinkvaleDoc& doc) {
    const CRawdata& r = doc.m_raw;
    PrintPageFigures(doc.m_run.idynmode, doc.m_run.irepeatm, r);
    PrintReliability(r);
    const PageFigures f = FiguresOfPage(doc.m_run.idynmode, doc.m_run.irepeatm, r);
    Printf("Mean of all answers: %.1f ms   mean of the valid hits: %s   reference: %.1f ms   window: %.1f ms\n",
           r.davgrt * 1000, MillisecondsOrNa(f.validHitMeanSec).c_str(), r.drtref * 1000, r.dwindow * 1000);
    Printf("Prompt response time: %.1f ms   delay at the centre: %.1f ms   used value: %.6g\n", r.dpromptrt * 1000,
           r.dcentredly * 1000, static_cast<double>(r.fnormused));
    Printf("%s\n", MeanSensitivityLine(AbsoluteSensitivity(r, doc.m_paramSaved)).c_str());
    const CDense& d = doc.m_dense;
    Printf("Maps: %d x %d cells\n", d.W(), d.H());
    for (const char* which : {"Sensitivity", "Response time"}) {
        Printf("%s (0..1, top row first):\n", which);
        for (int32_t i = 0; i < d.H(); ++i) {
            for (int32_t j = 0; j < d.W(); ++j) {
                // The two labels differ in their first letter, so 'S' selects the sensitivity map
                // and anything else the response-time map.
                const float v = which[0] == 'S' ? d.Sensitivity(i, j) : d.ResponseTime(i, j);
                Printf(" %5.3f", static_cast<double>(v));
            }
            Printf("\n");
        }
    }
}

// What the analysis sheet would not let a user choose for this measurement.
static Status CheckAnalysisChange(const CBlinkvaleDoc& doc, const CParam& values) {
    // The integration index is checked only when it changes, against the list size for the saved
    // grid's row count: with 5 entries, 0 to 4 are accepted. An unchanged value passes even if it
    // lies outside that range.
    const int entries = IntegrationListSize(doc.m_paramSaved.nflashy);
    if (values.integr != doc.m_param.integr && (values.integr < 0 || values.integr >= entries)) {
        return Status::Fail("integr: Enter an integer between 0 and " + std::to_string(entries - 1) +
                            ". (the measurement's grid has " + std::to_string(doc.m_paramSaved.nflashy) + " rows)");
    }
    // When m_acceptsMeasurement is 0 and isphere is 2, both fscreen and fdisthead must keep their
    // current values. Any change to either is refused.
    const bool locked = doc.m_acceptsMeasurement == 0 && doc.m_param.isphere == 2;
    if (locked && (values.fscreen != doc.m_param.fscreen || values.fdisthead != doc.m_param.fdisthead)) {
        return Status::Fail("fscreen, fdisthead: a measurement made with spherical correction keeps its geometry.");
    }
    return Status::Ok();
}

int Evaluate(const EvaluateOptions& o) {
    // All keys are validated before the session is created, so a rejected key exits with status 1
    // without reading the file.
    for (const std::string& a : o.assignments) {
        if (!IsAnalysisKey(a)) {
            std::cerr << "Only the analysis settings dtgate, windisc, integr, interopt, irespjmode, fldynnorm, "
                         "imaxdly, fscreen and fdisthead can be set here (got \""
                      << CutForMessage(a) << "\").\n";
            return 1;
        }
    }
    CliSession session(PasswordFromArgsOrEnv(o.password));
    int status = 0;
    CBlinkvaleDoc* doc = session.Open(o.file, status);
    if (doc == nullptr) return status;
    // With no assignments the stored settings are reused. The branch below never touches the
    // document until every assignment and the combined check have passed.
    if (o.assignments.empty()) {
        doc->ReevaluateMeasurement();
    } else {
        // A copy, so that a failure midway leaves doc->m_param untouched.
        CParam values = doc->m_param;
        for (const std::string& a : o.assignments) {
            const Status s = AssignParamValue(values, a);
            if (!s) {
                std::cerr << s.message << '\n';
                return 1;
            }
        }
        const Status s = CheckAnalysisChange(*doc, values);
        if (!s) {
            std::cerr << s.message << '\n';
            return 1;
        }
        // A new screen size moves the resolution with it, as on the calibration page.
        if (values.fscreen != doc->m_param.fscreen) values.fpixpcm = ResolutionFor(doc->m_raw.rcscreen, values.fscreen);
        doc->ApplyAnalysisSettings(values);
    }
    // Both outputs read the document after re-evaluation, so they show the new results, not those
    // stored in the file.
    if (o.json) {
        std::cout << ResultJson(*doc).dump(2) << '\n';
    } else {
        PrintText(*doc);
    }
    return 0;
}

}  // namespace

void AddEvaluateCommand(CLI::App& app, int& status) {
    // Held by shared_ptr because the callback outlives this function. status is captured by
    // reference and must live until parsing has finished.
    auto options = std::make_shared<EvaluateOptions>();
    CLI::App* cmd = app.add_subcommand("evaluate", "Evaluate a measurement again and build its maps");
    cmd->add_option("FILE", options->file, "The .vft file")->required();
    cmd->add_option("--password", options->password, PasswordOptionHelp("Password of an encrypted file"));
    cmd->add_flag("--json", options->json, "One JSON object with the results and the maps");
    cmd->add_option("--set", options->assignments, "KEY=VALUE: an analysis setting to use instead of the stored one");
    cmd->callback([options, &status] { status = Evaluate(*options); });
}

}  // namespace bv::cli
