// The middle boss of stage index 1: the creator's choice by stage and variant tag; the first form's
// entry, script-driven channels, turns, leave into the stand-in scene and published damage, and its
// wreck when destroyed; the second form's appearance, fight, reposition draws, launches, time-out,
// wreck and script hand-backs.
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"

#include "Game/Character/Enemy/EnemyInterceptor.h"
#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Enemy/MiddleBoss/MiddleBossRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/TrackLaser.h"
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/VisualSceneGraphFlat.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// A stage visual with a camera of its own holding the dock node.
class StandInScene : public Visual {
public:
    // The dock carries a name because the test hands the boss nothing but the scene's registered
    // name; boss and test meet at this node when the boss's parent is compared with it after
    // docking.
    StandInScene() {
        cameraIndex = gGraphicsDevice.CreateCamera();
        dock = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(dock);
        node->SetName(Txt(txt::MiddleBossDockNode));
        node->SetParent(gGraphicsDevice.GetCamera(cameraIndex), false);
    }
    std::int32_t dock = -1;
};

// Both forms are made through the real creator from a command, and what they do is then read from
// two places: spawn commands from RecordedSpawns(), once a test has named their kind to
// RecordSpawns, and fired objects from the fired list. Stage and difficulty come from SetGame,
// which each test calls before it makes a boss.
class MiddleBossTest : public MiddleBossModelTest {
protected:
    // The variant tag goes last, and it is the token the creator's choice turns on in stage 1.
    SpawnParameters Command(const std::string& variant) {
        return Params(model, {Txt(txt::KindMiddleBoss), "m", variant});
    }
    std::unique_ptr<EnemyMiddleBossStage1A> First() {
        return Take<EnemyMiddleBossStage1A>(CreateEnemyMiddleBoss(Command(Txt(txt::VariantTagA))));
    }
    std::unique_ptr<EnemyMiddleBossStage1B> Second() {
        return Take<EnemyMiddleBossStage1B>(CreateEnemyMiddleBoss(Command(Txt(txt::VariantTagB))));
    }
    // The target is an absolute frame on the boss's own clock, not a number of steps, so calls can
    // be chained: StepTo 280, then 380, steps 100 frames the second time. The death check ends the
    // loop for a boss that dies before the target.
    void StepTo(Enemy& boss, std::int32_t frame) {
        while (boss.GetFrame() < frame && !boss.IsDead())
            Step(boss);
    }
    // Matches the first token, which is the kind key. It counts everything recorded since the last
    // clear, so a test that measures a span has to clear the record at its start.
    std::size_t Count(TextId kind) const {
        return static_cast<std::size_t>(std::count_if(RecordedSpawns().begin(), RecordedSpawns().end(),
                                                      [kind](const auto& s) { return s[0] == Txt(kind); }));
    }
    // Lasers are told from the other fired objects by their dynamic type, as they share one list
    // with them.
    std::size_t TrackLasers() const {
        std::size_t n = 0;
        for (const auto& object : fired)
            n += dynamic_cast<TrackLaser*>(object.get()) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(MiddleBossTest, TheCreatorDecidesByStageAndVariantTag) {
    struct Case {
        std::int32_t stage;
        std::string last;
        int made; // 0 none, 1 first form, 2 second form, 3 the third stage's boss
    };
    const Case cases[] = {
        {1, Txt(txt::VariantTagA), 1},
        {1, Txt(txt::VariantTagB), 2},
        {1, "x", 0},
        // The third stage's boss comes for any command; other stages never make one.
        {3, Txt(txt::VariantTagA), 3},
        {3, "x", 3},
        {0, Txt(txt::VariantTagA), 0},
        {5, Txt(txt::VariantTagB), 0},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, 1);
        Character* made = CreateEnemyMiddleBoss(Command(c.last));
        // A refused command gives null, each cast of null gives null, and the chain ends at 0, the
        // same number the table uses for none.
        const int kind = dynamic_cast<EnemyMiddleBossStage1A*>(made) != nullptr   ? 1
                         : dynamic_cast<EnemyMiddleBossStage1B*>(made) != nullptr ? 2
                         : dynamic_cast<EnemyMiddleBossStage3*>(made) != nullptr  ? 3
                                                                                  : 0;
        EXPECT_EQ(kind, c.made) << c.stage << " " << c.last;
        // The creator returns a raw pointer and nothing here wraps it, so the test deletes it; for
        // the refused cases this deletes null, which does nothing.
        delete made;
    }
    EXPECT_EQ(EnemyMiddleBossForm::GunPart(1), "MiddleBossGun1");
    EXPECT_EQ(EnemyMiddleBossForm::GunPart(8), "MiddleBossGun8");
}

TEST_F(MiddleBossTest, TheFirstFormEntersUntouchableUnderMissileVolleys) {
    SetGame(1, 1);
    RecordSpawns(txt::KindTrailMissile);
    auto boss = First();
    // 899 is the last frame of the entry: state and hit area are checked here, and the single step
    // after the volley checks must bring state 1, five hit shapes and x 480 together.
    StepTo(*boss, 899);
    EXPECT_EQ(boss->GetState(), 0);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    // Volleys at 360..400 and 660..700 in steps of 10: two missiles each.
    EXPECT_EQ(RecordedSpawns().size(), 20u);
    // Ten volleys (five from 360 to 400, five from 660 to 700) of two missiles make the 20
    // commands. Their last five tokens are the same in all of them, while the points before those
    // vary.
    for (const auto& spawn : RecordedSpawns()) {
        ASSERT_EQ(spawn.size(), 15u);
        EXPECT_EQ(std::vector<std::string>(spawn.begin() + 10, spawn.end()),
                  (std::vector<std::string>{"0", "240", "360", "0", "1"}));
    }
    // The spread grows along the volley: 20 for the first point, 100 for the last.
    const auto offset = [](const std::vector<std::string>& s) {
        return std::strtof(s[8].c_str(), nullptr) - std::strtof(s[2].c_str(), nullptr);
    };
    // Index 0 is the first missile of the volley at 360 and index 9 the second missile of the one
    // at 400 (4 volleys * 2 + 1), so the two ends of the first group are compared.
    EXPECT_NEAR(offset(RecordedSpawns()[0]), 20.0f, 0.01f);
    EXPECT_NEAR(offset(RecordedSpawns()[9]), 100.0f, 0.01f);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 1);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 5u);
    EXPECT_NEAR(boss->GetX(), 480.0f, 0.01f);
}

