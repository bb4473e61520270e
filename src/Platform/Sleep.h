#pragma once

namespace plat {

// Gives up the processor for about one millisecond.
void SleepOneMillisecond();

// One processor pause instruction, for busy-wait loops.
void SpinPause();

// The system sleeps in fine steps already, so every period is accepted and
// nothing needs undoing; kept so the callers' request/release pairing stays.
bool BeginTimerPeriod(int milliseconds);
void EndTimerPeriod(int milliseconds);
// The resolution a one-millisecond sleep actually has.
int TimerPeriodMs();

} // namespace plat
