/*
 * Tells a file that could be a measurement file from other data by its first 24 bytes alone.
 * SniffHeader refuses anything that is not a regular file, reads the header, and passes it to
 * PlausibleHeader; a plausible header whose version equals kStrongVersion is reported as Strong.
 */
#include "document/HeaderSniff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "document/ByteArchive.h"
#include "document/DocumentFile.h"
#include "document/StrongSeal.h"

namespace bv {

bool PlausibleHeader(std::string_view first) {
    if (first.size() < kHeaderBytes) return false;
    ByteReader in(first.substr(0, kHeaderBytes));
    const int64_t length = in.I64();
    const int32_t version = in.I32();
    const int32_t encryption = in.I32();
    return length >= 0 && version >= 101 && version <= 1000 && encryption >= 0 && encryption <= 100;
}

HeaderSniff SniffHeader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return HeaderSniff::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HeaderSniff::Unreadable;
    }
    char bytes[kHeaderBytes];
    size_t got = 0;
    while (got < sizeof bytes) {
        // Reading at offset `got` resumes after a short read, and an interrupted read is retried.
        // A file shorter than 24 bytes ends the loop on n == 0 and then fails PlausibleHeader.
        const ssize_t n = ::pread(fd, bytes + got, sizeof bytes - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return HeaderSniff::Unreadable;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    const std::string_view head(bytes, got);
    if (!PlausibleHeader(head)) return HeaderSniff::NotOurs;
    // The version is the 32-bit field right after the 8-byte payload length.
    ByteReader in(head.substr(8, 4));
    return in.I32() == kStrongVersion ? HeaderSniff::Strong : HeaderSniff::Plausible;
}

}  // namespace bv
