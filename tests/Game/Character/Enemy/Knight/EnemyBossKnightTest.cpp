// The Knight: its rest poses, entry and arrival, the volley passes and phase order per difficulty,
// the gunner's orders and handshake, drone bursts, the dash's bent target, both deaths with their
// hand-backs, the time-outs of both lives, the break-up's schedule and pieces, and the second life's
// escorts, launcher, orb and chargers; the minions only as the commands and counters it writes.
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/HomingTrailShot.h"
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

using Knight = EnemyBossKnight;

// Builds a Knight from bare nodes that carry the part names it looks up. The tests then drive it
// by its state number and play its minions by writing the counters that these would write.
class KnightTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = gGraphicsDevice.CreateNode();
        // In the model's own frame: it faces -z (the screen's left once turned by its rest yaw), +y up.
        Part(txt::KnightCore, {0, 0, 0});
        Part(txt::KnightChest, {0, -0.5f, -0.2f});
        Part(txt::KnightWaist, {0, -1, 0});
        Part(txt::KnightHeadA, {0, 0.8f, -0.3f});
        Part(txt::KnightHeadB, {0, 0.8f, 0.3f});
        Part(txt::KnightArmA1, {0, 0, -1});
        Part(txt::KnightArmA2, {0, 0, -2});
        Part(txt::KnightMountA, {0, 0, -3});
        Part(txt::KnightMuzzleA, {0, -0.5f, -3});
        Part(txt::KnightArmB1, {0, 0.3f, 1});
        Part(txt::KnightArmB2, {0, 0.3f, 0});
        Part(txt::KnightMountB, {0, 0.3f, -1});
        Part(txt::KnightMuzzleB, {0, -0.2f, -1});
        Part(txt::KnightOrbMount, {0, -0.7f, -0.5f});
        Part(txt::KnightBeamA, {0, 1, -1});
        Part(txt::KnightBeamABase, {0, 1, 0});
        Part(txt::KnightBeamB, {0, 1, 1});
        Part(txt::KnightBeamBBase, {0, 1, 0});
        Part(txt::KnightBlastPointA, {0, 0.2f, -0.5f});
        Part(txt::KnightBlastPointB, {0, 0.2f, 0.5f});
        Part(txt::KnightBlastPointC, {0, 0.4f, 0});
        // The legs run down from y -2 to -5, with the two sides apart in z. The four pieces stand
        // in a row at z -1.5 to 1.5, each with its own burst point and three wreck points as
        // children, so that these travel with the piece.
        for (std::int32_t j = 1; j <= 4; ++j) {
            const auto down = -1.0f - static_cast<float>(j);
            Part(Knight::LegPart(true, j), {0, down, -0.5f});
            Part(Knight::LegPart(false, j), {0, down, 0.5f});
            const std::int32_t piece = Part(Knight::PiecePart(j), {0, 1.5f, static_cast<float>(j) - 2.5f});
            Part(Txt(txt::KnightPieceBurst), {0, 0, 0}, piece);
            for (std::int32_t w = 1; w <= 3; ++w)
                Part(Txt(txt::BossWreckPrefix) + std::to_string(w), {0, 0, 0.1f * static_cast<float>(w)}, piece);
        }
        // Registered last, when the tree is complete, so that whatever is made from the model has
        // all its parts.
        RegisterModel(txt::KindBossKnight, model);
    }
    void TearDown() override {
        // The tweak tables are global and outlive the fixture. Values left by the tuning test
        // would otherwise give later Knights flying pieces and a recoil.
        gTweakTables.ForSourceFile(Txt(txt::KnightTweakSource))->Clear();
        EnemyKindTest::TearDown();
    }
    std::int32_t Part(TextId name, const plat::Vec3& at) { return Part(Txt(name), at); }
    std::int32_t Part(const std::string& name, const plat::Vec3& at, std::int32_t parent = -1) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(name.c_str());
        node->SetPosition(at);
        // A parent of -1 means the model's root; the points of a piece pass that piece's id
        // instead.
        node->SetParent(gGraphicsDevice.GetNode(parent == -1 ? model : parent), false);
        return id;
    }
    std::unique_ptr<Knight> MakeKnight() {
        return Take<Knight>(CreateEnemyBossKnight(Params(model, {Txt(txt::KindBossKnight), "boss"})));
    }
    // Steps until the state is reached; true when it was.
    bool StepUntilState(Knight& knight, std::int32_t wanted, int limit = 6000) {
        // Also ends when the Knight dies or the limit is used up. If the wanted state is already
        // there, no step is made and the result is true.
        for (int i = 0; i < limit && knight.GetState() != wanted && !knight.IsDead(); ++i)
            Step(knight);
        return knight.GetState() == wanted;
    }
    std::int32_t Counter(TextId name) const { return rig->session.counters.Get(Txt(name)); }
    // Through the gunner phase as if the gunner were dismissed and gone.
    bool PastTheGunner(Knight& knight) {
        if (!StepUntilState(knight, 8, 4000))
            return false;
        // State 8 waits for this value, which the gunner would write when it has gone. One step
        // then reads it and goes on to state 9.
        SetCounter(Txt(txt::KnightGunnerSignal), 2);
        Step(knight);
        return knight.GetState() == 9;
    }
    // The second life from its first frame of state 23.
    std::unique_ptr<Knight> SecondLife() {
        auto knight = MakeKnight();
        StepUntilState(*knight, 2);
        // The Knight is killed just after its entry is over. It passes through the states of the
        // first death and reaches 23 by itself, within the 400 frames allowed. The results aren't
        // checked here, so a failure shows in the calling test.
        knight->Die();
        StepUntilState(*knight, 23, 400);
        return knight;
    }
    std::int32_t model = -1;
};

