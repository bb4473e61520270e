#pragma once

#include <string>

namespace plat {

// Keeps a second copy of the program from running in the same folder: an
// exclusive lock on a file named after the instance, in the current directory.
// The system drops the lock when the process ends, however it ends.
class InstanceLock {
public:
    enum class Result { Acquired, HeldElsewhere, Failed };

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    Result Acquire(const char* instanceName);
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

    // The lock file's name: the instance name with every character outside
    // [A-Za-z0-9._#-] replaced, so the name can never leave the directory.
    static std::string LockFileName(const char* instanceName);

private:
    int fd_ = -1;
};

} // namespace plat
