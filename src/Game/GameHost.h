#pragma once
// What the session reads and writes of the application around it: the settings' run-start values
// and records, the play-time accounting and the ending scene's kind. The application implements
// it; tests give a fake.
#include <cstdint>
#include <string>

// Values the settings hold for the next run.
struct RunStartSettings {
    // 0 demo replay from the archive, 1 new game, 2 stage practice, 3 playback of the given replay,
    // 4 replay file named in `replayPath`.
    std::int32_t startKind = 1;
    std::int32_t difficulty = 0;
    std::int32_t continueCount = 1;
    std::int32_t startHitPoints = 300000;
    std::int32_t runFlag = 1;
    std::int32_t runOptions = 0;
    // Score rates of the difficulty, 10000 = 1.0.
    std::int32_t scoreRateA = 10000;
    std::int32_t scoreRateB = 10000;
    std::int32_t practiceStage = 0;
    // The stage a new game begins at: always 0 for a player; the autopilot tool begins runs at a
    // later stage and goes on along the route from there.
    std::int32_t newGameStage = 0;
    std::string replayPath;
    std::int32_t replayStartSection = 0;
    // Picks one of the two demo replays.
    bool demoChoice = false;
    // The run records nothing and the player cannot be touched.
    bool noRecord = false;
    // Bit 0 first ending seen, bit 1 second.
    std::uint32_t endingsSeen = 0;
    // Best stage reached at the difficulty (7 = all stages).
    std::int32_t bestStage = 0;
};

class GameHost {
public:
    virtual ~GameHost() = default;
    virtual RunStartSettings RunStart() const = 0;
    // A new game or an accepted continue uses a credit.
    virtual void CountCreditUsed() = 0;
    // Milliseconds of play (0..1000; other values are ignored).
    virtual void AddPlayTime(std::int32_t milliseconds) = 0;
    // 0 first ending, 1 second; written before the session returns the ending scene.
    virtual void SetEndingKind(std::int32_t kind) = 0;
};