TEST_F(KnightTest, SnapToLevelPicksTheFirstRestPoseAtOrAboveTheValue) {
    // A value on a level keeps it, and one just above goes to the next: 110 stays 110, 110.5 gives
    // 170. Above the last level there is nothing to pick, so 940 falls back to 890.
    const std::pair<float, float> cases[] = {{-5.0f, 110.0f}, {0.0f, 110.0f},   {110.0f, 110.0f}, {110.5f, 170.0f},
                                             {300.0f, 340.0f}, {560.0f, 560.0f}, {889.0f, 890.0f}, {890.0f, 890.0f},
                                             {940.0f, 890.0f}};
    for (const auto& [value, level] : cases)
        EXPECT_EQ(Knight::SnapToLevel(value), level) << value;
}

TEST_F(KnightTest, ItFollowsItsHiddenEntryNodeAndArrivesWithItsSkeletonAtFrame40) {
    SetGame(2, 1);
    auto knight = MakeKnight();
    EXPECT_EQ(knight->GetState(), 0);
    EXPECT_EQ(knight->GetHitPoints(), Knight::kHitPoints);
    EXPECT_EQ(knight->GetLives(), 2);
    EXPECT_TRUE(knight->KeepsOnStage());
    // The Knight can't be hit during its entry: its shapes and its countdown come together with
    // the skeleton.
    EXPECT_TRUE(knight->GetHitArea().Shapes().empty());
    // No stage scene and no scene view here: nothing to follow or wait for.
    Step(*knight);
    ASSERT_EQ(knight->GetState(), 1);
    // Thirty-nine steps in state 1 must change nothing. The step after them is frame 40, which
    // brings the 20 shapes, the countdown and state 2 at once.
    for (int f = 1; f < 40; ++f)
        Step(*knight);
    EXPECT_TRUE(knight->GetHitArea().Shapes().empty());
    EXPECT_EQ(knight->GetCountdown(), -1);
    Step(*knight);
    EXPECT_EQ(knight->GetState(), 2);
    EXPECT_EQ(knight->GetHitArea().Shapes().size(), 20u);
    EXPECT_EQ(knight->GetCountdown(), Knight::kFirstLifeCountdown);
    EXPECT_NEAR(knight->GetX(), 500.0f, 0.01f);
    EXPECT_NEAR(knight->GetY(), 80.0f, 0.01f);
}

TEST_F(KnightTest, TheEntryCopiesTheStageScenesNodeAndHidesIt) {
    SetGame(2, 0);
    CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
    ASSERT_NE(camera, nullptr);
    // The camera and the node are found by their names, so both are named and placed before the
    // Knight is made. No step follows: hiding the node and taking over its position are part of
    // the creation.
    camera->SetName(Txt(txt::KnightEntryCamera));
    const std::int32_t entry = gGraphicsDevice.CreateNode();
    SceneNode* node = gGraphicsDevice.GetNode(entry);
    node->SetName(Txt(txt::KnightEntryNode));
    node->SetParent(camera, false);
    node->SetPosition({0.0f, 0.0f, 2.5f});
    node->SetScreenXY(200.0f, 150.0f);
    auto knight = MakeKnight();
    EXPECT_FALSE(node->IsVisible());
    EXPECT_NEAR(knight->GetX(), 200.0f, 0.5f);
    EXPECT_NEAR(knight->GetY(), 150.0f, 0.5f);
}

TEST_F(KnightTest, VolleyPassesBeforeEachPhaseFollowTheDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t passes;
        std::int32_t frames;
    };
    const Case cases[] = {{0, 1, 510}, {1, 2, 250}, {2, 2, 210}, {3, 3, 150}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        // The cases share one session. Counters left by the last Knight would otherwise steer the
        // next one.
        rig->session.counters.Clear();
        auto knight = MakeKnight();
        ASSERT_TRUE(StepUntilState(*knight, 3));
        std::int32_t passes = 0;
        std::int32_t run = 0;
        // State 3 is a volley pass and state 2 the time between two passes. The loop ends at the
        // first state that is neither, which must be 4.
        while (knight->GetState() == 3 || knight->GetState() == 2) {
            // Taken before the step, so that the frame which leaves state 3 still counts as part
            // of the pass. Without it each run would come out one frame short of the table.
            const bool passing = knight->GetState() == 3;
            Step(*knight);
            if (!passing)
                continue;
            ++run;
            if (knight->GetState() != 3) {
                ++passes;
                EXPECT_EQ(run, c.frames) << c.difficulty;
                run = 0;
            }
        }
        EXPECT_EQ(passes, c.passes) << c.difficulty;
        EXPECT_EQ(knight->GetState(), 4) << c.difficulty;
        // The counter that numbered the passes is back at 0 when the next phase begins.
        EXPECT_EQ(knight->GetCycleCounter(), 0);
    }
}

