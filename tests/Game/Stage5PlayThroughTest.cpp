// Stage 5 played headless by the autopilot that cannot be hurt, from a new game begun there: every
// family comes over the deck, the escort carriers fight in the middle, the formation boss comes in
// the hall and hands the clock to 30000, and the stage ends into the next one.
#include "Support/StageOneRun.h"

#include "Game/Character/Enemy/EnemyEscortCarrier.h"
#include "Game/Character/Enemy/EnemyLaserGunship.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemyTwinRotor.h"
#include "Game/Character/Enemy/Formation/EnemyBossFormation.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace {

struct Difficulty {
    std::int32_t difficulty;
    std::set<std::string> families;
};

TEST(Stage5PlayThrough, EachDifficultyBringsItsFamiliesAndEndsAfterTheFormationsHandBack) {
    const Difficulty runs[] = {
        {0, {"scout", "twin rotor", "gun gunship", "laser gunship", "armed gunship", "escort carrier", "formation"}},
        {3,
         {"scout", "twin rotor", "gun gunship", "laser gunship", "armed gunship", "escort carrier", "formation",
          "formation leader"}},
    };
    for (const Difficulty& r : runs) {
        StageOneRun run;
        if (!run.Start(r.difficulty, nullptr, 4))
            GTEST_SKIP() << "no built archives or no GL window here";
        std::set<std::string> seen;
        std::set<const EnemyEscortCarrier*> carriers;
        std::int32_t lastScriptTime = 0;
        int result = -1;
        int frames = 0;
        for (; frames < 60000 && result == -1 && run.session.stage == 4; ++frames) {
            result = run.Frame();
            const GameSession& s = run.session;
            lastScriptTime = std::max(lastScriptTime, s.scriptTime);
            for (const Enemy* e : s.enemies) {
                if (dynamic_cast<const EnemyScout*>(e) != nullptr)
                    seen.insert("scout");
                else if (dynamic_cast<const EnemyTwinRotor*>(e) != nullptr)
                    seen.insert("twin rotor");
                else if (const auto* gunship = dynamic_cast<const EnemyLaserGunship*>(e)) {
                    seen.insert(gunship->IsLaserVariant() ? "laser gunship" : "gun gunship");
                    // The deck lifts them into the ship's plane, where they arm.
                    if (gunship->IsArmed())
                        seen.insert("armed gunship");
                }
                else if (const auto* carrier = dynamic_cast<const EnemyEscortCarrier*>(e)) {
                    seen.insert("escort carrier");
                    carriers.insert(carrier);
                } else if (dynamic_cast<const EnemyBossFormation*>(e) != nullptr)
                    seen.insert("formation");
                else if (dynamic_cast<const EnemyFormationLeader*>(e) != nullptr)
                    seen.insert("formation leader");
            }
        }
        for (const std::string& family : r.families)
            EXPECT_EQ(seen.count(family), 1u) << "difficulty " << r.difficulty << ": " << family;
        // Both carriers come except on easy, where the left one is tagged away.
        EXPECT_EQ(carriers.size(), r.difficulty == 0 ? 1u : 2u) << "difficulty " << r.difficulty;
        EXPECT_GE(lastScriptTime, EnemyBossFormation::kEndTime) << "difficulty " << r.difficulty;
        EXPECT_EQ(run.session.stage, 5) << "difficulty " << r.difficulty;
        std::printf("difficulty %d: the stage ended at run frame %d\n", r.difficulty, frames);
    }
}

} // namespace