TEST_F(MiddleBossTest, TheScriptSwitchesChannelsThatFireByDifficulty) {
    RecordSpawns(txt::KindTrailMissile);
    RecordSpawns(txt::KindSpriteShot);
    struct Case {
        std::int32_t channel;
        std::int32_t difficulty;
        std::size_t bullets;
        std::size_t missiles;
        std::size_t sprites;
        std::size_t lasers;
    };
    // 60 frames of one channel.
    const Case cases[] = {
        {0, 2, 0, 0, 0, 0}, {0, 3, 6, 0, 0, 0},                       // aimed triples on the hardest only
        {1, 0, 0, 4, 0, 0}, {1, 3, 0, 10, 0, 0},                      // missile pairs every 40 .. 12
        {2, 1, 0, 0, 0, 0}, {2, 2, 0, 0, 0, 6},  {2, 3, 0, 0, 0, 8},  // laser pairs from the harder on
        {3, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 15, 0}, {3, 3, 0, 0, 60, 0}, // the spray from normal on
        {4, 0, 6, 0, 0, 0}, {4, 3, 72, 0, 0, 0},                      // radial bursts from a gun
        {5, 0, 6, 0, 0, 0}, {5, 2, 24, 0, 0, 0}, {5, 3, 56, 0, 0, 0}, // walls at n 1 (and 21)
    };
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        // Fired objects pile up across the cases of the loop, and the counts below are totals, so
        // each case starts from an empty list.
        ClearFired();
        auto boss = First();
        StepTo(*boss, 900);
        // The entry has already recorded its 20 missile commands by frame 900; left in, they would
        // be added to the missiles counted for the channel.
        RecordedSpawns().clear();
        SetCounter(EnemyMiddleBossStage1A::AttackOnCounter(c.channel), 1);
        for (int f = 0; f < 60; ++f)
            Step(*boss);
        // The step that sees the counter already counts as frame 1, so 60 steps give 60. Pairs
        // every 12 frames then fall on 5 of them, which is the 10 missiles of channel 1 on the
        // hardest; every 40 frames gives 2 pairs, hence 4.
        EXPECT_EQ(boss->ChannelFrames(c.channel), 60);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.channel << "/" << c.difficulty;
        EXPECT_EQ(Count(txt::KindTrailMissile), c.missiles) << c.channel << "/" << c.difficulty;
        EXPECT_EQ(Count(txt::KindSpriteShot), c.sprites) << c.channel << "/" << c.difficulty;
        EXPECT_EQ(TrackLasers(), c.lasers) << c.channel << "/" << c.difficulty;
    }
}

