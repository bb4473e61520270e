/*
 * Takes one reading of the real-time clock and splits it into local time parts, so the
 * milliseconds belong to the same second.
 */
#include "Platform/LocalTime.h"

#include <ctime>

namespace plat {

LocalClockTime LocalTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &parts);
    LocalClockTime out;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return out;
}

} // namespace plat
