#pragma once
// An in-memory file for fuzz inputs that a reader must open by path, so that each input costs no
// disk write; it is opened through its /proc path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

inline int ScratchFd() {
    static const int fd = ::memfd_create("qf-fuzz", 0);
    if (fd < 0) {
        std::abort();
    }
    return fd;
}

inline const std::string& ScratchPath() {
    static const std::string path = "/proc/self/fd/" + std::to_string(ScratchFd());
    return path;
}

inline bool WriteScratch(const uint8_t* data, size_t size) {
    if (::ftruncate(ScratchFd(), 0) != 0) {
        return false;
    }
    return ::pwrite(ScratchFd(), data, size, 0) == static_cast<ssize_t>(size);
}

} // namespace fuzz