TEST_F(MiddleBossTest, AChannelStartedAndStoppedTogetherStaysOffAndRestartsFromItsFirstFrame) {
    SetGame(1, 2);
    auto boss = First();
    StepTo(*boss, 900);
    SetCounter(EnemyMiddleBossStage1A::AttackOnCounter(2), 1);
    SetCounter(EnemyMiddleBossStage1A::AttackOffCounter(2), 1);
    Step(*boss);
    // -1 marks a channel that is off. The stop wins over a start in the same frame, and the start
    // request is used up as well, so it can't switch the channel on a frame later.
    EXPECT_EQ(boss->ChannelFrames(2), -1);
    EXPECT_EQ(rig->session.counters.Get(EnemyMiddleBossStage1A::AttackOnCounter(2)), 0);
    SetCounter(EnemyMiddleBossStage1A::AttackOnCounter(2), 1);
    for (int f = 0; f < 30; ++f)
        Step(*boss);
    EXPECT_EQ(boss->ChannelValue(2), 2);
    // Starting a channel that is already running begins it again: its frame count drops from 30 to
    // 1 and its value from 2 to 1, so nothing of the first run carries over.
    SetCounter(EnemyMiddleBossStage1A::AttackOnCounter(2), 1);
    Step(*boss);
    EXPECT_EQ(boss->ChannelFrames(2), 1);
    EXPECT_EQ(boss->ChannelValue(2), 1);
}

TEST_F(MiddleBossTest, TurnsAddUpAndTheLeaveDocksTheBossAndPublishesItsDamage) {
    SetGame(1, 0);
    auto* standIn = rig->AddVisual<StandInScene>(Txt(txt::StandInSceneB));
    ASSERT_NE(standIn, nullptr);
    auto boss = First();
    StepTo(*boss, 900);
    SetCounter(Txt(txt::MiddleBossTurnCounter), 60);
    // The counter is set to 60 but 61 steps are taken, one more than its value, before the yaw is
    // read. The second request starts from the -90 already reached and ends at -180, so a turn is
    // relative to the current yaw.
    for (int f = 0; f < 61; ++f)
        Step(*boss);
    EXPECT_NEAR(boss->GetYaw(), -90.0f, 1e-3f);
    SetCounter(Txt(txt::MiddleBossTurnCounter), 60);
    for (int f = 0; f < 61; ++f)
        Step(*boss);
    EXPECT_NEAR(boss->GetYaw(), -180.0f, 1e-3f);

    // The damage has to be dealt before the leave, since the boss publishes what it has lost by
    // then. The leave takes two steps here: the first enters state 10, and after the second the
    // boss is docked, untouchable and has its damage in the counter.
    boss->Damage(10000);
    SetCounter(Txt(txt::MiddleBossLeaveCounter), 1);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 10);
    Step(*boss);
    EXPECT_TRUE(boss->IsDocked());
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::MiddleBossDamageCounter)), 10000);
    EXPECT_EQ(gGraphicsDevice.GetNode(boss->GetNodeId())->GetParent(),
              gGraphicsDevice.GetNode(standIn->dock));
    const int frames = StepFor(*boss, 1000);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_LT(frames, 700);
    EXPECT_LT(boss->GetX(), -100.0f);
}

