#pragma once
// A game for enemy-kind tests: the scene device, a session (through GameObjectRig) with the stage
// view that holds enemies' nodes, models built from part names and places, spawn parameters, and a
// stepper that keeps what an enemy fires so that tests can read it.
#include "Game/Character/Enemy.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/GameObjectRig.h"
#include "Support/SceneTestDevice.h"

#include "Data/TextTable.h"
#include "Game/CharacterFactory.h"
#include "Platform/GfxMath.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct PartPlace {
    TextId name;
    plat::Vec3 at;
};

// The box round what the world visual draws on black, and how many pixels it lit.
struct Silhouette {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int pixels = 0;
};

// Draws the rig's world visual on black at 640 x 480 and measures what it lit.
Silhouette DrawnSilhouette();

class EnemyKindTest : public ::testing::Test {
public:
    // The commands the spawn recorders received, in order.
    static std::vector<std::vector<std::string>>& RecordedSpawns();
    // Those of them for the kind.
    static std::vector<std::vector<std::string>> SpawnsOf(TextId kindKey);

protected:
    void SetUp() override;
    void TearDown() override;

    // A model root with one child node per part at its local place; not under any camera.
    std::int32_t BuildModel(std::initializer_list<PartPlace> parts);
    // The stage-set units' model: the gun up the screen, core, glow and three fins, root to tip.
    std::int32_t BuildStageSetModel();
    // The fighter's model: tips A and B down and up the screen, C and D toward and away from the
    // camera, the core between them.
    std::int32_t BuildFighterModel();
    // Registers a model under the kind key, so that spawn commands of the kind reach its creator.
    void RegisterModel(TextId kindKey, std::int32_t model);
    // A node under the stage camera at a screen position: a launch point of another model.
    std::int32_t LaunchNode(float x, float y);
    static SpawnParameters Params(std::int32_t model, std::vector<std::string> tokens);
    void SetGame(std::int32_t stage, std::int32_t difficulty);
    void SetCounter(const std::string& name, std::int32_t value);

    // Takes a creator's result; null when it declined (or made something else).
    template <class T> std::unique_ptr<T> Take(Character* made) {
        auto* typed = dynamic_cast<T*>(made);
        if (typed == nullptr)
            delete made;
        return std::unique_ptr<T>(typed);
    }

    // One frame as the session steps an enemy; the objects it fired are kept in `fired`.
    void Step(Enemy& enemy);
    // Steps until the dead flag or `frames` frames; returns the frames stepped.
    int StepFor(Enemy& enemy, int frames);
    std::vector<EnemyBullet*> Bullets() const;
    void ClearFired();
    // The spawn commands that reached the session's timeline (delayed ones).
    std::vector<std::vector<std::string>> ScheduledSpawns() const;
    // Steps the live attack objects among those fired, as the session steps its enemy-side list.
    void StepFired();
    // From now on the immediate spawn commands of the kind reach a recorder in place of its
    // creator (which is put back at TearDown); the model is registered when none is.
    void RecordSpawns(TextId kindKey);

    SceneTestDevice device;
    std::vector<std::pair<std::string, CreatorFunction>> replacedCreators;
    std::unique_ptr<GameObjectRig> rig;
    std::vector<std::unique_ptr<Character>> fired;
};
