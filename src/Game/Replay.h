#pragma once
// Recorder and player of games: a header and up to ten sections (one per stage played), saved to
// and loaded from replay files (big-endian records, deflated, enciphered, behind a signature).
#include "Game/ReplayError.h"
#include "Game/ReplayHeader.h"
#include "Game/ReplaySection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Player;

class Replay {
public:
    static constexpr std::int32_t kOutcomeUnfinished = 4;
    static constexpr std::int32_t kKind = 5;

    Replay();
    ~Replay();
    Replay(Replay&&) noexcept;
    Replay& operator=(Replay&&) noexcept;

    // Fresh header (new id, version, times, defaults), no sections, ready.
    void Reset();
    // The clock that dates the recording and seeds its sections: the wall clock, or for a recorder
    // that wants the same file from the same play, a fixed time (non-zero) that also makes the id.
    // Resets keep it.
    void FixClock(std::uint32_t time);
    std::uint32_t Clock() const;
    std::int32_t AddSection();
    bool SelectSection(std::int32_t index);
    std::int32_t GetSectionStage() const;
    // The game seed's script time of the current section.
    std::int32_t GetSectionScriptTime() const;
    // which 0: the effect seed; which 1: the game seed, history, player and weapon.
    bool BeginSection(std::int32_t which, std::int32_t stage, std::int32_t scriptTime, std::int32_t frameCounter,
                      Player* player);
    // The section's frame counter (which 1), or 0.
    std::int32_t RestoreSection(std::int32_t which, Player* player);
    bool StoreEndScore(const Player* player);
    void RecordInput(std::uint32_t word);
    // False (and 0) at the end of the current section.
    bool NextInput(std::uint32_t* word);
    bool HasInput() const;
    void SetResult(std::uint32_t endTime, std::int32_t outcome, std::int32_t stage, std::int32_t scriptTime,
                   std::int64_t finalScore, std::int64_t bestNoRespawn, std::int64_t bestWithRespawn);

    // 0 or an error code 1..12 (ReplayError). A replay file is outside input: every count, size
    // and value is checked before use, and a failed load leaves the replay as it was (after 9 only
    // the header's version numbers are taken, for the message naming the version that plays it,
    // and only from a header that passes its other checks).
    int Load(const std::string& path, bool fromArchive = false);
    // Load from the file's bytes; the name is left alone.
    int Decode(const std::uint8_t* data, std::size_t size);
    // Writes the replay folder's file named by `name`; a name already taken (two recordings in
    // one second) gets a number, and `name` becomes the name written.
    int Save();
    // The file's bytes; a replay that loading its file would refuse (9, 11) is not encoded.
    int Encode(std::vector<std::uint8_t>& bytes);

    // The playback check at the end of the current section: logs whether the replayed score
    // equals the section's recorded end score; true when it does.
    bool CheckSectionScore(std::int64_t replayedScore) const;

    int SectionCount() const { return static_cast<int>(sections.size()); }
    ReplaySection* CurrentSection();
    const ReplaySection* CurrentSection() const;

    std::uint8_t ready = 0;
    std::int32_t kind = kKind;
    std::unique_ptr<ReplayHeader> header;
    std::vector<std::unique_ptr<ReplaySection>> sections;
    std::int32_t current = 0;
    std::string name;

private:
    std::uint32_t fixedClock_ = 0;
};
