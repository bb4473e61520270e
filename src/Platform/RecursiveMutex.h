#pragma once

#include <mutex>

namespace plat {

// A lock that its owner thread may take again; each Lock needs one Unlock.
class RecursiveMutex {
public:
    // initiallyOwned: the constructing thread holds it once.
    explicit RecursiveMutex(bool initiallyOwned = false);
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Lock() { mutex_.lock(); }
    bool TryLock() { return mutex_.try_lock(); }
    // Waits at most the given time; a negative time waits without limit.
    bool TryLockFor(int milliseconds);
    void Unlock() { mutex_.unlock(); }

    // Standard lockable interface, for std::lock_guard and std::unique_lock.
    void lock() { Lock(); }
    bool try_lock() { return TryLock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_timed_mutex mutex_;
};

} // namespace plat
