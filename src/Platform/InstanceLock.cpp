/*
 * Keeps an exclusive flock on a file in the current directory for as long as its descriptor stays
 * open. Acquire stores the descriptor in fd_ only after the lock is won, so fd_ >= 0 means held,
 * and a second Acquire just reports success. Release sets fd_ back to -1, which makes repeated
 * calls and the destructor's call harmless.
 */
#include "Platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

InstanceLock::~InstanceLock() {
    Release();
}

// "my game/1" becomes ".my_game_1.lock"; a null name counts as empty and gives "..lock".
std::string InstanceLock::LockFileName(const char* instanceName) {
    std::string name = ".";
    for (const char* p = instanceName ? instanceName : ""; *p; ++p) {
        const char c = *p;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '#' || c == '-';
        name += keep ? c : '_';
    }
    name += ".lock";
    return name;
}

InstanceLock::Result InstanceLock::Acquire(const char* instanceName) {
    if (fd_ >= 0) {
        return Result::Acquired;
    }
    const std::string path = LockFileName(instanceName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Result::Failed;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // errno is read before close, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        // The file stays: removing it would let a third process lock a new
        // file while a second still waits on the old one.
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
}

} // namespace plat