TEST_F(KnightTest, VolleysComeInThreeFansAndHomingShotsOnlyOnTheHarderDifficultiesLaterPasses) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t fanA;
        std::int32_t fanB;
        bool homing;
    };
    // The sizes are bullets per fan, and a volley has three fans: difficulty 3 fires 21 or 30
    // bullets at once, difficulty 0 fires 9 or 12.
    const Case cases[] = {{0, 3, 4, false}, {1, 4, 5, false}, {2, 5, 7, true}, {3, 7, 10, true}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        ClearFired();
        auto knight = MakeKnight();
        ASSERT_TRUE(StepUntilState(*knight, 3));
        std::map<std::size_t, std::int32_t> volleySizes;
        std::size_t homing = 0;
        while (knight->GetState() == 2 || knight->GetState() == 3) {
            // Bullets and other fired objects are counted before the step, so the growth is what
            // this one frame fired. Homing shots are then told apart by their class among the new
            // entries.
            const std::size_t before = Bullets().size();
            const std::size_t objects = fired.size();
            Step(*knight);
            const std::size_t n = Bullets().size() - before;
            if (n != 0)
                ++volleySizes[n];
            for (std::size_t i = objects; i < fired.size(); ++i)
                if (dynamic_cast<HomingTrailShot*>(fired[i].get()) != nullptr)
                    ++homing;
        }
        for (const auto& [size, count] : volleySizes)
            EXPECT_TRUE(size == 3u * static_cast<std::size_t>(c.fanA) || size == 3u * static_cast<std::size_t>(c.fanB))
                << c.difficulty << " " << size;
        // Both sizes must occur. The check above allows either, so a Knight that used one size
        // alone would pass without this.
        EXPECT_EQ(volleySizes.size(), 2u) << c.difficulty;
        EXPECT_EQ(homing != 0, c.homing) << c.difficulty;
    }
}

TEST_F(KnightTest, TheGunnerIsSummonedOnceOrderedAndDismissedAndItsEndLeadsToState9) {
    SetGame(2, 3);
    RecordSpawns(txt::KindKnightGunner);
    auto knight = MakeKnight();
    ASSERT_TRUE(StepUntilState(*knight, 6));
    const auto spawns = SpawnsOf(txt::KindKnightGunner);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0], (std::vector<std::string>{Txt(txt::KindKnightGunner), Txt(txt::KnightGunnerTag),
                                                   std::to_string(knight->FindPart(Txt(txt::KnightMountA)))}));
    EXPECT_TRUE(knight->GunnerSummoned());
    // The order counter follows the summons by a step. It reads 1 here and 2 once state 8 is
    // reached.
    Step(*knight);
    EXPECT_EQ(Counter(txt::KnightGunnerOrder), 1);
    ASSERT_TRUE(StepUntilState(*knight, 8));
    EXPECT_EQ(Counter(txt::KnightGunnerOrder), 2);
    // The dismissal comes on the 700th step of the wait and not before; 699 steps must leave the
    // signal at 0.
    for (int f = 0; f < 699; ++f)
        Step(*knight);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 0);
    Step(*knight);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 1);
    // Nothing moves on until the gunner is gone.
    StepFor(*knight, 50);
    EXPECT_EQ(knight->GetState(), 8);
    // The signal is a handshake: the Knight writes 1 to dismiss the gunner, the test writes 2 in
    // the gunner's place, and the Knight answers with 3 and leaves state 8.
    SetCounter(Txt(txt::KnightGunnerSignal), 2);
    Step(*knight);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 3);
    EXPECT_EQ(knight->GetState(), 9);
    ASSERT_TRUE(StepUntilState(*knight, 11, 300));
    // The phase comes round again after state 9, but the gunner isn't sent a second time.
    EXPECT_EQ(SpawnsOf(txt::KindKnightGunner).size(), 1u);
}

TEST_F(KnightTest, TheGunnerHandshakeMovesOnlyTheFirstLife) {
    SetGame(2, 1);
    auto first = MakeKnight();
    ASSERT_TRUE(StepUntilState(*first, 3));
    // The answer is given in the middle of a volley pass, without any dismissal. In the first life
    // it still takes the Knight straight to state 9.
    SetCounter(Txt(txt::KnightGunnerSignal), 2);
    Step(*first);
    EXPECT_EQ(first->GetState(), 9);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 3);

    auto second = SecondLife();
    ASSERT_EQ(second->GetState(), 23);
    // In the second life the signal is answered with 3 as before, but the state takes its normal
    // way from 23 to 24. A late gunner thus can't throw the second life back into a state of the
    // first.
    SetCounter(Txt(txt::KnightGunnerSignal), 2);
    Step(*second);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 3);
    EXPECT_EQ(second->GetState(), 24);
}

TEST_F(KnightTest, DroneBurstsHaveTheirDifficultysSizeAndCarryTheMountAndLaunchDirection) {
    const std::pair<std::int32_t, std::size_t> cases[] = {{0, 7}, {1, 10}, {2, 14}, {3, 14}};
    for (const auto& [difficulty, burst] : cases) {
        SetGame(2, difficulty);
        RecordedSpawns().clear();
        rig->session.counters.Clear();
        // Once is enough, as the recording lasts for the whole test. Difficulty 0 is the first
        // case, so this comes before the first drone.
        if (difficulty == 0)
            RecordSpawns(txt::KindKnightDrone);
        auto knight = MakeKnight();
        ASSERT_TRUE(PastTheGunner(*knight));
        ASSERT_TRUE(StepUntilState(*knight, 12, 9000));
        ASSERT_TRUE(StepUntilState(*knight, 13, 500));
        const auto drones = SpawnsOf(txt::KindKnightDrone);
        // Two bursts are sent by the time state 13 is reached: 14 drones on difficulty 0, 28 on
        // difficulties 2 and 3.
        ASSERT_EQ(drones.size(), 2 * burst) << difficulty;
        EXPECT_EQ(drones[0][1], Txt(txt::KnightDroneTag));
        EXPECT_EQ(drones[0][2], std::to_string(knight->FindPart(Txt(txt::KnightMountA))));
        const double d = std::atof(drones[0][3].c_str());
        // Directions are in half-turns and wrap at 2, so 0.01 and 1.99 lie equally close to
        // straight left. For 1.99 the smaller of 1.99 and 0.01 is taken, which is within the
        // limit.
        EXPECT_LT(std::min(std::fabs(d), std::fabs(2.0 - d)), 0.02) << "arm A points left: " << d;
    }
}

