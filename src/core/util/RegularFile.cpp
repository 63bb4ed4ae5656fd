#include "util/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace bv {
namespace {

// Reads until `limit` bytes or the end; false on a read error.
bool ReadUpTo(int fd, size_t limit, std::string& bytes, std::string& error) {
    char buffer[65536];
    while (bytes.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string FileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a regular file";
}

int OpenRegularFileForReading(const std::string& path, std::string& error, off_t& size) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever. It
    // changes nothing for regular files. O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "Not a regular file: it is " + FileKindText(st.st_mode) + ".";
        ::close(fd);
        return -1;
    }
    // Reads block as usual from here on: some network and FUSE file systems pass the flag on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    size = st.st_size;
    return fd;
}

bool ReadFileHead(const std::string& path, size_t count, std::string& bytes, std::string& error, off_t& fileSize) {
    const int fd = OpenRegularFileForReading(path, error, fileSize);
    if (fd < 0) return false;
    bytes.clear();
    const bool ok = ReadUpTo(fd, count, bytes, error);
    ::close(fd);
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes) {
    off_t size = 0;
    const int fd = OpenRegularFileForReading(path, error, size);
    if (fd < 0) return false;
    if (static_cast<unsigned long long>(size) > maxBytes) {
        error = kFileTooLarge;
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(size));
    // One byte more than allowed tells a file that grew while being read.
    const bool ok = ReadUpTo(fd, maxBytes == SIZE_MAX ? maxBytes : maxBytes + 1, bytes, error);
    ::close(fd);
    if (!ok) return false;
    if (bytes.size() > maxBytes) {
        error = kFileTooLarge;
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace bv
