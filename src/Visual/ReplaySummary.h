#pragma once
// What the screens show of a replay: its header values and the stage of each section. The
// application fills it from the replay it holds, so that the screens do not depend on the replay's
// own classes.
#include <cstdint>
#include <vector>

struct ReplaySummary {
    struct Section {
        std::int32_t stage = 0;
        // The score at the section's end, in hundredths with the continues in the last two digits.
        std::int64_t endScore = 0;
    };

    // False while the replay has no header; the header values are then the defaults below.
    bool hasHeader = false;
    std::int32_t major = 0;
    std::int32_t minor = 0;
    // Seconds since 1970.
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::int32_t difficulty = 0;
    // 10000 = 1.0.
    std::int32_t scoreRateA = 10000;
    std::int32_t scoreRateB = 10000;
    std::int32_t startHitPoints = 300000;
    std::int32_t runOptions = 0;
    std::int32_t runFlag = 1;
    // 0 game over, 1 first ending, 2 second ending, 3 cleared to the results, 4 not finished.
    std::int32_t outcome = 4;
    std::int64_t finalScore = 0;
    std::int64_t bestNoRespawn = 0;
    std::int64_t bestWithRespawn = 0;
    std::vector<Section> sections;

    int SectionCount() const { return static_cast<int>(sections.size()); }
};
