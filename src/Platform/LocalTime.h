#pragma once

namespace plat {

struct LocalClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The wall-clock time of day in the local time zone.
LocalClockTime LocalTimeNow();

} // namespace plat