TEST_F(MiddleBossTest, ADestroyedFirstFormBreaksApartAndEndsTheSection) {
    SetGame(1, 1);
    auto boss = First();
    StepTo(*boss, 950);
    // Die starts the wreck rather than ending the boss: the hit area is empty at once, without a
    // step, but IsDead stays false until kWreckFrames have run. The 400 is just an upper bound, as
    // StepFor stops at the death and returns the frames it took.
    boss->Die();
    EXPECT_FALSE(boss->IsDead());
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_EQ(StepFor(*boss, 400), EnemyMiddleBossForm::kWreckFrames);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(rig->session.scriptTime, EnemyMiddleBossForm::kSectionEndTime);
}

TEST_F(MiddleBossTest, TheSecondFormAppearsWithTheFirstFormsDamage) {
    SetGame(1, 1);
    auto* scene = rig->AddVisual<VisualSceneGraphFlat>(
        Txt(txt::MiddleBossAppearScene), std::make_unique<VisualSceneGraphFlat>(VisualScriptLine{"x", "y"}));
    ASSERT_NE(scene, nullptr);
    // The counter must be set before the boss is made, because its hit points are settled at
    // creation: 25000 - 10000 = 15000. The maximum stays 25000.
    SetCounter(Txt(txt::MiddleBossDamageCounter), 10000);
    auto boss = Second();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetHitPoints(), 15000);
    EXPECT_EQ(boss->GetMaxHitPoints(), 25000);
    EXPECT_TRUE(scene->active);
    EXPECT_TRUE(scene->IsShown());
    EXPECT_EQ(scene->GetAnchorNode(), boss->GetNodeId());
    EXPECT_FALSE(gGraphicsDevice.GetNode(boss->GetNodeId())->IsVisible());
    StepTo(*boss, 280);
    EXPECT_EQ(boss->GetState(), 1);
    EXPECT_TRUE(gGraphicsDevice.GetNode(boss->GetNodeId())->IsVisible());
    // 100 frames into the appearance: half faded in, against the scene's other half.
    StepTo(*boss, 380);
    EXPECT_NEAR(boss->GetOpacity(), 0.5f, 1e-5f);
    EXPECT_NEAR(scene->GetOpacity(), 0.5f, 1e-5f);
    StepTo(*boss, 460);
    EXPECT_EQ(boss->GetState(), 2);
    // The countdown has been running since creation, through the appearance too, so 2540 frames
    // are left when the fight begins.
    EXPECT_EQ(boss->GetCountdown(), 3000 - 460);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 5u);
    EXPECT_FALSE(boss->HoldsAppearScene());
    EXPECT_FALSE(scene->active);
    EXPECT_EQ(scene->GetAnchorNode(), -1);
    // Below a fifth of its hit points it repositions.
    boss->Damage(10001);
    // 15000 - 10001 leaves 4999, just under 5000, a fifth of the maximum. The share is taken of
    // the 25000 and not of the 15000 it started with, whose fifth would be 3000.
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 4);
}

