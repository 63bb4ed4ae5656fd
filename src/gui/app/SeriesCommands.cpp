/*
 * Implements Compare and Trend. Each command asks for files, checks their count and passes them to
 * Read. Read opens each file as a temporary document, keeps its facts, applies the eye rule and
 * gathers every warning into one message. The result goes into a shared const page-data object,
 * which a drawing lambda captures together with a graphics kit built from the current parameters.
 * Show opens a CSeriesWindow that draws the page through that lambda. Every refusal shows a
 * message and returns null.
 */
#include "gui/app/SeriesCommands.h"

#include <QFileInfo>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/EyeRule.h"
#include "compare/MeasurementFacts.h"
#include "document/AppState.h"
#include "document/Document.h"
#include "gui/app/BlinkvaleApp.h"
#include "gui/platform/QtPrompt.h"
#include "gui/view/SeriesWindow.h"
#include "view/SeriesPages.h"

namespace bv::gui {
namespace {

constexpr const char* kCompareTitle = "Compare";
constexpr const char* kTrendTitle = "Trend";

// The measurements in the order the files were chosen, and the eye the rule decided, if it decided
// one.
struct ReadSeries {
    std::vector<MeasurementFacts> measurements;
    std::optional<TestedEye> eye;
};

// Each file read as File › Open reads it; nothing when one cannot be used (the reason shown).
std::optional<ReadSeries> Read(CBlinkvaleApp& app, const std::vector<std::string>& paths, const char* title) {
    GuiPrompt& prompt = app.Prompt();
    ReadSeries series;
    for (const std::string& path : paths) {
        // A fresh document for each file, destroyed at the end of the iteration; only its facts
        // outlive it.
        CBlinkvaleDoc doc(app.State());
        // The document has said why (an aborted password question says nothing).
        if (!doc.OnOpenDocument(path)) return std::nullopt;
        series.measurements.push_back(FactsOf(doc, path));
        // A file that opens but has no field stops the whole series, and the remaining files are
        // not read.
        if (series.measurements.back().field.Empty()) {
            prompt.ShowMessage(NoFieldMessage(path), title, MessageIcon::Exclamation);
            return std::nullopt;
        }
    }
    // The same rule as the command-line tool's: the located blind spot, the comment, the grid's
    // blind spot.
    const EyeDecision eye = DecideEyeOf(std::nullopt, series.measurements);
    if (!eye.ok) {
        prompt.ShowMessage(eye.error, title, MessageIcon::Exclamation);
        return std::nullopt;
    }
    // One message for everything the person should know before reading the page; a file of low
    // reliability is named, never refused.
    const std::vector<std::string> low = LowReliabilityWarnings(series.measurements);
    // Warnings never stop the page. For example, one eye warning and one low-reliability file give
    // the eye warning, a blank line, the file's warning, a blank line and the closing note.
    if (!eye.warnings.empty() || !low.empty()) {
        std::string text;
        for (const std::string& w : eye.warnings) text += w + "\n";
        if (eye.unnamed) text += "\nName the eye (left or right) in each measurement's comment to have it checked.\n";
        if (!low.empty() && !eye.warnings.empty()) text += "\n";
        for (const std::string& w : low) text += w + "\n";
        if (!low.empty())
            text += "\nChanges shown for a measurement of low reliability may come from its answers rather than from "
                    "the field.";
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Trailing line ends have been cut above, so the message ends on its last sentence.
        prompt.ShowMessage(text, title, MessageIcon::Warning);
    }
    series.eye = eye.eye;
    return series;
}

CSeriesWindow* Show(CBlinkvaleApp& app, QWidget* parent, const QString& title, const std::string& baseName,
                    PageDrawer draw) {
    // The window is created with `parent` and shown at once; the pointer goes back to the
    // command's caller.
    auto* window = new CSeriesWindow(app, title, baseName, std::move(draw), parent);
    window->show();
    window->activateWindow();
    return window;
}

// Only the file name, without its folder, goes into the window title.
QString FileName(const std::string& path) { return QFileInfo(FromLocalPath(path)).fileName(); }

}  // namespace

CSeriesWindow* CompareMeasurements(CBlinkvaleApp& app, QWidget* parent) {
    const std::vector<std::string> paths = app.Prompt().AskMeasurementPaths("Compare: choose two measurements");
    // An empty list means the dialog was cancelled, so nothing is shown.
    if (paths.empty()) return nullptr;
    // Any count other than two is refused and named: three files give "(3 were chosen)".
    if (paths.size() != 2) {
        app.Prompt().ShowMessage("Choose exactly two measurements to compare (" + std::to_string(paths.size()) +
                                     " were chosen).",
                                 kCompareTitle, MessageIcon::Exclamation);
        return nullptr;
    }
    std::optional<ReadSeries> s = Read(app, paths, kCompareTitle);
    if (!s) return nullptr;
    // Held through a shared_ptr to const, so every copy of the drawing lambda reads the same page
    // data.
    auto data = std::make_shared<const ComparePageData>(
        MakeComparePage(s->measurements[0], s->measurements[1], s->eye));
    // Cells come only where the two fields overlap, so an empty list means there is nothing to
    // draw.
    if (data->comparison.cells.empty()) {
        app.Prompt().ShowMessage("The two fields do not overlap: no cell to compare.", kCompareTitle,
                                 MessageIcon::Exclamation);
        return nullptr;
    }
    // Captured by value into the lambda together with the data.
    const CGrafics kit(app.State().theParam);
    return Show(app, parent, QStringLiteral("Compare %1 - %2").arg(FileName(paths[0]), FileName(paths[1])),
                "Comparison", [data, kit](Canvas& canvas, const Rect& page, bool paper) {
                    DrawComparePage(canvas, page, *data, kit, paper);
                });
}

CSeriesWindow* TrendOfMeasurements(CBlinkvaleApp& app, QWidget* parent) {
    const std::vector<std::string> paths =
        app.Prompt().AskMeasurementPaths("Trend: choose three or more measurements of one eye");
    if (paths.empty()) return nullptr;
    // TooFewForTrend answers with an empty string when the count is enough, otherwise with the
    // message to show.
    if (const std::string few = TooFewForTrend(paths.size()); !few.empty()) {
        app.Prompt().ShowMessage(few, kTrendTitle, MessageIcon::Exclamation);
        return nullptr;
    }
    std::optional<ReadSeries> s = Read(app, paths, kTrendTitle);
    if (!s) return nullptr;
    std::string error;
    // A trend that cannot be computed gives nullopt, with its reason in `error`. The default
    // options are used.
    const std::optional<SeriesTrend> trend = TrendOfSeries(s->measurements, TrendOptions{}, error);
    if (!trend) {
        app.Prompt().ShowMessage(error, kTrendTitle, MessageIcon::Exclamation);
        return nullptr;
    }
    // The measurements are moved into the page data; `s` is not read after this.
    auto data = std::make_shared<const TrendPageData>(TrendPageData{std::move(s->measurements), s->eye, *trend});
    const CGrafics kit(app.State().theParam);
    return Show(app, parent, QStringLiteral("Trend of %1 measurements").arg(data->measurements.size()), "Trend",
                [data, kit](Canvas& canvas, const Rect& page, bool paper) {
                    DrawTrendPage(canvas, page, *data, kit, paper);
                });
}

}  // namespace bv::gui
