#include "gui/app/UpdateFile.h"

#include <algorithm>
#include <cstdlib>

#include "params/Param.h"
#include "util/TextCodec.h"

namespace bv::gui {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Line `index` (0 or 1) of the file without its line end, at most `maxChars` characters.
std::string_view Line(std::string_view bytes, int index, size_t maxChars) {
    for (int i = 0; i < index; ++i) {
        const size_t end = bytes.find('\n');
        if (end == std::string_view::npos) return {};
        bytes.remove_prefix(end + 1);
    }
    size_t end = bytes.find('\n');
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A NUL ends the text as it ends a C string.
    line = line.substr(0, line.find('\0'));
    return line.substr(0, maxChars);
}

int64_t Magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

}  // namespace

int64_t DateTimeStamp(int year, int month, int day, int hour, int minute, int second) {
    return ((((static_cast<int64_t>(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

bool StampStartAndCheckDue(CParam& theParam, int64_t now) {
    const bool due = now / 1000000 > theParam.idnumbr / 1000000 || theParam.infovers < 0;
    if (now > theParam.idnumbr) theParam.idnumbr = now;
    return due;
}

std::string_view VersionPart(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t start = end;
    while (start > 0 && (IsDigit(text[start - 1]) || text[start - 1] == '.')) --start;
    // A run that reaches the start: a leading dot is not part of a version number.
    if (start == 0 && end > 0 && !IsDigit(text[0])) start = 1;
    return text.substr(start, end - start);
}

UpdateFindings EvaluateUpdateFile(std::string_view bytes, std::string_view programVersion, int32_t infovers) {
    bytes = bytes.substr(0, kMaxUpdateFileBytes);
    const std::string_view line1 = Line(bytes, 0, kMaxLine1Chars);
    const std::string_view line2 = Line(bytes, 1, kMaxLine2Chars);
    UpdateFindings findings;

    // Only the length of the shorter part is compared: an empty line 1 announces nothing, and a
    // server naming 2.3 does not announce itself to 2.3.2.
    const std::string_view offered = VersionPart(line1);
    const std::string_view own = VersionPart(programVersion);
    const size_t n = std::min(offered.size(), own.size());
    if (offered.substr(0, n) != own.substr(0, n)) {
        findings.versionNotice =
            "NEW VERSION --- " + Cp1252ToUtf8(line1) + " --- IS AVAILABLE!\n\nPLEASE UPDATE PROGRAM FROM:";
    }

    size_t pos = 0;
    int64_t number = 0;
    while (pos < line2.size() && IsDigit(line2[pos])) {
        number = std::min<int64_t>(number * 10 + (line2[pos] - '0'), INT32_MAX);
        ++pos;
    }
    if (number > Magnitude(infovers)) {
        while (pos < line2.size() && line2[pos] == ' ') ++pos;
        const std::string_view text = line2.substr(pos);
        // A new number without a text has nothing to show.
        if (!text.empty()) findings.information = Cp1252ToUtf8(text);
    }
    findings.infovers = static_cast<int32_t>(number);
    return findings;
}

int32_t FailedDownloadInfovers(int32_t infovers) { return infovers > 0 ? -infovers : infovers; }

}  // namespace bv::gui
