// Stage 3 played headless by the autopilot that cannot be hurt, from a new game begun there, up to
// the warning: every family of the escort chain comes (attackers, small craft rings and their
// hatches, darters, beam frigates, the middle escorts and their riders), the escorted middle boss
// comes, fights and is gone before the warning, and the warning comes at its script time. The
// boss's model swings its arms so that its volleys and its fans both fly toward the player's side.
#include "Support/StageOneRun.h"

#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Enemy/EnemyBeamFrigate.h"
#include "Game/Character/Enemy/EnemyDarter.h"
#include "Game/Character/Enemy/EnemyEscort.h"
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"
#include "Game/Character/Enemy/EnemyMiddleEscort.h"
#include "Game/Character/Enemy/EnemySmallCraft.h"
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"
#include "Game/Character/EnemyBullet.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>

namespace {

// The script time the warning shows at; nothing before it moves the clock.
constexpr std::int32_t kWarningTime = 11160;

// Of the boss's arm bullets (types 17 and 7, which no other kind of the stage fires) new this
// frame, those heading left and right.
void CountArmBullets(const GameSession& session, int* left, int* right) {
    for (Character* object : session.enemyObjects)
        if (const auto* bullet = dynamic_cast<const EnemyBullet*>(object))
            if ((bullet->GetType() == 17 || bullet->GetType() == 7) && bullet->GetFrame() == 1) {
                // Direction 0 is straight left, 1 straight right.
                if (std::cos(bullet->GetHeading() * std::numbers::pi_v<float>) > 0.0f)
                    ++*left;
                else
                    ++*right;
            }
}

template <class T> bool Has(const GameSession& session) {
    return std::any_of(session.enemies.begin(), session.enemies.end(),
                       [](const Enemy* e) { return dynamic_cast<const T*>(e) != nullptr; });
}

TEST(Stage3PlayThrough, TheEscortChainAndTheEscortedMiddleBossComeAndGoBeforeTheWarning) {
    for (const std::int32_t difficulty : {0, 3}) {
        StageOneRun run;
        if (!run.Start(difficulty, nullptr, 2))
            GTEST_SKIP() << "no built archives or no GL window here";
        ASSERT_EQ(run.session.stage, 2);
        std::set<std::string> seen;
        std::int32_t bossHighestState = -1;
        bool bossGoneBeforeWarning = false;
        bool bossSeen = false;
        int volleyLeft = 0;
        int volleyRight = 0;
        int fanLeft = 0;
        int fanRight = 0;
        int frames = 0;
        int result = -1;
        for (; frames < kWarningTime + 600 && result == -1 && run.session.scriptTime < kWarningTime; ++frames) {
            result = run.Frame();
            const GameSession& s = run.session;
            if (Has<EnemyAttacker>(s))
                seen.insert("attacker");
            if (Has<EnemySmallCraftRing>(s))
                seen.insert("small craft ring");
            if (Has<EnemyEscortHatch>(s))
                seen.insert("escort hatch");
            if (Has<EnemyDarterSmall>(s))
                seen.insert("darter");
            if (Has<EnemyBeamFrigate>(s))
                seen.insert("beam frigate");
            if (Has<EnemyMiddleEscortStage2>(s))
                seen.insert("middle escort");
            if (Has<EnemyLaserAttackerEscorted>(s))
                seen.insert("rider");
            bool boss = false;
            for (const Enemy* e : s.enemies)
                if (const auto* b = dynamic_cast<const EnemyMiddleBossEscorted*>(e)) {
                    boss = true;
                    bossHighestState = std::max(bossHighestState, b->GetState());
                    if (b->GetState() == 12 || b->GetState() == 13)
                        CountArmBullets(s, &volleyLeft, &volleyRight);
                    else if (b->GetState() == 2)
                        CountArmBullets(s, &fanLeft, &fanRight);
                }
            bossSeen = bossSeen || boss;
            bossGoneBeforeWarning = bossSeen && !boss;
        }
        EXPECT_EQ(result, -1) << difficulty;
        EXPECT_EQ(run.session.stage, 2) << difficulty;
        EXPECT_GE(run.session.scriptTime, kWarningTime) << difficulty;
        const std::set<std::string> families = {"attacker",     "small craft ring", "escort hatch", "darter",
                                                "beam frigate", "middle escort",    "rider"};
        EXPECT_EQ(seen, families) << difficulty;
        EXPECT_TRUE(bossSeen) << difficulty;
        // Past its entry into the volleys at least, and gone (shot down or timed out).
        EXPECT_GE(bossHighestState, 12) << difficulty;
        EXPECT_TRUE(bossGoneBeforeWarning) << difficulty;
        EXPECT_GT(volleyLeft, 0) << difficulty;
        EXPECT_GT(volleyLeft, 9 * volleyRight) << difficulty;
        EXPECT_GT(fanLeft + fanRight, 0) << difficulty;
        EXPECT_GT(fanLeft, 2 * fanRight) << difficulty;
        std::printf("difficulty %d: arm bullets left/right: volleys %d/%d, fans %d/%d\n", difficulty, volleyLeft,
                    volleyRight, fanLeft, fanRight);
        std::printf("difficulty %d: the warning at run frame %d\n", difficulty, frames);
    }
}

// The stage's setup makes the Knight's entry scene: the Knight, placed as the script places it,
// finds that scene's camera by its name and follows the entry node in.
TEST(Stage3PlayThrough, TheKnightFindsItsEntrySceneInTheShippedData) {
    StageOneRun run;
    if (!run.Start(1, nullptr, 2))
        GTEST_SKIP() << "no built archives or no GL window here";
    run.Frame();
    ASSERT_TRUE(run.session.SpawnNow({Txt(txt::KindBossKnight), Txt(txt::KindBossKnight)}, true));
    const EnemyBossKnight* knight = nullptr;
    for (const Enemy* e : run.session.enemies)
        if (const auto* k = dynamic_cast<const EnemyBossKnight*>(e))
            knight = k;
    ASSERT_NE(knight, nullptr);
    EXPECT_NE(knight->GetEntryNode(), -1);
}

} // namespace