TEST_F(KnightTest, TheDashAimsAtThePlayerUnlessThatPointsRightOfTheScreensLeftEdges) {
    struct Case {
        float px, py;
        bool bent;
    };
    // A py of -1 puts the player exactly level with the Knight.
    const Case cases[] = {{820.0f, -1.0f, false}, {100.0f, 300.0f, false}, {620.0f, 20.0f, true},
                          {620.0f, 400.0f, true}};
    for (const Case& c : cases) {
        SetGame(2, 0);
        rig->session.counters.Clear();
        auto knight = MakeKnight();
        ASSERT_TRUE(PastTheGunner(*knight));
        ASSERT_TRUE(StepUntilState(*knight, 14, 9000));
        // Fifty-nine steps of the wind-up. The player is placed just before the sixtieth, which
        // starts the dash and fixes its target, so earlier movement can't affect the aim.
        for (int f = 1; f < 60; ++f)
            Step(*knight);
        // The wind-up moves only along x, so the height is already the dash's.
        const float py = c.py < 0.0f ? knight->GetY() : c.py;
        rig->PlacePlayer(c.px, py);
        Step(*knight);
        ASSERT_EQ(knight->GetState(), 15);
        // The start of the dash, from which the expected end is worked out below. It must be read
        // before the fifty steps move the Knight.
        const float x = knight->GetX();
        const float y = knight->GetY();
        for (int f = 0; f < 50; ++f)
            Step(*knight);
        float d = DirectionTo(x, y, c.px, py);
        // The expected direction is worked out anew: a bent dash heads for x 10 at the screen's
        // left, at height 0 if the player is above the Knight and at 400 if it is below. A player
        // exactly level with it is aimed at directly, even at x 820.
        if (c.bent)
            d = py < y ? DirectionTo(x, y, 10.0f, 0.0f) : DirectionTo(x, y, 10.0f, 400.0f);
        // The dash covers 350 along that direction in its 50 frames.
        const plat::Vec3 target = plat::Vec3{x, y, 0.0f} + PolarToVec3(d, 350.0f);
        EXPECT_NEAR(knight->GetX(), target.x, 0.5f) << c.px << "," << c.py;
        EXPECT_NEAR(knight->GetY(), target.y, 0.5f) << c.px << "," << c.py;
        // Back to the middle for the next case, since a player left at x 620 is behind the Knight
        // and would start its turn move during the volley passes.
        rig->PlacePlayer(320.0f, 240.0f);
    }
}

TEST_F(KnightTest, TheFirstDeathHandsBackAndTheSecondLifeReturnsItsSkeletonAtFrame100) {
    SetGame(2, 2);
    auto knight = MakeKnight();
    ASSERT_TRUE(StepUntilState(*knight, 3));
    // Two leftovers of a flyer. The death must remove the keys themselves, which is why the checks
    // below look for the entries and not for a value of 0.
    SetCounter(Txt(txt::KnightFlyerBTag), 1);
    SetCounter(Txt(txt::KnightFlyerBRear), 7);
    knight->Die();
    EXPECT_EQ(rig->session.scriptTime, Knight::kFirstDeathTime);
    EXPECT_EQ(Counter(txt::KnightDeaths), 1);
    EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::KnightFlyerBTag)), 0u);
    EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::KnightFlyerBRear)), 0u);
    EXPECT_EQ(knight->GetState(), -3);
    EXPECT_TRUE(knight->GetHitArea().Shapes().empty());
    Step(*knight);
    EXPECT_EQ(knight->GetState(), -2);
    // The first step after the death led to state -2. These 99 must still leave the Knight without
    // shapes and hit points, and the step after them is frame 100, where it gets back both, along
    // with its score value and a new countdown.
    for (int f = 1; f < 100; ++f)
        Step(*knight);
    EXPECT_TRUE(knight->GetHitArea().Shapes().empty());
    EXPECT_EQ(knight->GetHitPoints(), 0);
    Step(*knight);
    EXPECT_EQ(knight->GetHitArea().Shapes().size(), 20u);
    EXPECT_EQ(knight->GetHitPoints(), Knight::kHitPoints);
    EXPECT_EQ(knight->GetScoreValue(), 20000 * 100);
    EXPECT_EQ(knight->GetCountdown(), Knight::kSecondLifeCountdown);
    EXPECT_FALSE(knight->IsKilled());
    // Seventy more steps end the return: at frame 170 it stands at its rest place and the second
    // life starts with state 23.
    for (int f = 100; f < 170; ++f)
        Step(*knight);
    EXPECT_EQ(knight->GetState(), 23);
    EXPECT_NEAR(knight->GetX(), 500.0f, 0.01f);
    EXPECT_NEAR(knight->GetY(), 80.0f, 0.01f);
    EXPECT_EQ(Counter(txt::KnightDeaths), 1);
}

