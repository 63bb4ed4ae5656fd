/*
 * Routes the tool's standard output through a buffer that keeps the first failed write's error,
 * and checks output names before and after a file is written. InstallStdoutBuffer puts that buffer
 * under std::cout once; Printf and the Print helpers write through it, and FinishStdout flushes
 * both std::cout and C stdio at the end, reporting any failure. FileMessageText puts the file name
 * before each line of a message that does not already name it. CheckNewOutput and
 * CheckNotFolderOrDevice look at a name before any work, and WriteNewFile creates the file without
 * replacing anything, looking again when creation finds the name taken.
 */
#include "Output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "analysis/Reliability.h"
#include "document/DocumentFile.h"
#include "view/FrameTimingText.h"
#include "view/PageFigures.h"
#include "util/AtomicFile.h"
#include "util/RegularFile.h"

namespace bv::cli {
namespace {

// std::cout's buffer on descriptor 1; after the first failed write it writes nothing more and
// keeps that write's errno.
class CheckedStdoutBuffer final : public std::streambuf {
public:
    // The whole 64 KiB array is the put area; overflow and sync empty it to descriptor 1.
    CheckedStdoutBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    int Error() const { return error_; }

protected:
    // Called when the put area is full, or with eof to flush. It drains first and then stores ch
    // in the now empty buffer. Returning eof, which happens only when the drain failed, makes
    // std::cout go bad.
    int_type overflow(int_type ch) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Loops because write may take fewer bytes than asked, and retries on EINTR. Example: 100
    // pending bytes, write returns 60 and then 40, so left reaches 0 and the result is true. Once
    // error_ is set no byte is written again, but the put area is still reset, so later output is
    // discarded.
    bool Drain() {
        const char* p = pbase();
        size_t left = static_cast<size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    char buffer_[1 << 16];
    int error_ = 0;
};

// Never destroyed: the iostreams flush std::cout once more at exit, after static destructors.
CheckedStdoutBuffer* g_stdout = nullptr;

// What `path` leads to: nothing, a file (or a link to one or to nothing), or something else.
enum class OutputName { Free, File, Other };

// Any lstat failure counts as Free, not only a missing name.
OutputName LookAt(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) != 0) return OutputName::Free;
    struct stat target {};
    // A link is judged by what it leads to: a link to a folder or a device is no file either.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &target) == 0) st = target;
    // A dangling link keeps its link mode because stat failed, so it counts as File and
    // CheckNewOutput refuses it as taken.
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? OutputName::File : OutputName::Other;
}

void SayNotAFile(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) {
        FileMessage(path, "This is an existing directory: give the name of a new file.");
    } else {
        FileMessage(path, "This is " + FileKindText(mode) + ", not a file: give the name of a new file.");
    }
}

}  // namespace

// A second call does nothing, so only one buffer is ever installed.
void InstallStdoutBuffer() {
    if (g_stdout != nullptr) return;
    g_stdout = new CheckedStdoutBuffer;
    std::cout.rdbuf(g_stdout);
}

bool FinishStdout() {
    std::cout.flush();
    // Anything written through C stdio (a library's printf) is checked as well.
    const bool cFailed = std::fflush(stdout) != 0 || std::ferror(stdout);
    const int cError = errno;
    // The checked buffer's own error comes first; errno read after fflush is used only when C
    // stdio failed.
    const int error = g_stdout != nullptr && g_stdout->Error() != 0 ? g_stdout->Error() : (cFailed ? cError : 0);
    if (error == 0 && !cFailed && std::cout.good()) return true;
    // error can be 0 when std::cout went bad without a recorded errno; EIO is named then.
    std::cerr << "Could not write to standard output: " << std::strerror(error != 0 ? error : EIO) << '\n';
    return false;
}

