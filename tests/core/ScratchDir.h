#pragma once
// A scratch folder for tests that write files, removed with everything in it; optionally a
// small tmpfs mounted on it (root only) to give a real full disk or a read-only file system.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/TempFiles.h"

namespace bv::testing_support {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bv_files_XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = name.data();
    }
    ~ScratchDir() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Mounts a tmpfs of `options` ("size=64k", "ro") on the folder; false where mounting is not
    // allowed (not root, or in a container without the right).
    bool MountTmpfs(const std::string& options) {
        unsigned long flags = options.find("ro") != std::string::npos ? MS_RDONLY : 0;
        std::string data = options;
        if (flags != 0) data = "size=64k";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", flags, data.c_str()) != 0) return false;
        mounted_ = true;
        return true;
    }

    // Names of our temporary files in the folder.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            if (IsOurTempName(e.path().filename().string())) names.push_back(e.path().filename().string());
        }
        return names;
    }

private:
    std::string path_;
    bool mounted_ = false;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

}  // namespace bv::testing_support
