#pragma once
// Raised when start-up must not go on (launch menu left by Exit, loading cancelled, loading loop
// running); the loading work polls it to stop early. Written by the main thread, read by others.
#include <atomic>

extern std::atomic<bool> gLoadAbort;
