#include "Platform/Termination.h"

#include "Platform/Log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

// Long enough for the main thread to reach its next look at the request from any step of
// start-up or a frame; short enough to count as prompt for a player's kill.
constexpr auto kGrace = std::chrono::seconds(10);

std::atomic<int> gSignal{0};
int gWakeRead = -1;
int gWakeWrite = -1;

std::mutex gMutex;
std::condition_variable gChanged;
std::function<void()> gSave;
int gBlockedWaits = 0;
bool gTaken = false;
bool gSaving = false;

extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (!gSignal.compare_exchange_strong(none, signal)) {
        // Asked twice: no more waiting.
        _exit(128 + signal);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(gWakeWrite, &byte, 1);
    errno = savedErrno;
}

void Watch() {
    char byte = 0;
    while (::read(gWakeRead, &byte, 1) < 0 && errno == EINTR) {
    }
    std::unique_lock<std::mutex> lock(gMutex);
    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    bool late = false;
    while (!gTaken && gBlockedWaits == 0 && !late) {
        late = gChanged.wait_until(lock, deadline) == std::cv_status::timeout;
    }
    if (gBlockedWaits > 0) {
        // The main thread is held where nothing changes what would be saved.
        gSaving = true;
        const std::function<void()> save = gSave;
        lock.unlock();
        log_notice("ending on signal %d", gSignal.load());
        if (save) {
            save();
        }
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (gTaken) {
        return;
    }
    lock.unlock();
    log_error("ending on signal %d: the program did not respond", gSignal.load());
    std::fflush(nullptr);
    std::_Exit(128 + gSignal.load());
}

} // namespace

void InstallTerminationHandlers(std::function<void()> save) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gSave = std::move(save);
    }
    if (gWakeWrite >= 0) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    gWakeRead = fds[0];
    gWakeWrite = fds[1];
    try {
        std::thread(Watch).detach();
    } catch (const std::system_error&) {
        log_warning("no watcher for termination signals");
    }
    // Installed before the media library starts, which then leaves these handlers in place
    // instead of turning the signals into a quit event that only the main loop reads.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() {
    return gSignal.load() != 0;
}

bool TakeTerminationRequest() {
    if (!TerminationRequested()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gTaken = true;
    gChanged.notify_all();
    return true;
}

BlockingWait::BlockingWait() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gBlockedWaits;
    gChanged.notify_all();
}

BlockingWait::~BlockingWait() {
    std::unique_lock<std::mutex> lock(gMutex);
    if (gSaving) {
        // The watcher is saving and ends the process; nothing may run on meanwhile.
        lock.unlock();
        for (;;) {
            ::pause();
        }
    }
    --gBlockedWaits;
}

} // namespace plat