TEST_F(KnightTest, AFirstLifeTimeOutLeadsToTheSecondLifeAndASecondLifeTimeOutLeaves) {
    SetGame(2, 1);
    auto knight = MakeKnight();
    ASSERT_TRUE(StepUntilState(*knight, 3));
    // Two frames are left on the clock. When they are over, the first life ends as if the Knight
    // had been shot down: the same state, the same script time and one kill.
    knight->SetProperty(Txt(txt::EnemyPropertyCountdown), "2");
    StepFor(*knight, 2);
    EXPECT_EQ(knight->GetState(), -3);
    EXPECT_EQ(knight->GetKillCount(), 1);
    EXPECT_EQ(rig->session.scriptTime, Knight::kFirstDeathTime);
    ASSERT_TRUE(StepUntilState(*knight, 24, 400));
    // A player in its death drift stops the clock's end.
    rig->player->SetHitPoints(-1);
    // The clock has run out within these three steps, but a player without hit points holds back
    // its effect. The first step with the player alive again ends the life.
    knight->SetProperty(Txt(txt::EnemyPropertyCountdown), "1");
    StepFor(*knight, 3);
    EXPECT_NE(knight->GetState(), 32);
    rig->player->SetHitPoints(1);
    StepFor(*knight, 1);
    EXPECT_EQ(knight->GetState(), 32);
    EXPECT_EQ(rig->session.scriptTime, Knight::kEndTime);
    EXPECT_TRUE(knight->GetHitArea().Shapes().empty());
    // The leaving Knight flies out past the right edge at x 640 and is dead after a fixed number
    // of frames; StepFor returns the frames it needed.
    EXPECT_EQ(StepFor(*knight, 1000), Knight::kEndFrames);
    EXPECT_TRUE(knight->IsDead());
    EXPECT_GT(knight->GetX(), 640.0f);
}

TEST_F(KnightTest, TheSecondDeathSchedulesTwoBlastsPerPartAndPiecesThatExplodeInTime) {
    SetGame(2, 3);
    auto knight = SecondLife();
    knight->Die();
    EXPECT_EQ(rig->session.scriptTime, Knight::kEndTime);
    EXPECT_EQ(Counter(txt::KnightDeaths), 2);
    EXPECT_EQ(knight->GetState(), -1);
    // Counts the blasts by part node: 16 different parts with two blasts each make 32 records.
    std::map<std::int32_t, int> perPart;
    for (const KnightBlastRecord& record : knight->BlastSchedule()) {
        EXPECT_GE(record.frame, 3);
        EXPECT_LE(record.frame, 477);
        // A node of -1 would mean a part whose name wasn't found in the model.
        ASSERT_NE(record.part, -1);
        ++perPart[record.part];
    }
    EXPECT_EQ(perPart.size(), 16u);
    for (const auto& [part, count] : perPart)
        EXPECT_EQ(count, 2);
    for (std::int32_t k = 0; k < Knight::kPieces; ++k) {
        const KnightPieceRecord& piece = knight->Pieces()[static_cast<std::size_t>(k)];
        // The windows are 60 frames wide and start 120 apart, so the pieces come off in order: the
        // first between frames 30 and 90, the last between 390 and 450.
        EXPECT_GE(piece.detachFrame, 30 + 120 * k);
        EXPECT_LE(piece.detachFrame, 90 + 120 * k);
        // A piece flies for 150 frames at most. The cap matters for the last one: off at 450 it
        // would explode at 600 and is brought back to 599.
        EXPECT_EQ(piece.explodeFrame, std::min(piece.detachFrame + 150, 599));
        // Pieces count from 0 in the records and from 1 in the model's names.
        EXPECT_EQ(piece.node, knight->FindPart(FormatString(Txt(txt::KnightPieceFormat), k + 1)));
    }
    EXPECT_EQ(StepFor(*knight, 1000), Knight::kEndFrames);
    EXPECT_TRUE(knight->IsDead());
    // Every node is given up with its explosion. The records can still be read, because the test
    // owns the dead Knight.
    for (const KnightPieceRecord& piece : knight->Pieces())
        EXPECT_EQ(piece.node, -1);
}

TEST_F(KnightTest, PiecesWithoutTuningStayPutAndTuningMakesThemFlyAndTheBodyRecoil) {
    // The run without tuning comes first, while the tables are still empty.
    for (bool tuned : {false, true}) {
        SetGame(2, 1);
        std::string section;
        if (tuned) {
            // The header line goes first: section carries its name on to the key lines, which
            // belong to it. All of this is done before the Knight is made.
            gTweakTables.ParseLine("[EnemyBossKnight]", section);
            for (int k = 1; k <= 4; ++k)
                gTweakTables.ParseLine(FormatString("v3 %s 1 0.5 0", Knight::PieceVelocityKey(k).c_str()).c_str(),
                                       section);
        }
        auto knight = SecondLife();
        knight->Die();
        // A copy, since the record's node turns to -1 when the piece explodes. The node is
        // followed from the moment it comes off.
        const KnightPieceRecord first = knight->Pieces()[0];
        SceneNode* node = gGraphicsDevice.GetNode(first.node);
        ASSERT_NE(node, nullptr);
        for (int f = 0; f < first.detachFrame; ++f)
            Step(*knight);
        float x0 = 0, y0 = 0, z0 = 0;
        node->GetWorldPosition(&x0, &y0, &z0);
        // Read at the moment the first piece has come off, so the drift holds the recoil of that
        // piece and not yet that of the later ones.
        const plat::Vec3 drift = knight->GetDeathDrift();
        StepFor(*knight, 20);
        float x1 = 0, y1 = 0, z1 = 0;
        node->GetWorldPosition(&x1, &y1, &z1);
        if (tuned) {
            EXPECT_GT(x1 - x0, 10.0f);
            // With a piece velocity of 1 along x, the body must drift the other way, to a negative
            // x.
            EXPECT_LT(drift.x, 0.0f);
        } else {
            EXPECT_NEAR(x1, x0, 1e-4f);
            EXPECT_NEAR(y1, y0, 1e-4f);
            EXPECT_EQ(drift.x, 0.0f);
            EXPECT_EQ(drift.y, 0.0f);
        }
        // The Knight goes before the tables it was tuned by are cleared.
        knight.reset();
        gTweakTables.ForSourceFile(Txt(txt::KnightTweakSource))->Clear();
    }
}

