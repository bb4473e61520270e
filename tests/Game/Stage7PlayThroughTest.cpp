// Stage 7, the extra stage, played headless by the autopilot that cannot be hurt, from a new game
// begun there: every family comes, the three-form boss goes through its forms and hands the clock
// back between them, and the run goes on to the next stage, which ends it with the second ending.
// Then what the boss finds by name once the stage is set up, the route that easy never opens, and
// the stage reached through practice on easy, which the boss's tables leave without values.
#include "Support/StageOneRun.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyLightOrb.h"
#include "Game/Character/Enemy/EnemyPod.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemySlowTrap.h"
#include "Game/Character/Enemy/EnemySpriteBurst.h"
#include "Game/Character/Enemy/EnemySpriteDrone.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/ThreeForms/EnemyBossThreeForms.h"
#include "Game/ModelTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Visual/Stage/TargetAuraControl.h"
#include "Visual/Stage/VisualSceneVariant.h"
#include "Visual/Stage/VisualTileWall.h"
#include "Visual/VisualDarkness.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kStage = 6;

template <class T> bool Has(const GameSession& session) {
    return std::any_of(session.enemies.begin(), session.enemies.end(),
                       [](const Enemy* e) { return dynamic_cast<const T*>(e) != nullptr; });
}

EnemyBossThreeForms* FindBoss(const GameSession& session) {
    for (Enemy* e : session.enemies)
        if (auto* boss = dynamic_cast<EnemyBossThreeForms*>(e))
            return boss;
    return nullptr;
}

struct Played {
    std::set<std::string> seen;
    // Where the clock landed each time it was moved other than by a frame.
    std::vector<std::int32_t> landings;
    std::set<std::int32_t> bossStates;
    std::int32_t stageAtEnd = -1;
    int result = -1;
    int frames = 0;
};

// The run from its start to its end (or a limit no stage reaches), noting the families met.
Played PlayToTheEnd(StageOneRun& run) {
    Played p;
    std::int32_t previous = run.session.scriptTime;
    // A practice leaves for the title where a run would go on; a run's end leaves with its result.
    for (; p.frames < 80000 && p.result == -1 && run.session.mode != GameMode::LeaveToTitle; ++p.frames) {
        p.result = run.Frame();
        const GameSession& s = run.session;
        if (s.stage == kStage && s.scriptTime != previous + 1)
            p.landings.push_back(s.scriptTime);
        previous = s.scriptTime;
        if (Has<EnemySpriteDrone>(s))
            p.seen.insert("sprite drone");
        if (Has<EnemySpriteBurst>(s))
            p.seen.insert("sprite burst");
        if (Has<EnemyLightOrb>(s))
            p.seen.insert("light orb");
        if (Has<EnemyGunPod>(s))
            p.seen.insert("gun pod");
        if (Has<EnemyStageSetBasic>(s))
            p.seen.insert("stage-set row");
        if (Has<EnemySlowTrap>(s))
            p.seen.insert("slow trap");
        if (Has<EnemyScout>(s))
            p.seen.insert("scout");
        if (const EnemyBossThreeForms* boss = FindBoss(s))
            p.bossStates.insert(boss->GetState());
    }
    p.stageAtEnd = run.session.stage;
    return p;
}

// The first form's fight, the second's, the third's, and the boss's fall.
void ExpectEveryFormAndTheFall(const Played& p) {
    const auto any = [&p](std::int32_t from, std::int32_t to) {
        return std::any_of(p.bossStates.begin(), p.bossStates.end(),
                           [from, to](std::int32_t s) { return s >= from && s <= to; });
    };
    EXPECT_TRUE(any(2, 13));
    EXPECT_TRUE(any(15, 19));
    EXPECT_TRUE(any(22, 29));
    EXPECT_TRUE(any(-2, -1));
}

// The stage's own wait for the boss, then the boss's three hand-backs, in order (the boss sets the
// clock before the frame's tick).
const std::vector<std::int32_t> kLandings = {20000, EnemyBossThreeForms::kFormTwoTime + 1,
                                             EnemyBossThreeForms::kFormThreeTime + 1,
                                             EnemyBossThreeForms::kEndTime + 1};

TEST(Stage7PlayThrough, NormalAndTheHardestMeetEveryFamilyAndEveryFormAndEndWithTheSecondEnding) {
    for (const std::int32_t difficulty : {1, 3}) {
        StageOneRun run;
        if (!run.Start(difficulty, nullptr, kStage))
            GTEST_SKIP() << "no built archives or no GL window here";
        const Played p = PlayToTheEnd(run);
        for (const char* family : {"sprite drone", "sprite burst", "light orb", "gun pod", "stage-set row",
                                   "slow trap", "scout"})
            EXPECT_EQ(p.seen.count(family), 1u) << "difficulty " << difficulty << ": " << family;
        ExpectEveryFormAndTheFall(p);
        EXPECT_EQ(p.landings, kLandings) << "difficulty " << difficulty;
        EXPECT_EQ(p.result, 3) << difficulty;
        EXPECT_EQ(p.stageAtEnd, kStage + 1) << difficulty;
        EXPECT_EQ(run.EndingKind(), 1) << difficulty;
        std::printf("difficulty %d: the run ended at run frame %d\n", difficulty, p.frames);
    }
}

