// Stage 8, the last stage, played headless by the autopilot that cannot be hurt, from a new game
// begun there with the second ending earned as stage 7 leaves it: every family comes, the pod
// releaser falls and its seeker pods stream in, the rival ship hands the clock to 9450, and the
// run ends with the second ending. Then what the placed kinds find by name once the stage
// is set up.
#include "Support/StageOneRun.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyBeamScout.h"
#include "Game/Character/Enemy/EnemyFighterLeader.h"
#include "Game/Character/Enemy/EnemyFighterSwooping.h"
#include "Game/Character/Enemy/EnemyHomingBattleship.h"
#include "Game/Character/Enemy/EnemyLaserBattleship.h"
#include "Game/Character/Enemy/EnemyMiddlePodReleaser.h"
#include "Game/Character/Enemy/EnemyScout.h"
#include "Game/Character/Enemy/EnemySeekerPod.h"
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"
#include "Game/ModelTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kStage = 7;
// The rival ship's instance name in the stage's events: its falls count under it.
const char* const kRivalName = "middleplayer";

template <class T> bool Has(const GameSession& session) {
    return std::any_of(session.enemies.begin(), session.enemies.end(),
                       [](const Enemy* e) { return dynamic_cast<const T*>(e) != nullptr; });
}

struct Played {
    std::set<std::string> seen;
    // Where the clock landed each time it was moved other than by a frame.
    std::vector<std::int32_t> landings;
    std::int32_t rivalFalls = 0;
    int result = -1;
    int frames = 0;
};

Played PlayToTheEnd(StageOneRun& run) {
    Played p;
    std::int32_t previous = run.session.scriptTime;
    for (; p.frames < 40000 && p.result == -1 && run.session.mode != GameMode::LeaveToTitle; ++p.frames) {
        p.result = run.Frame();
        const GameSession& s = run.session;
        if (s.scriptTime != previous + 1)
            p.landings.push_back(s.scriptTime);
        previous = s.scriptTime;
        const std::pair<bool, const char*> families[] = {
            {Has<EnemyFighterLeader>(s), "leader ring"},
            {Has<EnemyFighterSwooper>(s), "swooper"},
            {Has<EnemyFighterCruiser>(s), "cruiser"},
            {Has<EnemyBeamScout>(s), "beam scout"},
            {Has<EnemyLaserBattleship>(s), "laser battleship"},
            {Has<EnemyHomingBattleship>(s), "homing battleship"},
            {Has<EnemyMiddlePodReleaser>(s), "pod releaser"},
            {Has<EnemySeekerPod>(s), "seeker pod"},
            {Has<EnemyMiddlePlayer>(s), "rival ship"},
            {Has<EnemyScoutNeedle>(s), "needle scout"},
        };
        for (const auto& [present, family] : families)
            if (present)
                p.seen.insert(family);
        p.rivalFalls = std::max(p.rivalFalls, s.counters.Get(kRivalName));
    }
    return p;
}

TEST(Stage8PlayThrough, NormalAndTheHardestMeetEveryFamilyAndTheRivalAndEndWithTheSecondEnding) {
    for (const std::int32_t difficulty : {1, 3}) {
        StageOneRun run;
        if (!run.Start(difficulty, nullptr, kStage))
            GTEST_SKIP() << "no built archives or no GL window here";
        // Stage 7's end earned the ending; this stage leaves the counter alone.
        run.session.counters.Set(Txt(txt::CounterSecondEnding), 1);
        const Played p = PlayToTheEnd(run);
        for (const char* family : {"leader ring", "swooper", "cruiser", "beam scout", "laser battleship",
                                   "homing battleship", "pod releaser", "seeker pod", "rival ship", "needle scout"})
            EXPECT_EQ(p.seen.count(family), 1u) << "difficulty " << difficulty << ": " << family;
        // The first waves from 20000, the pod releaser's section from 100, then the rival's hand-back:
        // its last fall or its retreat moves the clock to 9450 before the frame's tick. (The
        // autopilot keeps to the left of the field while the rival holds the right edge and dodges
        // shots, so it may well retreat when its time is up.)
        EXPECT_EQ(p.landings, (std::vector<std::int32_t>{20000, 100, 9451})) << "difficulty " << difficulty;
        EXPECT_EQ(p.result, 3) << difficulty;
        EXPECT_EQ(run.EndingKind(), 1) << difficulty;
        std::printf("difficulty %d: the run ended at run frame %d, the rival fell %d times\n", difficulty,
                    p.frames, p.rivalFalls);
    }
}

// The scene camera and course nodes the warships sail on, the rival's gradient, the pictures the
// rival's dashers load, and the model of every kind the stage's kinds place are there once the
// stage is set up.
TEST(Stage8PlayThrough, EveryNameThePlacedKindsReadExistsAfterTheSetup) {
    StageOneRun run;
    if (!run.Start(2, nullptr, kStage))
        GTEST_SKIP() << "no built archives or no GL window here";
    run.Frame();
    CameraNode* course = gGraphicsDevice.FindCamera(Txt(txt::StageSceneCamera));
    ASSERT_NE(course, nullptr);
    for (const char* node : {"BattleshipCourseLow", "BattleshipCourseHigh"})
        EXPECT_NE(course->FindByName(node), nullptr) << node;
    const std::string end = Txt(txt::MiddlePlayerEndCommand);
    EXPECT_NE(gVisualManager.Find(end.substr(0, end.find(' '))), nullptr) << end;
    for (const TextId picture : {txt::DasherSparkTexture, txt::DasherGlowTexture, txt::DasherCoreRingTexture,
                                 txt::DasherCoreSparkTexture, txt::SpinningGlowTexture}) {
        PackFile* file = pack_open_data(Txt(picture));
        EXPECT_NE(file, nullptr) << Txt(picture);
        if (file != nullptr)
            pack_close(file);
    }
    for (const TextId kind :
         {txt::KindFighter, txt::KindSeekerPod, txt::KindSeeker, txt::KindSpriteShot, txt::KindSpriteDrone,
          txt::KindDasher, txt::KindMiddlePlayer, txt::KindMiddlePodReleaser})
        EXPECT_NE(run.session.models->Find(Txt(kind)), -1) << Txt(kind);
}

} // namespace