TEST_F(KnightTest, AnExplodedPiecesSlotTakenByANewNodeSurvivesTheKnight) {
    SetGame(2, 0);
    auto knight = SecondLife();
    knight->Die();
    // Kept here because the record forgets the id when the piece explodes, and the id is needed to
    // find out who takes the slot next.
    const std::int32_t first = knight->Pieces()[0].node;
    for (int f = 0; f < knight->Pieces()[0].explodeFrame; ++f)
        Step(*knight);
    ASSERT_EQ(gGraphicsDevice.GetNode(first), nullptr);
    EXPECT_EQ(knight->Pieces()[0].node, -1);
    // The freed slot goes to the next node made.
    std::vector<std::int32_t> made;
    // Makes nodes until one gets the freed id, with 64 tries at most. The check after the loop
    // stops the test if none did, because then the rest would show nothing.
    for (int i = 0; i < 64 && std::find(made.begin(), made.end(), first) == made.end(); ++i)
        made.push_back(gGraphicsDevice.CreateNode());
    ASSERT_NE(std::find(made.begin(), made.end(), first), made.end());
    // The Knight's end must leave the new owner of the id alone. Since its record is at -1, the
    // clean-up has no stale id through which it could destroy a node that isn't its own.
    knight.reset();
    EXPECT_NE(gGraphicsDevice.GetNode(first), nullptr);
}

TEST_F(KnightTest, EscortsComeFasterWithEachPassAndCarryTheMuzzlesMotion) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t intervals[4];
    };
    const Case cases[] = {{0, {12, 10, 8, 6}}, {1, {12, 10, 8, 6}}, {2, {10, 8, 6, 4}}, {3, {10, 8, 6, 4}}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        rig->session.counters.Clear();
        RecordedSpawns().clear();
        if (c.difficulty == 0)
            RecordSpawns(txt::KindKnightEscort);
        auto knight = SecondLife();
        const std::int32_t startCycle = knight->GetCycleCounter();
        // The pass number picks the column of the table: on difficulty 2, pass 0 sends an escort
        // at multiples of 10 frames and pass 3 at multiples of 4.
        for (std::int32_t pass = startCycle; pass < 4; ++pass) {
            std::vector<std::int32_t> frames;
            const std::size_t before = SpawnsOf(txt::KindKnightEscort).size();
            ASSERT_TRUE(StepUntilState(*knight, 24, 10));
            while (knight->GetState() == 24) {
                // The number of the frame that the coming step will run, since the counter still
                // shows the one before.
                const std::int32_t f = knight->GetStateFrames() + 1;
                Step(*knight);
                // The frames noted so far are added to the count from before the pass, so the two
                // sides differ just when this step has sent something new.
                if (SpawnsOf(txt::KindKnightEscort).size() != before + frames.size())
                    frames.push_back(f);
            }
            ASSERT_GE(frames.size(), 2u) << c.difficulty << " pass " << pass;
            for (std::size_t i = 0; i < frames.size(); ++i)
                EXPECT_EQ(frames[i] % c.intervals[pass], 0) << c.difficulty << " pass " << pass;
            const auto escort = SpawnsOf(txt::KindKnightEscort).back();
            ASSERT_EQ(escort.size(), 7u);
            EXPECT_EQ(escort[1], Txt(txt::EnemyKillCounterDefault));
            EXPECT_EQ(escort[2], "0");
            const std::int32_t e = c.difficulty >= 2 ? 1 : 0;
            // The last token grows with the pass and is one higher from difficulty 2 on: pass 2 on
            // difficulty 3 gives 6 + 1 + 2 = 9.
            EXPECT_EQ(escort[6], std::to_string(6 + e + pass));
        }
        EXPECT_EQ(knight->GetState(), 25);
    }
}

