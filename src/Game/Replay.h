#pragma once
// Recorder and player of games. Recording, playback and the file format arrive with the game core;
// until then only the reset state exists and file operations report failure.
#include "Game/ReplayHeader.h"
#include "Game/ReplaySection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Replay {
public:
    static constexpr std::int32_t kOutcomeUnfinished = 4;

    Replay();
    ~Replay();

    // Fresh header, no sections.
    void Reset();
    // 0 or an error code 1..12.
    int Load(const std::string& path, bool fromArchive = false);
    int Save();
    int Encode(std::vector<std::uint8_t>& bytes);

    int SectionCount() const { return static_cast<int>(sections.size()); }

    std::uint8_t ready = 0;
    std::int32_t kind = 5;
    std::unique_ptr<ReplayHeader> header;
    std::vector<std::unique_ptr<ReplaySection>> sections;
    std::int32_t current = 0;
    std::string name;
};
