/*
 * Blocks threads until a flag is set, waiting on one flag or on two at once. Set, Reset and the
 * waits all go through one process-wide mutex. A wait hands WaitLocked a test that also consumes,
 * so an auto-reset flag is cleared in the same locked step that sees it.
 */
#include "Platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace plat {

namespace {

// One lock and one condition for all events keeps a wait on two events simple
// and free of lost wake-ups; there are only a handful of events in the program.
std::mutex& EventLock() {
    static std::mutex m;
    return m;
}

std::condition_variable& EventCondition() {
    static std::condition_variable cv;
    return cv;
}

// Tests before looking at the time, so 0 is a poll and a flag already set never sleeps. Once ready
// has returned true it is not called again, which matters because it may consume.
template <class Ready> bool WaitLocked(std::unique_lock<std::mutex>& lock, int milliseconds, Ready ready) {
    if (ready()) {
        return true;
    }
    if (milliseconds == 0) {
        return false;
    }
    if (milliseconds < 0) {
        EventCondition().wait(lock, ready);
        return true;
    }
    return EventCondition().wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
}

} // namespace

Event::Event(EventReset mode, bool initiallySet) : mode_(mode), set_(initiallySet) {}

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(EventLock());
        set_ = true;
    }
    // Waiters of all events share the condition; waking just one could pick a thread waiting for
    // another event.
    EventCondition().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(EventLock());
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(EventLock());
    return set_;
}

bool Event::TakeLocked() {
    if (!set_) {
        return false;
    }
    if (mode_ == EventReset::Auto) {
        set_ = false;
    }
    return true;
}

bool Event::Wait(int milliseconds) {
    std::unique_lock<std::mutex> lock(EventLock());
    bool taken = false;
    WaitLocked(lock, milliseconds, [&] { return taken = TakeLocked(); });
    return taken;
}

int Event::WaitAny(Event& first, Event& second, int milliseconds) {
    std::unique_lock<std::mutex> lock(EventLock());
    int which = kTimedOut;
    WaitLocked(lock, milliseconds, [&] {
        if (first.TakeLocked()) {
            which = 0;
        } else if (second.TakeLocked()) {
            which = 1;
        }
        return which != kTimedOut;
    });
    return which;
}

} // namespace plat
