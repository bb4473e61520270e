/*
 * Runs a function on its own thread and hands its exit code back through atomics, with an optional
 * event set at the end. Start clears the previous result, the worker applies its own priority
 * before running the body, and Join waits and returns the code.
 */
#include "Platform/Thread.h"

#include "Platform/Log.h"
#include "Platform/Event.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace plat {

Thread::~Thread() {
    Join();
}

bool Thread::Start(std::function<int()> body, ThreadPriority priority, Event* finished) {
    if (worker_.joinable() || !body) {
        return false;
    }
    finished_.store(false, std::memory_order_release);
    exitCode_.store(0, std::memory_order_release);
    try {
        worker_ = std::thread([this, body = std::move(body), priority, finished]() {
            SetCurrentThreadPriority(priority);
            const int code = body();
            // The code is stored before the flag, so a thread that sees IsFinished() true also
            // reads the final exit code.
            exitCode_.store(code, std::memory_order_release);
            finished_.store(true, std::memory_order_release);
            if (finished != nullptr) {
                finished->Set();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int Thread::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
    return exitCode_.load(std::memory_order_acquire);
}

void SetCurrentThreadPriority(ThreadPriority priority) {
    // On Linux a nice value set through the thread id applies to that thread only.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // getpriority can return -1 as a real nice value, so only errno tells a failure; it must be
    // cleared first.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (errno != 0) {
        return;
    }
    switch (priority) {
    case ThreadPriority::Normal:
        break;
    case ThreadPriority::BelowNormal:
        setpriority(PRIO_PROCESS, tid, current + 2);
        break;
    case ThreadPriority::TimeCritical:
        // Needs privileges; without them the thread keeps its priority.
        setpriority(PRIO_PROCESS, tid, current - 10);
        break;
    }
}

} // namespace plat