TEST_F(KnightTest, TheLauncherPhaseRunsTwiceOrEndsWhenTheLauncherIsDestroyed) {
    SetGame(2, 1);
    RecordSpawns(txt::KindKnightLauncher);
    auto knight = SecondLife();
    ASSERT_TRUE(StepUntilState(*knight, 26));
    // Drops the bullets of the escort passes, so what is found after state 26 are the launcher's
    // rings.
    ClearFired();
    ASSERT_TRUE(StepUntilState(*knight, 27));
    auto launchers = SpawnsOf(txt::KindKnightLauncher);
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers[0], (std::vector<std::string>{Txt(txt::KindKnightLauncher), Txt(txt::KnightLauncherTag),
                                                      std::to_string(knight->FindPart(Txt(txt::KnightMountA))), "0",
                                                      std::to_string(knight->FindPart(Txt(txt::KnightChest)))}));
    EXPECT_EQ(Counter(txt::KnightLauncherStart), 1);
    EXPECT_FALSE(Bullets().empty()) << "launcher rings on difficulty 1";
    ASSERT_TRUE(StepUntilState(*knight, 28));
    // At frame 89 of state 28 the recall is out and the launcher counts as gone; the next step
    // goes back to state 25 for the second pass.
    StepFor(*knight, 89);
    EXPECT_EQ(Counter(txt::KnightLauncherRecall), 1);
    EXPECT_FALSE(knight->LauncherOut());
    Step(*knight);
    EXPECT_EQ(knight->GetState(), 25);
    // Destroyed in its second pass: on to the orb with the count at 0.
    ASSERT_TRUE(StepUntilState(*knight, 27));
    // The fourth token is the number of the pass, 0 in the first and 1 here.
    EXPECT_EQ(SpawnsOf(txt::KindKnightLauncher).back()[3], "1");
    // Plays the launcher's death, which it would report in the counter under its own tag. The
    // Knight then goes on to the orb instead of a further pass.
    SetCounter(Txt(txt::KnightLauncherTag), 1);
    ASSERT_TRUE(StepUntilState(*knight, 30));
    EXPECT_EQ(knight->GetCycleCounter(), 0);
}

TEST_F(KnightTest, ALauncherDestroyedInItsFirstPassLeavesThreeEscortPassesAndNoRingsOnDifficulty0) {
    SetGame(2, 0);
    auto knight = SecondLife();
    ASSERT_TRUE(StepUntilState(*knight, 26));
    ClearFired();
    ASSERT_TRUE(StepUntilState(*knight, 28));
    EXPECT_TRUE(Bullets().empty());
    SetCounter(Txt(txt::KnightLauncherTag), 1);
    ASSERT_TRUE(StepUntilState(*knight, 29, 100));
    // The counter stands at 1 here, not at 0 as after a loss in the second pass. The next round of
    // escorts starts from it, so of passes 0 to 3 just three are left.
    EXPECT_EQ(knight->GetCycleCounter(), 1);
    // The orb phase ends at frame 600 with no charger down, and difficulty 0 goes back to the rings.
    ASSERT_TRUE(StepUntilState(*knight, 31, 700));
    ASSERT_TRUE(StepUntilState(*knight, 23, 200));
    int passes = 0;
    // Counts the returns to state 23, which lasts a single frame. The loop starts inside the first
    // pass, so one is added: two returns make three passes.
    while (knight->GetState() == 23 || knight->GetState() == 24) {
        Step(*knight);
        if (knight->GetState() == 23)
            ++passes;
    }
    EXPECT_EQ(passes + 1, 3);
    EXPECT_EQ(knight->GetState(), 29) << "the launcher stays skipped";
}

TEST_F(KnightTest, ChargersPerDifficultyAndTheOrbPhaseEndsWhenAllAreDown) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::string> sides;
        std::int32_t count;
        bool delayed;
    };
    // On difficulty 3 one charger is sent at once and a second is put on the script for later, so
    // there is one side in the list but a count of 2.
    const Case cases[] = {{0, {"0"}, 1, false}, {1, {"1"}, 1, false}, {2, {"1", "0"}, 2, false},
                          {3, {"0"}, 2, true}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        rig->session.counters.Clear();
        // Takes away the delayed charger that an earlier case may have put on the script; it would
        // be counted among the scheduled spawns below.
        rig->session.script.RemoveInserted();
        RecordedSpawns().clear();
        if (c.difficulty == 0)
            RecordSpawns(txt::KindKnightCharger);
        auto knight = SecondLife();
        // With the launcher marked as destroyed beforehand, the Knight passes over its phase and
        // comes to the orb sooner.
        SetCounter(Txt(txt::KnightLauncherTag), 1);
        ASSERT_TRUE(StepUntilState(*knight, 30, 3000)) << c.difficulty;
        ASSERT_NE(knight->Orb(), nullptr);
        StepFor(*knight, 100);
        const auto chargers = SpawnsOf(txt::KindKnightCharger);
        ASSERT_EQ(chargers.size(), c.sides.size()) << c.difficulty;
        const std::string e = c.difficulty >= 2 ? "1" : "0";
        for (std::size_t i = 0; i < chargers.size(); ++i)
            EXPECT_EQ(chargers[i], (std::vector<std::string>{Txt(txt::KindKnightCharger), Txt(txt::KnightChargerTag), "0",
                                                             "700", "50", c.sides[i], "180", e}));
        EXPECT_EQ(Counter(txt::KnightChargerCount), c.count);
        const auto later = ScheduledSpawns();
        EXPECT_EQ(later.size(), c.delayed ? 1u : 0u) << c.difficulty;
        // One charger down ends the phase just where the count is 1; with two expected the Knight
        // stays in state 30 until the counter reads 2.
        SetCounter(Txt(txt::KnightChargerTag), 1);
        Step(*knight);
        EXPECT_EQ(knight->GetState(), c.count == 1 ? 31 : 30) << c.difficulty;
        SetCounter(Txt(txt::KnightChargerTag), 2);
        Step(*knight);
        EXPECT_EQ(knight->GetState(), 31);
        // The frame after the end removes the counter's key, so the next orb phase starts counting
        // anew.
        Step(*knight);
        EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::KnightChargerTag)), 0u);
    }
}

