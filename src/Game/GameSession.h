#pragma once
// The play controller. Its fields are those the application frame reads and writes; running a
// game arrives with the game core, until then its operations do nothing and say so in the log.
#include "Game/GameMode.h"
#include "Game/NamedCounters.h"
#include "Game/ScoreCounter.h"
#include "Game/StageScript.h"

#include <cstdint>
#include <string>

class Player;
class Replay;

class GameSession {
public:
    GameSession();
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Starts a run as the settings' start kind says; the given replay records or is played back.
    bool StartGame(Replay* recorded);
    // One 60 Hz game frame: the next scene number, or -1 to stay.
    int Update();
    // The ending kind is written before the ending scene's number is returned.
    int EndGame();
    void Shutdown();
    void LoadScriptFile(const std::string& name);
    // 7 when the event was run (more may follow), -1 when there is none, or a scene number.
    int RunScriptEvents(int scriptTime, int eventIndex, bool abortable);
    bool RunScriptFile(const std::string& name, bool abortable);
    void RunExitScript();

    std::int32_t difficulty = 0;
    NamedCounters counters;
    Player* player = nullptr;
    GameMode mode = GameMode::LeaveToTitle;
    std::uint8_t paused = 0;
    // Set from outside when the window loses the focus during a game.
    std::uint8_t pauseRequested = 0;
    ScoreCounter bestNoRespawn;
    ScoreCounter bestWithRespawn;
    std::int32_t startStage = 0;
    std::uint8_t running = 0;
    std::int32_t stage = 0;
    std::int32_t scriptTime = 0;
    StageScript script;
    std::int32_t credits = 0;
    Replay* recordedReplay = nullptr;
    std::uint8_t spawningEnabled = 1;
};
