// Arbitrary bytes as a stage script, run as a stage runs it: the parser, every command, every
// enemy kind's creator from the spawn commands (all kinds have models), and the first frames of
// what they make. The first byte picks the stage and difficulty the kinds decide by.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Player.h"
#include "Game/CharacterFactory.h"
#include "Game/GameSession.h"
#include "Platform/Log.h"
#include "Visual/VisualManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frames run per input: enough for a kind's first moves and what it fires or spawns then.
constexpr int kSteps = 300;

// The first event time after `time`, -1 when there is none.
std::int32_t NextEventTime(const StageScript& script, std::int32_t time) {
    for (const ScriptEvent& event : script.Events()) {
        if (event.time > time) {
            return event.time;
        }
    }
    return -1;
}

void Quiet(const char*) {}

// The session all inputs run in, with a model for every kind; it gives its models back at exit.
struct FuzzSession {
    FuzzSession() {
        TextTable::Unscramble();
        log_set_sink(Quiet);
        gGameSession = &session;
        const std::string none = Txt(txt::ScriptNoFile);
        for (const CharacterFactory::Entry& entry : CharacterFactory::Entries()) {
            session.models->Register(Txt(entry.key), none, none);
        }
    }
    ~FuzzSession() {
        session.models->ReleaseAll();
        gGameSession = nullptr;
    }
    GameSession session;
};

GameSession& Session() {
    static FuzzSession fuzz;
    return fuzz.session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    GameSession& s = Session();
    s.stage = data[0] % 8;
    s.difficulty = (data[0] >> 3) % 4;
    s.mode = GameMode::Play;
    s.previousMode = GameMode::Play;
    s.running = 1;
    s.scriptTime = 0;
    s.spawningEnabled = 1;
    s.player = new Player();
    s.player->Reset();

    s.script.Reset();
    s.script.LoadText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "fuzz.txt", 0);
    s.RunScriptEvents(0, -1, false);
    std::vector<Enemy*> removed;
    for (int step = 0; step < kSteps && s.running != 0; ++step) {
        // With nothing on the field the clock goes straight to the next event's time.
        if (s.enemies.empty() && s.enemyObjects.empty()) {
            const std::int32_t next = NextEventTime(s.script, s.scriptTime);
            if (next < 0) {
                break;
            }
            s.scriptTime = next - 1;
        }
        ++s.scriptTime;
        if (s.RunScriptEvents(s.scriptTime, -1, false) != -1) {
            break;
        }
        removed.clear();
        s.UpdateEnemies(removed, false);
        s.DeleteRemoved(removed);
        s.UpdateEnemyObjects();
    }

    s.ClearObjects(false);
    delete s.player;
    s.player = nullptr;
    s.counters.Clear();
    gVisualManager.Shutdown();
    return 0;
}
