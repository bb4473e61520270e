#pragma once

// SIGTERM and SIGINT as a request to end the program. The main thread notices the request where
// it waits for input anyway (the message pump, the dialogs) and ends as at a normal exit. Where
// it cannot notice it, a watcher ends the process: at once while the main thread sits in a
// blocking wait (a message box), after saving what the program registered; after a grace period
// when nothing took the request. A repeated signal is logged and changes nothing, so the records
// are still written; once the main thread took the request, a repeat gives the ending the same
// grace, after which it counts as hung and the process is ended.

#include <functional>

namespace plat {

// Installs the handlers and starts the watcher; `save` runs on the watcher thread while the main
// thread is held in a blocking wait. Later calls only replace `save`.
void InstallTerminationHandlers(std::function<void()> save);

// Whether a signal asked the program to end.
bool TerminationRequested();

// Like TerminationRequested, and when true the caller takes over: the watcher no longer ends the
// process after its grace period.
bool TakeTerminationRequest();

// Brackets a wait the main thread cannot leave to look at the request (a modal message box).
// A request during the wait saves and ends the process; the wait is not left afterwards.
class BlockingWait {
public:
    BlockingWait();
    ~BlockingWait();
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;
};

// Held while the program runs: a library that ends the process from inside it (Xlib calls exit
// when the display's connection breaks) would otherwise run every global's destructor in the
// middle of a frame, each finding the others half torn down. Instead `save` runs and the process
// ends there with status 1. Exits after the guard has gone are left alone.
class ExitGuard {
public:
    explicit ExitGuard(std::function<void()> save);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
};

} // namespace plat
