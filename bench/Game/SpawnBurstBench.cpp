// A burst of spawns at one script time: a stage line after line of Spawn at the same time, each
// enemy copying a four-node model into the scene registry. Time per spawn stays flat from a
// thousand to a hundred thousand (the complexity report should read O(N) with a small RMS); the
// enemies and their nodes are cleared between runs, untimed.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Game/Character/Enemy.h"
#include "Game/GameSession.h"
#include "Game/SpawnParameters.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kModelParts = 3;

class BurstEnemy : public Enemy {
public:
    explicit BurstEnemy(const SpawnParameters& params) { Initialize(params); }
};

Character* CreateBurstEnemy(const SpawnParameters& params) {
    return new BurstEnemy(params);
}

void BM_SpawnBurstAtOneTime(benchmark::State& state) {
    const int spawns = static_cast<int>(state.range(0));
    GameSession* previous = gGameSession;
    {
        GameSession session;
        gGameSession = &session;
        gGraphicsDevice.Init(640, 480);
        const std::string kind = Txt(txt::KindFighter);
        const int model = gGraphicsDevice.CreateNode();
        for (int p = 0; p < kModelParts; ++p)
            gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode())->SetParent(gGraphicsDevice.GetNode(model), false);
        session.models->entries[kind] = model;
        const CreatorFunction replaced = CharacterFactory::ReplaceCreator(kind, CreateBurstEnemy);
        std::string text = "At 1\n";
        for (int i = 0; i < spawns; ++i)
            text += "Spawn " + kind + " burst\n";
        session.script.LoadText(text, "burst.txt", 0);
        // One burst untimed first: the heap then holds the memory the bursts take, and the
        // timed ones measure the spawning rather than the system's first touch of fresh pages.
        session.RunScriptEvents(1, -1, false);
        session.ClearObjects(false);
        session.RunScriptEvents(0, -1, false);

        for (auto _ : state) {
            session.RunScriptEvents(1, -1, false);
            state.PauseTiming();
            if (static_cast<int>(session.enemies.size()) != spawns) {
                state.SkipWithError("not every line spawned");
                break;
            }
            session.ClearObjects(false);
            // The next pass over time 1 hands its events out again.
            session.RunScriptEvents(0, -1, false);
            state.ResumeTiming();
        }
        state.SetComplexityN(spawns);
        state.SetItemsProcessed(state.iterations() * spawns);
        CharacterFactory::ReplaceCreator(kind, replaced);
        session.models->entries.clear();
        gGraphicsDevice.Shutdown();
    }
    gGameSession = previous;
}
BENCHMARK(BM_SpawnBurstAtOneTime)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace
