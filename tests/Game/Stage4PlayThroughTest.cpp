// Stage 4 played headless by the autopilot that cannot be hurt, in both of its forms, from a new
// game begun there: every family comes, the riding heavy launcher reaches the player's plane and
// fires its volleys on the script clock, the middle boss and the Delegator come, the Delegator
// hands the clock to 50000, and the stage ends into the next one.
// The short form is the one a recording without an ending plays back; here it is chosen directly.
#include "Support/StageOneRun.h"

#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"
#include "Game/Character/Enemy/EnemyCarrier.h"
#include "Game/Character/Enemy/EnemyFighterHoming.h"
#include "Game/Character/Enemy/EnemyHeavyCarrier.h"
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/EnemyMothership.h"
#include "Game/Character/Enemy/EnemyPathRaider.h"
#include "Game/Character/Enemy/EnemyPod.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace {

template <class T> bool Has(const GameSession& session) {
    return std::any_of(session.enemies.begin(), session.enemies.end(),
                       [](const Enemy* e) { return dynamic_cast<const T*>(e) != nullptr; });
}

struct Form {
    bool full;
    std::int32_t difficulty;
    std::set<std::string> families;
};

TEST(Stage4PlayThrough, EachFormBringsItsFamiliesAndEndsAfterTheDelegatorsHandBack) {
    const Form forms[] = {
        {false, 0,
         {"aimer", "path raider", "heavy raider", "heavy unit", "carrier", "orb pod", "riding launcher",
          "middle boss", "delegator"}},
        {true, 2,
         {"aimer", "path raider", "heavy raider", "heavy unit", "carrier", "orb pod", "heavy carrier",
          "riding launcher", "crossing launcher", "mothership", "middle boss", "delegator"}},
    };
    for (const Form& form : forms) {
        StageOneRun run;
        if (!run.Start(form.difficulty, nullptr, 3))
            GTEST_SKIP() << "no built archives or no GL window here";
        if (!form.full) {
            run.session.fullStage4 = 0;
            run.session.LoadStage(3);
        }
        std::set<std::string> seen;
        bool volleyOnPlane = false;
        std::int32_t lastScriptTime = 0;
        int result = -1;
        int frames = 0;
        for (; frames < 60000 && result == -1 && run.session.stage == 3; ++frames) {
            result = run.Frame();
            const GameSession& s = run.session;
            lastScriptTime = std::max(lastScriptTime, s.scriptTime);
            if (Has<EnemyFighterAimer>(s))
                seen.insert("aimer");
            if (Has<EnemyPathRaider>(s))
                seen.insert("path raider");
            if (Has<EnemyPathRaiderHeavy>(s))
                seen.insert("heavy raider");
            if (Has<EnemyStageSetHeavy>(s))
                seen.insert("heavy unit");
            if (Has<EnemyCarrier>(s))
                seen.insert("carrier");
            if (Has<EnemyOrbPod>(s))
                seen.insert("orb pod");
            if (Has<EnemyHeavyCarrier>(s))
                seen.insert("heavy carrier");
            if (Has<EnemyHeavyLauncherB>(s))
                seen.insert("crossing launcher");
            if (Has<EnemyMothership>(s))
                seen.insert("mothership");
            if (Has<EnemyMiddleBossStage3>(s))
                seen.insert("middle boss");
            if (Has<EnemyBossDelegator>(s))
                seen.insert("delegator");
            for (const Enemy* e : s.enemies)
                if (const auto* launcher = dynamic_cast<const EnemyHeavyLauncher*>(e)) {
                    seen.insert("riding launcher");
                    // On the player's plane when the volleys begin.
                    if (s.scriptTime == EnemyHeavyLauncher::kVolleyClock)
                        volleyOnPlane = volleyOnPlane || launcher->GetState() == 2;
                }
        }
        const char* name = form.full ? "full" : "short";
        for (const std::string& family : form.families)
            EXPECT_EQ(seen.count(family), 1u) << name << ": " << family;
        EXPECT_TRUE(volleyOnPlane) << name;
        EXPECT_GE(lastScriptTime, EnemyBossDelegator::kScriptTimeAtEnd) << name;
        // The stage moved on, and the stand-in of the next one ended the run.
        EXPECT_EQ(run.session.stage, 4) << name;
        std::printf("%s form, difficulty %d: the stage ended at run frame %d\n", name, form.difficulty, frames);
    }
}

} // namespace