// Every visual, camera and part the boss and its forms look up by name is there once the stage is
// set up, of the class the code calls it as; every kind the boss places has its model.
TEST(Stage7PlayThrough, EveryNameTheBossReadsExistsAfterTheSetup) {
    StageOneRun run;
    if (!run.Start(2, nullptr, kStage))
        GTEST_SKIP() << "no built archives or no GL window here";
    run.Frame();
    EXPECT_NE(dynamic_cast<TargetAuraControl*>(gVisualManager.Find(Txt(txt::ThreeFormsAura))), nullptr);
    for (const TextId scene : {txt::ThreeFormsStartScene, txt::FormScene1, txt::PlayerSceneView1, txt::PlayerSceneView2,
                               txt::FormScene4, txt::PlayerSceneView4, txt::FormScene6})
        EXPECT_NE(dynamic_cast<VisualScene*>(gVisualManager.Find(Txt(scene))), nullptr) << Txt(scene);
    EXPECT_NE(dynamic_cast<VisualDarkness*>(gVisualManager.Find(Txt(txt::KindLightOrb))), nullptr);
    EXPECT_NE(dynamic_cast<VisualTileWall*>(gVisualManager.Find(Txt(txt::VisualNameCaptureTarget))), nullptr);
    // The wall's jump commands address a variant scene by the command's first word.
    const std::string shift = Txt(txt::TileWallShiftXCommand);
    const std::string wallScene = shift.substr(0, shift.find(' '));
    auto* riding = dynamic_cast<VisualSceneVariant*>(gVisualManager.Find(wallScene));
    ASSERT_NE(riding, nullptr) << wallScene;
    EXPECT_EQ(riding->mode, 4);
    EXPECT_NE(gGraphicsDevice.FindCamera(Txt(txt::TileWallSceneCamera)), nullptr);
    CameraNode* entry = gGraphicsDevice.FindCamera(Txt(txt::ThreeFormsEntryCamera));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->FindByName(Txt(txt::ThreeFormsEntryNode)), nullptr);

    // The pictures the stage's kinds and visuals load are in the archives.
    for (const TextId picture : {txt::SlowTrapTexture, txt::TileSheetTexture, txt::CaptureTexture,
                                 txt::AuraTexture1, txt::AuraTexture2}) {
        PackFile* file = pack_open_data(Txt(picture));
        EXPECT_NE(file, nullptr) << Txt(picture);
        if (file != nullptr)
            pack_close(file);
    }

    for (const TextId kind : {txt::KindSpriteBurst, txt::KindSlowTrap, txt::KindStageSet, txt::KindPod,
                              txt::KindLightOrb, txt::KindSpriteShot, txt::KindBossThreeForms})
        EXPECT_NE(run.session.models->Find(Txt(kind)), -1) << Txt(kind);
    ASSERT_TRUE(run.session.SpawnNow({Txt(txt::KindBossThreeForms), "threeforms"}, true));
    EnemyBossThreeForms* boss = FindBoss(run.session);
    ASSERT_NE(boss, nullptr);
    EXPECT_NE(boss->FindPart(Txt(txt::ThreeFormsCore)), -1);
}

// Easy never opens the extra route, whatever endings were seen or stages reached.
TEST(Stage7PlayThrough, EasyNeverOpensTheExtraRoute) {
    {
        StageOneRun fresh;
        fresh.SetEndingsSeen(3);
        if (!fresh.Start(0, nullptr, kStage - 1))
            GTEST_SKIP() << "no built archives or no GL window here";
        EXPECT_EQ(fresh.session.extraStage, 0);
    }
    for (const std::int32_t difficulty : {0, 1}) {
        StageOneRun practice;
        ASSERT_TRUE(practice.StartPractice(difficulty, kStage - 1, 7));
        EXPECT_EQ(practice.session.extraStage, difficulty == 0 ? 0 : 1) << difficulty;
    }
}

// Practice begins at stage 7 once every stage has been reached. On easy, for which the boss's
// tables give no values, the whole stage plays through every form of the boss without a division
// by zero, and the practice ends with the stage.
TEST(Stage7PlayThrough, PracticeOnEasyPlaysTheWholeStageThroughEveryForm) {
    StageOneRun run;
    if (!run.StartPractice(0, kStage, 7))
        GTEST_SKIP() << "no built archives or no GL window here";
    ASSERT_EQ(run.session.stage, kStage);
    ASSERT_EQ(run.session.mode, GameMode::StagePractice);
    Played p = PlayToTheEnd(run);
    ExpectEveryFormAndTheFall(p);
    EXPECT_EQ(p.landings, kLandings);
    EXPECT_EQ(run.session.mode, GameMode::LeaveToTitle);
    // Gun pods come from normal on; easy has no darkness but its orbs still pass.
    EXPECT_EQ(p.seen.count("gun pod"), 0u);
    EXPECT_EQ(p.seen.count("light orb"), 1u);
    std::printf("practice on easy: the stage ended at run frame %d\n", p.frames);
}

} // namespace