// Formats into a 512-byte stack array first. When vsnprintf reports a longer result it formats
// again from the va_copy into a string sized n+1. Example: n = 600 gives a 601-byte string, of
// which 600 bytes are written. A formatting error (n < 0) prints nothing.
void Printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        std::cout.write(small, n);
    } else {
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        std::cout.write(text.data(), n);
    }
    va_end(again);
}

void PrintPageFigures(int32_t idynmode, int32_t irepeatm, const CRawdata& raw) {
    for (const auto& [label, value] : PageFigureLines(FiguresOfPage(idynmode, irepeatm, raw))) {
        Printf("%-22s %s\n", label.c_str(), value.c_str());
    }
}

void PrintReliability(const CRawdata& raw) {
    const Reliability r = AssessReliability(raw);
    Printf("%-22s %s\n", "Reliability:", ReliabilityLine(r).c_str());
    if (r.measured) Printf("%-22s %s\n", "", ReliabilityVerdictLine(r).c_str());
}

void PrintFrameTiming(const CRawdata& raw) {
    const std::string line = FrameTimingLine(raw);
    const std::string label = "Flash timing:";
    // Drops the first label.size()+1 characters of FrameTimingLine's text, the label and one
    // separator, and reprints the rest in the 22-wide label column.
    Printf("%-22s %s\n", label.c_str(), line.substr(label.size() + 1).c_str());
}

// Splits the message on '\n'. Example: path "m.vft" and "Cannot open\nm.vft: bad" give "m.vft:
// Cannot open\nm.vft: bad\n". A trailing newline leaves an empty last line, which also gets the
// prefix.
std::string FileMessageText(const std::string& path, std::string_view message) {
    const std::string named = path + ":";
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t end = message.find('\n', start);
        const std::string_view line = message.substr(start, end == std::string_view::npos ? end : end - start);
        // A line names the file when it starts with "FILE: ", is "FILE:" alone, ends with "
        // FILE:", or holds FILE between spaces.
        const bool namesFile = line.starts_with(named + " ") || line == named || line.ends_with(" " + named) ||
                               line.find(" " + path + " ") != std::string_view::npos;
        if (!namesFile) out += named + " ";
        out += line;
        out += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

void FileMessage(const std::string& path, std::string_view message) { std::cerr << FileMessageText(path, message); }

// Free and File both pass; only Other is reported.
int CheckNotFolderOrDevice(const std::string& path) {
    struct stat st {};
    if (LookAt(path, st) != OutputName::Other) return 0;
    SayNotAFile(path, st.st_mode);
    return kExitExists;
}

int CheckNewOutput(const std::string& path) {
    struct stat st {};
    switch (LookAt(path, st)) {
        case OutputName::Free:
            return 0;
        case OutputName::File:
            FileMessage(path, kMsgFileExists);
            break;
        case OutputName::Other:
            SayNotAFile(path, st.st_mode);
            break;
    }
    return kExitExists;
}

int WriteNewFile(const std::string& path, std::string_view bytes) {
    const WriteResult written = WriteFileAtomically(path, bytes, Replace::Never);
    if (written.ok) return 0;
    if (written.existed) {
        // The name was taken after the first check: say by what, if it is still there.
        if (CheckNewOutput(path) == 0) FileMessage(path, kMsgFileExists);
        return kExitExists;
    }
    FileMessage(path, std::string(kMsgSaveFailed) + "\n" + written.error);
    return kExitFailed;
}

// Compares the device and inode of descriptor 1 with those of `input`. Only a regular file can
// match, so a pipe or a terminal never does. If either stat fails, the result is false with no
// message.
bool StdoutIsInput(const std::string& input) {
    struct stat out {}, in {};
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat(input.c_str(), &in) != 0) return false;
    if (!S_ISREG(out.st_mode) || out.st_dev != in.st_dev || out.st_ino != in.st_ino) return false;
    FileMessage(input, "Standard output is this file itself: it is never written over.");
    return true;
}

}  // namespace bv::cli
