#include "Platform/Termination.h"

#include "Platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the main thread to reach its next look at the request from any step of
// start-up or a frame; short enough to count as prompt for a player's kill. The same time is
// given to an ending that a repeated signal finds still running before it counts as hung.
constexpr auto kGrace = std::chrono::seconds(10);

std::atomic<int> gSignal{0};
// Signals after the first one; the handler only counts them, the watcher reports them.
std::atomic<int> gRepeats{0};
std::atomic<int> gLastRepeat{0};
int gWakeRead = -1;
int gWakeWrite = -1;

std::mutex gMutex;
std::function<void()> gSave;
int gBlockedWaits = 0;
bool gTaken = false;
bool gSaving = false;

std::function<void()> gExitSave;
std::atomic<bool> gExitGuarded{false};

extern "C" void OnExitWhileGuarded() {
    if (!gExitGuarded.exchange(false)) {
        return;
    }
    log_error("the process is being ended from inside the program: the records are saved and nothing is torn down");
    if (gExitSave) {
        gExitSave();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

void Wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(gWakeWrite, &byte, 1);
}

extern "C" void OnTerminationSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (!gSignal.compare_exchange_strong(none, signal)) {
        // Asked again while ending: the records are still written. `timeout` alone sends two
        // (to the process and to its group), so a repeat is no sign that the ending hangs.
        gLastRepeat.store(signal);
        gRepeats.fetch_add(1);
    }
    Wake();
    errno = savedErrno;
}

// Waits for a wake-up, at most until `deadline` when there is one; false when it passed first.
bool WaitForWake(std::optional<Clock::time_point> deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            timeout = static_cast<int>(std::min<long long>(left, 60000));
        }
        pollfd watched{gWakeRead, POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        if (ready > 0) {
            char bytes[64];
            [[maybe_unused]] const ssize_t got = ::read(gWakeRead, bytes, sizeof bytes);
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

void Watch() {
    while (gSignal.load() == 0) {
        WaitForWake(std::nullopt);
    }
    const int signal = gSignal.load();
    log_notice("signal %d: ending", signal);

    int repeatsReported = 0;
    // Nobody took the request by then: the program does not respond.
    std::optional<Clock::time_point> deadline = Clock::now() + kGrace;
    bool hung = false;
    for (;;) {
        const int repeats = gRepeats.load();
        if (repeats != repeatsReported) {
            log_notice("signal %d again while ending: the ending goes on and the records are written",
                       gLastRepeat.load());
            repeatsReported = repeats;
        }
        std::unique_lock<std::mutex> lock(gMutex);
        if (gBlockedWaits > 0 && !gTaken) {
            // The main thread is held where nothing changes what would be saved.
            gSaving = true;
            const std::function<void()> save = gSave;
            lock.unlock();
            if (save) {
                save();
            }
            std::fflush(nullptr);
            std::_Exit(0);
        }
        const bool taken = gTaken;
        lock.unlock();
        if (taken && !hung) {
            // The main thread ends as at a normal exit. Only a repeated signal limits how long
            // that may take: the player asked twice, and an ending that outlasts the grace hangs.
            deadline.reset();
            if (repeatsReported > 0) {
                hung = true;
                deadline = Clock::now() + kGrace;
            }
        }
        if (!WaitForWake(deadline)) {
            break;
        }
    }
    log_error(hung ? "ending on signal %d: the ending did not finish"
                   : "ending on signal %d: the program did not respond",
              signal);
    std::fflush(nullptr);
    std::_Exit(128 + signal);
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
    // A full pipe must never block the handler; the watcher needs one byte, not all of them.
    ::fcntl(gWakeWrite, F_SETFL, ::fcntl(gWakeWrite, F_GETFL) | O_NONBLOCK);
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
    if (!gTaken) {
        gTaken = true;
        Wake();
    }
    return true;
}

BlockingWait::BlockingWait() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gBlockedWaits;
    if (TerminationRequested()) {
        Wake();
    }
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

ExitGuard::ExitGuard(std::function<void()> save) {
    gExitSave = std::move(save);
    // Registered after every global is constructed, so the handler runs before any of them is
    // destroyed.
    static const bool registered = std::atexit(OnExitWhileGuarded) == 0;
    if (!registered) {
        log_warning("no guard against an exit from inside the program");
    }
    gExitGuarded.store(true);
}

ExitGuard::~ExitGuard() {
    gExitGuarded.store(false);
    gExitSave = nullptr;
}

} // namespace plat
