#include "util/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace bv {
namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, Replace mode, Access access) {
    WriteResult result;
    std::string pattern = path + ".tmpXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        result.error = std::strerror(errno);
        return result;
    }
    const std::string temp(name.data());
    auto fail = [&](int err) {
        ::unlink(temp.c_str());
        result.error = std::strerror(err);
        return result;
    };
    ::fchmod(fd, (access == Access::OwnerOnly ? 0600 : 0666) & ~CurrentUmask());
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);

    if (mode == Replace::Allowed) {
        if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    } else {
        // link() refuses an existing target atomically, so two writers can never both win.
        if (::link(temp.c_str(), path.c_str()) != 0) {
            const int err = errno;
            if (err == EEXIST) {
                ::unlink(temp.c_str());
                result.existed = true;
                result.error = std::strerror(err);
                return result;
            }
            if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return fail(err);
            // File systems without hard links: exclusive creation, then the content.
            const int out =
                ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, access == Access::OwnerOnly ? 0600 : 0666);
            if (out < 0) {
                const int e2 = errno;
                ::unlink(temp.c_str());
                result.existed = e2 == EEXIST;
                result.error = std::strerror(e2);
                return result;
            }
            const bool written = WriteAll(out, bytes) && ::fsync(out) == 0;
            const int e3 = errno;
            ::close(out);
            ::unlink(temp.c_str());
            if (!written) {
                ::unlink(path.c_str());
                result.error = std::strerror(e3);
                return result;
            }
            SyncDirectory(DirectoryOf(path));
            result.ok = true;
            return result;
        }
        ::unlink(temp.c_str());
    }
    SyncDirectory(DirectoryOf(path));
    result.ok = true;
    return result;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "File too large";
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            error = "File too large";
            ::close(fd);
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace bv
