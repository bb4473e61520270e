#pragma once
// One timed command of a stage timeline.
#include <cstdint>
#include <string>
#include <vector>

// Index of the command's keyword among the 27 script keywords.
enum ScriptCommand : std::int32_t {
    kScriptAt = 0,
    kScriptAtFlagged = 1,
    kScriptLabel = 2,
    kScriptSpawn = 3,
    kScriptSpawnAlways = 4,
    kScriptModel = 5,
    kScriptMusicDefine = 6,
    kScriptMusicPlay = 7,
    kScriptStopMusic = 8,
    kScriptMusicFade = 9,
    kScriptMusicLoop = 10,
    kScriptSoundPlay = 11,
    kScriptVisualCreate = 12,
    kScriptVisualRemove = 13,
    kScriptVisualCommand = 14,
    kScriptVisualSetOrder = 15,
    kScriptNextStage = 16,
    kScriptPlayerPosition = 17,
    kScriptFadeToPass = 18,
    kScriptSetGamePass = 19,
    kScriptEndGame = 20,
    kScriptKillEnemies = 21,
    kScriptCancelEnemyObjects = 22,
    kScriptJump = 23,
    kScriptSetCounter = 24,
    kScriptNop = 25,
    kScriptPreloadTexture = 26,
    kScriptCommandCount = 27,
};

// The latest script time a stage can use: the clocks of the stages reach 500,000 at most (a boss's
// last death hands that time over), and a stage ends within minutes after; twice that leaves
// room. Times that scripts give are held to 0..kMaxScriptTime, and a replay section begins
// inside that range.
constexpr std::int32_t kMaxScriptTime = 1000000;

struct ScriptEvent {
    std::int32_t time = 0;
    // Line order in its file; 0 for inserted events.
    std::int32_t sequence = 0;
    std::uint8_t inserted = 0;
    // A ScriptCommand value 3..26; 0 means "no event".
    std::int32_t kind = 0;
    std::vector<std::string> arguments;
    // Where the line came from, for error reports.
    std::string file;
    std::int32_t line = 0;
    // The timeline's bookkeeping: the pass over this event's time in which it was handed out.
    std::uint32_t pass = 0;
};
