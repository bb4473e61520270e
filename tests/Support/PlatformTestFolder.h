/*
 * Gives a test a temporary folder to work in, entered on construction and deleted with its
 * contents on destruction. The current directory belongs to the whole process, so nested objects
 * must end in reverse order.
 */
#pragma once

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

// A fresh temporary folder made the current directory while the object lives.
class PlatformTestFolder {
public:
    PlatformTestFolder() {
        char pattern[] = "/tmp/qf-platform-XXXXXX";
        // mkdtemp replaces the X's in `pattern`, so chdir and path_ get the real name.
        if (::mkdtemp(pattern) == nullptr || ::getcwd(oldCwd_, sizeof oldCwd_) == nullptr ||
            ::chdir(pattern) != 0) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~PlatformTestFolder() {
        // Goes back before deleting the folder it stood in.
        [[maybe_unused]] const int rc = ::chdir(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PlatformTestFolder(const PlatformTestFolder&) = delete;
    PlatformTestFolder& operator=(const PlatformTestFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    char oldCwd_[PATH_MAX];
};
