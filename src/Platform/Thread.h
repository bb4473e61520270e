#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace plat {

class Event;

enum class ThreadPriority { Normal, BelowNormal, TimeCritical };

// A worker thread whose body returns an exit code. Whether it has finished is
// an atomic flag, so other threads may poll it without a lock.
class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Joins a thread that is still running: a worker never outlives its owner.
    ~Thread();

    // False when a thread was already started or none could be created. `finished`, when given,
    // is set once IsFinished() is true.
    bool Start(std::function<int()> body, ThreadPriority priority = ThreadPriority::Normal,
               Event* finished = nullptr);
    bool IsStarted() const { return worker_.joinable(); }
    bool IsFinished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the end; returns the exit code (0 when never started).
    int Join();
    // Valid once IsFinished() is true.
    int ExitCode() const { return exitCode_.load(std::memory_order_acquire); }

private:
    std::thread worker_;
    std::atomic<bool> finished_{false};
    std::atomic<int> exitCode_{0};
};

// Applies a priority to the calling thread; best effort (the system may refuse).
void SetCurrentThreadPriority(ThreadPriority priority);

} // namespace plat
