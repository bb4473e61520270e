#pragma once
// One measured section of the frame: the last 60 durations in a ring.
#include <cstdint>
#include <string>

struct ProfileSection {
    static constexpr int kDurations = 60;

    std::string name;
    std::int64_t start = 0;
    std::int64_t durations[kDurations] = {};
    // Where the next duration goes, 0..59.
    int ringIndex = 0;
};