TEST_F(KnightTest, TheReturnGoesToTheFlyersUnlessBothAreDownOrOnDifficulty0) {
    struct Case {
        std::int32_t difficulty;
        bool flyersDown;
        std::int32_t next;
    };
    const Case cases[] = {{0, false, 23}, {1, false, 16}, {3, false, 16}, {3, true, 23}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        rig->session.counters.Clear();
        auto knight = SecondLife();
        SetCounter(Txt(txt::KnightLauncherTag), 1);
        ASSERT_TRUE(StepUntilState(*knight, 31, 3000));
        // A value of 1 under a flyer's tag means that it is down. Both must be, or the Knight
        // still goes to the flyer phase.
        if (c.flyersDown) {
            SetCounter(Txt(txt::KnightFlyerATag), 1);
            SetCounter(Txt(txt::KnightFlyerBTag), 1);
        }
        const std::int32_t passes = knight->GetPassCounter();
        StepFor(*knight, 149);
        EXPECT_EQ(knight->GetState(), 31);
        Step(*knight);
        // State 16 may go on to 17 within the same step, so both count as the way to the flyers.
        const std::int32_t reached = knight->GetState() == 17 ? 16 : knight->GetState();
        EXPECT_EQ(reached, c.next) << c.difficulty;
        // The pass counter rises when the round starts over at state 23, and not on the way to the
        // flyers.
        EXPECT_EQ(knight->GetPassCounter(), passes + (c.next == 23 ? 1 : 0));
    }
}

TEST_F(KnightTest, TheFlyerPhaseSendsBothFlyersInTheSecondLifeAndRecallsThemAfterTheAim) {
    SetGame(2, 2);
    RecordSpawns(txt::KindKnightPathFlyer);
    auto knight = SecondLife();
    SetCounter(Txt(txt::KnightLauncherTag), 1);
    ASSERT_TRUE(StepUntilState(*knight, 17, 4000));
    ASSERT_TRUE(StepUntilState(*knight, 18, 40));
    const auto flyers = SpawnsOf(txt::KindKnightPathFlyer);
    ASSERT_EQ(flyers.size(), 2u);
    const std::string chest = std::to_string(knight->FindPart(Txt(txt::KnightChest)));
    // The fourth token tells the flyers apart: 0 with mount A, 1 with mount B. Both are given the
    // chest's node as the last token.
    EXPECT_EQ(flyers[0], (std::vector<std::string>{Txt(txt::KindKnightPathFlyer), Txt(txt::KnightFlyerATag),
                                                   std::to_string(knight->FindPart(Txt(txt::KnightMountA))), "0",
                                                   chest}));
    EXPECT_EQ(flyers[1], (std::vector<std::string>{Txt(txt::KindKnightPathFlyer), Txt(txt::KnightFlyerBTag),
                                                   std::to_string(knight->FindPart(Txt(txt::KnightMountB))), "1",
                                                   chest}));
    EXPECT_EQ(Counter(txt::KnightFlyerActive), 1);
    // No flyer published its nodes: the aim holds its pose and times out at frame 540.
    ASSERT_TRUE(StepUntilState(*knight, 21, 600));
    EXPECT_EQ(rig->session.counters.Values().count(Txt(txt::KnightFlyerActive)), 0u);
    // The recall is raised and taken back within state 22, so it is looked for after every step;
    // at the end of the state the counter is 0 again.
    bool recalled = false;
    ASSERT_TRUE(StepUntilState(*knight, 22, 40));
    while (knight->GetState() == 22) {
        Step(*knight);
        recalled = recalled || Counter(txt::KnightFlyerRecall) == 1;
    }
    EXPECT_TRUE(recalled);
    EXPECT_FALSE(knight->FlyerAOut());
    EXPECT_FALSE(knight->FlyerBOut());
    EXPECT_EQ(Counter(txt::KnightFlyerRecall), 0);
    EXPECT_EQ(knight->GetState(), 23);
}

TEST_F(KnightTest, PassingBehindTheKnightStartsTheTurnMoveWithItsTwoBeams) {
    SetGame(2, 1);
    auto knight = MakeKnight();
    ASSERT_TRUE(StepUntilState(*knight, 3));
    // The Knight rests at x 500, so this puts the player behind it. The very next step breaks off
    // the volley pass, and the return code keeps the number of the state it came from.
    rig->PlacePlayer(620.0f, 240.0f);
    Step(*knight);
    EXPECT_EQ(knight->GetState(), 19);
    EXPECT_EQ(knight->GetReturnCode(), 3);
    ASSERT_TRUE(StepUntilState(*knight, 20, 80));
    Step(*knight);
    ASSERT_NE(knight->Beam(0), nullptr);
    ASSERT_NE(knight->Beam(1), nullptr);
    EXPECT_EQ(knight->Beam(0)->GetParams().length, 180.0f);
    EXPECT_EQ(knight->Beam(0)->GetParams().widthScale, 2.7f);
    EXPECT_EQ(knight->Beam(0)->GetParams().hitWidth, 15.0f);
    // The player is moved back in front, so that the turn move isn't started again when this one
    // is over.
    rig->PlacePlayer(320.0f, 240.0f);
    ASSERT_TRUE(StepUntilState(*knight, 22, 200));
    // No flyer was out: the recovery starts at its frame 59.
    EXPECT_EQ(knight->GetStateFrames(), 59);
    EXPECT_EQ(knight->Beam(0)->GetState(), LinkBeam::kEnding);
    // The recovery came in at frame 59, so a single step finishes it and the return code is acted
    // on.
    Step(*knight);
    EXPECT_EQ(knight->GetState(), 4) << "code 3 goes on to the gunner";
}

} // namespace
