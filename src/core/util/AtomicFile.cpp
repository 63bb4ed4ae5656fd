#include "util/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "util/TempFiles.h"

namespace bv {
namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(const FileCalls& calls, int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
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

// The process's umask, read without changing it: setting it to learn it would, for a moment,
// let other threads create files open to everyone.
mode_t CurrentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int RenameNoReplace(const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }

bool IsUnsupported(int err) { return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL; }

// Puts the complete temporary file under `path` without replacing anything there. Returns 0,
// or the error; EEXIST when the name is taken.
int PlaceExclusively(const FileCalls& calls, const std::string& temp, const std::string& path) {
    // link() refuses an existing target atomically, so two writers can never both win.
    if (calls.link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    if (errno == EEXIST || !IsUnsupported(errno)) return errno;
    // No hard links here (FAT, exFAT, some network and FUSE file systems): a rename that
    // refuses an existing target is just as atomic where the file system offers it.
    if (calls.renameNoReplace(temp.c_str(), path.c_str()) == 0) return 0;
    if (errno == EEXIST || !IsUnsupported(errno)) return errno;
    // Neither: a last look just before a plain rename. A file that appears in between is
    // replaced; the window is the time of one stat and one rename.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    if (::rename(temp.c_str(), path.c_str()) != 0) return errno;
    return 0;
}

}  // namespace

const FileCalls& SystemFileCalls() {
    static const FileCalls calls{&::write, &::link, &RenameNoReplace};
    return calls;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return current;
        std::string target(buffer.data(), static_cast<size_t>(n));
        current = target[0] == '/' ? target : DirectoryOf(current) + "/" + target;
    }
    return current;  // a loop of links: the write fails with the system's reason
}

WriteResult WriteFileAtomically(const std::string& path, std::string_view bytes, Replace mode, Access access,
                                const FileCalls& calls) {
    WriteResult result;
    const std::string target = mode == Replace::Allowed ? FollowLinks(path) : path;
    const std::string folder = DirectoryOf(target);
    RemoveStaleTempFiles(folder);

    mode_t permissions = 0666 & ~CurrentUmask();
    struct stat existing {};
    const bool replacing = mode == Replace::Allowed && ::stat(target.c_str(), &existing) == 0;
    if (mode == Replace::Allowed && !replacing && errno != ENOENT) {
        result.error = std::strerror(errno);  // a loop of links, a folder we may not enter...
        return result;
    }
    if (replacing) {
        if (!S_ISREG(existing.st_mode)) {
            result.error = "Not a regular file: it is " + FileKindText(existing.st_mode) + ".";
            return result;
        }
        permissions = existing.st_mode & 07777;
    }

    const std::string pattern = TempFilePattern(folder, NameOf(target));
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
    // The replaced file's owner too, for a file written by root on a user's behalf; failing
    // that (an ordinary user cannot give files away) the file becomes the writer's.
    if (replacing && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) permissions &= 0777;
    }
    // A file for its owner alone (a recovery copy of a measurement) whatever the umask allows.
    if (access == Access::OwnerOnly) permissions &= 0600;
    if (::fchmod(fd, permissions) != 0 || !WriteAll(calls, fd, bytes) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);

    if (mode == Replace::Allowed) {
        if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    } else if (const int err = PlaceExclusively(calls, temp, path); err != 0) {
        ::unlink(temp.c_str());
        result.existed = err == EEXIST;
        result.error = std::strerror(err);
        return result;
    }
    SyncDirectory(folder);
    result.ok = true;
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace bv
