#pragma once
// The frame clock of the running program: the microsecond clock, real sleeps and the wall clock.
#include "App/FrameClock.h"

class SystemFrameClock : public FrameClock {
public:
    // The one instance the program uses.
    static SystemFrameClock& Instance();

    std::int64_t Now() override;
    void SleepOneMillisecond() override;
    void SpinPause() override;
    LocalTime LocalTimeNow() override;
};
