#pragma once
// The fixed record at the start of a replay: who played what, and how it ended.
#include <cstdint>

struct ReplayHeader {
    std::uint8_t id[16] = {};
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::int32_t difficulty = 0;
    std::int32_t scoreRateA = 10000;
    std::int32_t scoreRateB = 10000;
    std::int32_t startHitPoints = 300000;
    std::int32_t runOptions = 0;
    std::int32_t runFlag = 1;
    // 0 game over, 1 first ending, 2 second ending, 3 cleared to the results, 4 not finished.
    std::int32_t outcome = 4;
    std::int32_t lastStage = 0;
    std::int32_t scriptTime = 0;
    std::int64_t finalScore = 0;
    std::int64_t bestNoRespawn = 0;
    std::int64_t bestWithRespawn = 0;
};
