#include "view/ReliabilityNote.h"

#include "view/FrameTimingText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/RawData.h"
#include "analysis/Reliability.h"
#include "params/Param.h"
#include "view/Protocol.h"
#include "view/TextFit.h"

namespace bv {

namespace {
constexpr Colorref kBlack = Rgb(0, 0, 0);
}  // namespace

std::vector<NoteParagraph> ReliabilityParagraphs(const CRawdata& raw) {
    const Reliability r = AssessReliability(raw);
    std::vector<NoteParagraph> out;
    // Both texts say "Reliability not measured" then: once is enough.
    out.push_back(NoteParagraph{ReliabilityLine(r), kBlack});
    if (r.measured) {
        out.push_back(NoteParagraph{ReliabilityVerdictLine(r), r.verdict == Reliability::Verdict::Low ? kWarningRed : kBlack});
    }
    // A display that did not show many flashes as asked puts the whole result in doubt.
    if (raw.frames.TooManyInvalid()) out.push_back(NoteParagraph{FrameTimingLine(raw), kWarningRed});
    return out;
}

int32_t DrawNoteParagraphs(Canvas& cv, const Rect& box, const std::vector<NoteParagraph>& paragraphs, int32_t step) {
    // FitText leaves a text as it is for no width at all: then nothing can be drawn inside.
    if (box.Width() <= 0 || step <= 0) return box.top;
    struct Line {
        std::string text;
        Colorref color;
    };
    const Font asked = cv.CurrentFont();
    const int32_t smallest = std::max(1, static_cast<int32_t>(std::ceil(asked.height * kMinTextScale)));
    // The lines at a font height, and how many of them the box holds.
    Font font = asked;
    int32_t lineStep = step;
    std::vector<Line> lines;
    size_t rows = 0;
    for (;;) {
        cv.SelectFont(font);
        lineStep = std::max<int32_t>(1, static_cast<int32_t>(static_cast<int64_t>(step) * font.height /
                                                              std::max(1, asked.height)));
        lines.clear();
        for (const NoteParagraph& p : paragraphs)
            for (std::string& text : WrapText(cv, p.text, box.Width())) lines.push_back({std::move(text), p.color});
        const int64_t room = static_cast<int64_t>(box.bottom) - box.top - font.height;
        rows = room < 0 ? 0 : static_cast<size_t>(room / lineStep + 1);
        // Smaller, down to the smallest readable height, rather than leave a line out.
        if (lines.size() <= rows || font.height <= smallest) break;
        --font.height;
    }

    const Colorref kept = cv.TextColor();
    const size_t shown = std::min(rows, lines.size());
    int64_t y = box.top;
    for (size_t i = 0; i < shown; ++i) {
        const bool more = i + 1 == shown && shown < lines.size();
        cv.SetTextColor(lines[i].color);
        TextOutWithin(cv, Point{box.left, static_cast<int32_t>(y)}, more ? lines[i].text + " \u2026" : lines[i].text,
                      box.right);
        y += lineStep;
    }
    cv.SetTextColor(kept);
    cv.SelectFont(asked);
    return static_cast<int32_t>(std::min<int64_t>(y, std::numeric_limits<int32_t>::max()));
}

void DrawReliabilityNote(PageContext& ctx, int32_t top) {
    if (ctx.in.noMeasurement) return;
    const Rect& d = ctx.D();
    // On paper the protocol's headings ("Flash Grid", "Measurement Parameter:") stand one large
    // line above its rectangle; the lines stay clear of them.
    const int32_t bottom = ctx.view.paper ? ProtocolRect(d, ctx.in.param.fborder).top - ctx.m.large : d.bottom - 2;
    // A gap before the statistics column, whose texts start right at x0, and none past the frame.
    const Rect box{std::max(ctx.bounds.left, d.left + ctx.m.small / 2), top, ctx.m.x0 - ctx.m.small / 2, bottom};
    Canvas& cv = ctx.canvas;
    const Font kept = cv.SelectFont(ctx.m.SmallFont());
    DrawNoteParagraphs(cv, box, ReliabilityParagraphs(ctx.in.raw), ctx.m.smallStep);
    cv.SelectFont(kept);
}

}  // namespace bv
