/*
 * Sleeps, pauses a spinning processor and answers timer-period requests without changing any
 * system setting.
 */
#include "Platform/Sleep.h"

#include <cerrno>
#include <ctime>

namespace plat {

void SleepOneMillisecond() {
    timespec req{0, 1000000};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
        // A signal cut the sleep short; go on with what is left.
        req = rem;
    }
}

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

bool BeginTimerPeriod(int milliseconds) {
    return milliseconds >= 1;
}

void EndTimerPeriod(int) {}

int TimerPeriodMs() {
    return 1;
}

} // namespace plat