TEST_F(MiddleBossTest, TheSecondFormLaunchesLaserInterceptorsOnTheFrameCounter) {
    SetGame(1, 0);
    RecordSpawns(txt::KindInterceptor);
    auto boss = Second();
    // Frame 240 is a multiple of J as well, but it falls in the appearance and launches nothing,
    // which is why two commands are expected and not three.
    StepTo(*boss, 720);
    // J = 240, fighting from frame 460: at 480 (2 J) the plain command, at 720 (3 J) the mirrored one.
    ASSERT_EQ(RecordedSpawns().size(), 2u);
    const auto tail = [](const std::vector<std::string>& s) {
        return std::vector<std::string>(s.begin() + 5, s.end());
    };
    EXPECT_EQ(tail(RecordedSpawns()[0]),
              (std::vector<std::string>{"400", "400", "5", "480", "450", "0", "60", "120", "-10", "90"}));
    // The mirrored command differs from the plain one in a single token of this tail, the 5 that
    // becomes -5.
    EXPECT_EQ(tail(RecordedSpawns()[1]),
              (std::vector<std::string>{"400", "400", "-5", "480", "450", "0", "60", "120", "-10", "90"}));

    // On stage 1 the command makes a laser interceptor.
    std::vector<std::string> tokens = RecordedSpawns()[1];
    Character* made = EnemyInterceptor::Create(Params(model, tokens));
    EXPECT_NE(dynamic_cast<EnemyInterceptorLaser*>(made), nullptr);
    delete made;
}

TEST_F(MiddleBossTest, TheRepositionTakesEightDrawsOfWhichTwoAreGivenUp) {
    SetGame(1, 3);
    auto boss = Second();
    StepTo(*boss, 460);
    ASSERT_EQ(boss->GetState(), 2);
    // Straight into the reposition: below a fifth.
    boss->Damage(21000);
    Step(*boss);
    ASSERT_EQ(boss->GetState(), 4);
    // A copy of the generator serves as the yardstick: it is taken after the step into state 4,
    // advanced by eight draws, and must then give the same next number as the real one. Dropping
    // the two unused draws from the boss would shift every later draw of the game and fail here.
    RandomGenerator expected = gGameRandom;
    for (int i = 0; i < 8; ++i)
        expected.NextUnit();
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 5);
    EXPECT_EQ(gGameRandom.NextUnit(), expected.NextUnit());
}

TEST_F(MiddleBossTest, TheSecondFormTimesOutAtFrame3000AndHandsTheScriptOn) {
    SetGame(1, 0);
    auto boss = Second();
    StepTo(*boss, 3000);
    EXPECT_EQ(boss->GetState(), 6);
    // A boss that leaves on time-out sets the script time just as a destroyed one does, so the
    // script goes on whichever way the fight ends.
    StepFor(*boss, 1000);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(rig->session.scriptTime, EnemyMiddleBossForm::kSectionEndTime);
}

TEST_F(MiddleBossTest, TheSecondFormsWreckBlastsEachPartOnceInItsWindow) {
    SetGame(1, 2);
    auto boss = Second();
    StepTo(*boss, 500);
    boss->Die();
    // The windows are 5..15, 25..35 and so on up to 145..155 for the eighth, so they don't overlap
    // and the blasts keep their order. Collecting the nodes in a set shows that eight different
    // parts are hit, since a repeated node would not add to its size.
    std::set<std::int32_t> parts;
    for (std::size_t k = 0; k < boss->BlastSchedule().size(); ++k) {
        const auto& blast = boss->BlastSchedule()[k];
        EXPECT_GE(blast.frame, 5 + 20 * static_cast<std::int32_t>(k));
        EXPECT_LE(blast.frame, 15 + 20 * static_cast<std::int32_t>(k));
        EXPECT_NE(blast.node, -1);
        parts.insert(blast.node);
    }
    EXPECT_EQ(parts.size(), 8u);
    // A known value other than the section's end time, so that the check one frame before the
    // wreck ends can tell that the script has not been handed on early.
    rig->session.scriptTime = 5;
    for (int f = 0; f < EnemyMiddleBossForm::kWreckFrames - 1; ++f)
        Step(*boss);
    EXPECT_FALSE(boss->IsDead());
    EXPECT_EQ(rig->session.scriptTime, 5);
    Step(*boss);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(rig->session.scriptTime, EnemyMiddleBossForm::kSectionEndTime);
}

} // namespace
