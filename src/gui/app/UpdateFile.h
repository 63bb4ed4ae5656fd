#pragma once
// The daily update check without the network: when it is due, and what a downloaded update
// file announces. The file has two text lines: the name of the latest version ending in its
// number, and an information number optionally followed by spaces and a text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv {
class CParam;
}

namespace bv::gui {

// YYYYMMDDhhmmss of a local date and time.
int64_t DateTimeStamp(int year, int month, int day, int hour, int minute, int second);

// The start-up step: idnumbr takes `now` when that is later, and the check is due on a later
// calendar day than the stored stamp, or when the last download failed (infovers < 0).
bool StampStartAndCheckDue(CParam& theParam, int64_t now);

// The version part of a text: after trailing spaces are skipped, the run of digits and dots at
// its end; a run that reaches the first character keeps it only when it is a digit.
std::string_view VersionPart(std::string_view text);

struct UpdateFindings {
    // "NEW VERSION --- <line 1> --- IS AVAILABLE!\n\nPLEASE UPDATE PROGRAM FROM:" (UTF-8).
    std::optional<std::string> versionNotice;
    // The information text of line 2 (UTF-8), when its number is new.
    std::optional<std::string> information;
    // The information number of line 2, the next infovers.
    int32_t infovers = 0;
};

// At most this many bytes of the file are read; the lines are cut as the buffers of the
// original cut them (39 and 255 characters).
inline constexpr size_t kMaxUpdateFileBytes = 64 * 1024;
inline constexpr size_t kMaxLine1Chars = 39;
inline constexpr size_t kMaxLine2Chars = 255;

// `bytes` is the downloaded file (Windows-1252 text); `programVersion` is blnkvers; `infovers`
// the stored number of the last information shown (negative after a failed download).
UpdateFindings EvaluateUpdateFile(std::string_view bytes, std::string_view programVersion, int32_t infovers);

// infovers after a failed download: made negative, so that the next start checks again.
int32_t FailedDownloadInfovers(int32_t infovers);

}  // namespace bv::gui
