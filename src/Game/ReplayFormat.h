#pragma once
// The replay payload: the header, the section count and the sections as bytes (big-endian
// records with the little-endian fields the layout names), and their checked parse.
#include "Game/ReplayHeader.h"
#include "Game/ReplaySection.h"
#include "Game/ScriptEvent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace replay_format {

constexpr std::size_t kHeaderBytes = 92;
// A section's bytes besides its history and input words.
constexpr std::size_t kSectionFixedBytes = 108;
constexpr std::int32_t kMaxSections = 10;
constexpr std::int32_t kMaxStage = 8;
constexpr std::int32_t kMaxDifficulty = 3;
constexpr std::int32_t kMaxHitPoints = 500000;
constexpr std::int32_t kMaxFrames = 3600;
// The minor version is shown with four digits.
constexpr std::int32_t kMaxMinorVersion = 9999;
constexpr float kFieldWidth = 640.0f;
constexpr float kFieldHeight = 480.0f;

using SectionList = std::vector<std::unique_ptr<ReplaySection>>;

void WriteHeader(const ReplayHeader& header, std::vector<std::uint8_t>& out);
void WriteSection(const ReplaySection& section, std::vector<std::uint8_t>& out);
void WritePayload(const ReplayHeader& header, const SectionList& sections, std::vector<std::uint8_t>& out);

// The load's checks on a replay in memory, for a recording before it is saved: 0, 9 (another
// major version) or 11 (a value out of range), as loading its file would answer.
int CheckReplay(const ReplayHeader& header, const SectionList& sections, std::int32_t programMajor);

// Outcomes a finished recording can carry: game over, either ending, cleared to the results.
bool IsFinishedOutcome(std::int32_t outcome);

// Parses and checks a whole payload; 0 or a replay error (4 short, 7 bytes left over, 9 major
// version, 11 out of range, 3 no memory). The outputs are written on success; on 9 only the
// header's major and minor, so that the caller can name the version that plays the file, and only
// when the rest of the header passes its checks (random bytes name no version).
int ParsePayload(const std::uint8_t* data, std::size_t size, std::int32_t programMajor, ReplayHeader& header,
                 SectionList& sections);

} // namespace replay_format
