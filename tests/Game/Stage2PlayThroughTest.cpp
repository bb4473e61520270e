// Stage 2 played headless by the autopilot that cannot be hurt, from a new game begun there: the middle
// boss comes in its first form, docks into the harbour scene, comes back in its second and hands
// the clock to 20000; the two warships sail their courses onto the field after it; the six-turret
// boss comes after the warning, hands it to 30000 and then 40000; and the stage's end goes on to
// the third stage.
#include "Support/StageOneRun.h"

#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossTurret.h"
#include "Game/Character/Enemy/EnemyHomingBattleship.h"
#include "Game/Character/Enemy/EnemyLaserBattleship.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

// More than the stage can last when every fight runs to its time limit.
constexpr int kMostFrames = 40000;

template <class T> const T* Find(const GameSession& session) {
    for (const Enemy* e : session.enemies)
        if (const auto* found = dynamic_cast<const T*>(e))
            return found;
    return nullptr;
}

TEST(Stage2PlayThrough, TheMiddleBossAndTheSixTurretBossHandTheClockBackAndTheStageEnds) {
    StageOneRun run;
    if (!run.Start(1, nullptr, 1))
        GTEST_SKIP() << "no built archives or no GL window here";
    ASSERT_EQ(run.session.stage, 1);
    bool firstForm = false;
    bool docked = false;
    bool secondForm = false;
    bool turrets = false;
    // Each warship seen on the field, and its rightmost and leftmost place.
    float laserShipMost = -1e9f, laserShipLeast = 1e9f;
    float homingShipMost = -1e9f, homingShipLeast = 1e9f;
    std::int32_t bossState = -2;
    std::int32_t highestTime = 0;
    int frames = 0;
    int result = -1;
    for (; frames < kMostFrames && result == -1 && run.session.stage == 1; ++frames) {
        result = run.Frame();
        if (const auto* a = Find<EnemyMiddleBossStage1A>(run.session)) {
            firstForm = true;
            docked = docked || a->IsDocked();
        }
        secondForm = secondForm || Find<EnemyMiddleBossStage1B>(run.session) != nullptr;
        turrets = turrets || Find<EnemyBossTurret>(run.session) != nullptr;
        if (const auto* ship = Find<EnemyLaserBattleship>(run.session)) {
            laserShipMost = std::max(laserShipMost, ship->GetX());
            laserShipLeast = std::min(laserShipLeast, ship->GetX());
        }
        if (const auto* ship = Find<EnemyHomingBattleship>(run.session)) {
            homingShipMost = std::max(homingShipMost, ship->GetX());
            homingShipLeast = std::min(homingShipLeast, ship->GetX());
        }
        if (const auto* boss = Find<EnemyBossSixTurrets>(run.session))
            bossState = std::max(bossState, boss->GetState());
        highestTime = std::max(highestTime, run.session.scriptTime);
    }
    EXPECT_TRUE(firstForm);
    EXPECT_TRUE(docked);
    EXPECT_TRUE(secondForm);
    EXPECT_TRUE(turrets);
    // Both warships came in from beyond the right edge and sailed onto the field.
    EXPECT_GT(laserShipMost, 640.0f);
    EXPECT_LT(laserShipLeast, 480.0f);
    EXPECT_GT(homingShipMost, 640.0f);
    EXPECT_LT(homingShipLeast, 480.0f);
    // The second life was reached.
    EXPECT_GE(bossState, 11);
    EXPECT_GT(highestTime, EnemyBossSixTurrets::kSecondDeathTime);
    // The run went on to the third stage.
    EXPECT_EQ(run.session.stage, 2);
    EXPECT_EQ(result, -1);
    EXPECT_LT(frames, kMostFrames);
}

} // namespace
