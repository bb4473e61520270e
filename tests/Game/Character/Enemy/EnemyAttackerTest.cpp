// The attacker: the plain attacker's weave, facing and volleys; the riders' counter choreography,
// lasers, break-away and volleys; the stage-index-2 rider's attack and the reactions to its death.
#include "Game/Character/Enemy/EnemyAttacker.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Shared ground for the attacker tests: one model with the named parts, a driver that moves an
// enemy together with what it fired, and helpers that build a rider on a mount and raise the
// counters it obeys. A rider case goes in a fixed order: set the game, clear the shots and
// counters, launch the mount node, create the rider, then signal.
class AttackerTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::AttackerNose, {-2, 0, 0}},
                            {txt::AttackerTail, {2, 0, 0}},
                            {txt::AttackerBody, {0, 0, 0}},
                            {txt::AttackerFinA, {0, 1, 0}},
                            {txt::AttackerFinB, {0, -1, 0}},
                            {txt::AttackerFinC, {1, 0, 1}},
                            {txt::AttackerChargePort, {-1, 0, 0}}});
    }
    // The enemy goes first, then the objects it has fired, so a laser's own states move on beside
    // its rider. Tests that only look at bullets as launched call Step alone.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
    void PlacePlayer(float x, float y) { rig->player->SetXY(x, y); }
    // A rider on a mount at (500, y) of escort "esc".
    SpawnParameters Rider(std::int32_t mount, const std::string& mode, std::int32_t index) {
        // The words' order is what Create reads. "rider" is also the counter that a kill raises,
        // "esc" is the prefix of the counters Signal sets, the mode picks the reaction to the
        // death, and the index decides how the laser may bend.
        return Params(model, {Txt(txt::KindAttacker), "rider", Txt(txt::EnemyChildMarker), "esc",
                              std::to_string(mount), mode, std::to_string(index), Txt(txt::LaserAttackerTag)});
    }
    // The counter stays at 1 afterwards, so a test with several cases clears the counters before
    // each one, or the next rider would be engaged from its first frame.
    void Signal(TextId suffix) { SetCounter(std::string("esc") + Txt(suffix), 1); }
    std::size_t Lasers() const {
        // This counts launches since the last ClearFired, not lasers still burning: one that its
        // rider no longer holds is still in the list.
        std::size_t n = 0;
        for (const auto& object : fired)
            n += dynamic_cast<BendingLaser*>(object.get()) != nullptr ? 1 : 0;
        return n;
    }
    std::int32_t model = -1;
};

TEST_F(AttackerTest, ThePlainAttackerVolleysAlongItsFacingByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::vector<int> volleyFrames;
        std::size_t perVolley;
    };
    // The first volley comes at 60 on every difficulty, then every 90, 80, 70 or 50 frames. The
    // next ones would fall at 330, 300, 340 and 310, and none of those is expected.
    const Case cases[] = {
        {0, {60, 150, 240}, 1},
        {1, {60, 140, 220}, 2},
        {2, {60, 130, 200, 270}, 4},
        {3, {60, 110, 160, 210, 260}, 6},
    };
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        // The count of bullets seen starts at 0 for each case, so the bullets of the case before
        // must be gone.
        ClearFired();
        auto attacker = Take<EnemyAttacker>(EnemyAttacker::Create(Params(model, {Txt(txt::KindAttacker), "a"})));
        ASSERT_NE(attacker, nullptr);
        EXPECT_EQ(attacker->GetHitArea().Shapes().size(), 5u);
        std::vector<int> frames;
        std::size_t seen = 0;
        for (int f = 1; f <= 600 && !attacker->IsDead(); ++f) {
            Step(*attacker);
            const auto bullets = Bullets();
            // A changed bullet count marks a volley, and the new bullets start at index seen. The
            // leader has its own type; the rest step down by 0.4 from 4.0, so the six on
            // difficulty 3 are the leader and 4.0, 3.6, 3.2, 2.8 and 2.4.
            if (bullets.size() != seen) {
                frames.push_back(f);
                EXPECT_EQ(bullets.size() - seen, c.perVolley) << c.difficulty << " at " << f;
                EXPECT_EQ(bullets[seen]->GetType(), 242);
                for (std::size_t i = seen + 1; i < bullets.size(); ++i) {
                    EXPECT_EQ(bullets[i]->GetType(), 225);
                    EXPECT_NEAR(bullets[i]->GetSpeed(), 4.0f - 0.4f * static_cast<float>(i - seen - 1), 1e-5f);
                }
                seen = bullets.size();
            }
        }
        // Comparing the whole list also catches a volley too many or too few, not just a shifted
        // one.
        EXPECT_EQ(frames, c.volleyFrames) << c.difficulty;
        // Off to the left well before the path's last key at 450.
        EXPECT_TRUE(attacker->IsDead());
        EXPECT_LT(attacker->GetX(), -50.0f);
    }
}

TEST_F(AttackerTest, TheFacingTurnsSlowlyAndStaysPutForAPlayerStraightAhead) {
    SetGame(0, 3);
    // The rows are drawn from the game generator: a fixed seed, whatever ran before.
    gGameRandom.Seed(1);
    auto level = Take<EnemyAttacker>(EnemyAttacker::Create(Params(model, {Txt(txt::KindAttacker), "a"})));
    auto turning = Take<EnemyAttacker>(EnemyAttacker::Create(Params(model, {Txt(txt::KindAttacker), "b"})));
    // Consecutive draws: two attackers of one frame fly different rows.
    Step(*level);
    Step(*turning);
    EXPECT_NE(level->GetY(), turning->GetY());
    // Starts at 2 because both attackers have had their first step above. The player is put at the
    // attacker's own height before each step, as the weave keeps changing it.
    for (int f = 2; f < 300; ++f) {
        PlacePlayer(0.0f, level->GetY());
        Step(*level);
        EXPECT_NEAR(level->GetFacing(), 0.0f, 1e-3f) << f;
    }
    float last = 0.0f;
    for (int f = 2; f < 300; ++f) {
        // The player stands behind the attacker and at the far edge of the screen's height, so the
        // wanted angle is large and the limit on the turn is what shows.
        PlacePlayer(turning->GetX() + 100.0f, turning->GetY() > 240.0f ? 0.0f : 480.0f);
        Step(*turning);
        EXPECT_LE(std::fabs(turning->GetFacing() - last), 0.001f + 1e-6f);
        last = turning->GetFacing();
    }
    // At 0.001 an update the loop's 298 updates could reach 0.298, so ending at 0.25 takes more
    // than the rate limit alone.
    EXPECT_NEAR(std::fabs(last), 0.25f, 0.001f);
}

TEST_F(AttackerTest, TheRiderFollowsItsEscortsCountersThroughLasersBreakAwayAndVolleys) {
    struct Case {
        std::int32_t difficulty;
        std::size_t volleys;
        std::size_t perVolley;
    };
    const Case cases[] = {{0, 1, 4}, {1, 1, 6}, {2, 2, 8}, {3, 5, 11}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        // Below the mount at height 200, which is why the break-away further down is expected to
        // go upwards.
        PlacePlayer(100.0f, 400.0f);
        rig->session.counters.Clear();
        const std::int32_t mount = LaunchNode(500.0f, 200.0f);
        auto rider = Take<EnemyLaserAttacker>(EnemyAttacker::Create(Rider(mount, "0", 0)));
        ASSERT_NE(rider, nullptr);
        // Without the engaged counter the rider just rides: it stays on its mount's position and
        // fires nothing.
        for (int f = 0; f < 20; ++f)
            Frame(*rider);
        EXPECT_NEAR(rider->GetX(), 500.0f, 0.01f);
        EXPECT_NEAR(rider->GetY(), 200.0f, 0.01f);
        EXPECT_EQ(Lasers(), 0u);
        Signal(txt::EscortEngagedSuffix);
        // The frame that sees the counter only changes the state; the laser comes in the next one.
        // Counting this frame as 0, the launch marks are 1, 151 and 301.
        Frame(*rider);
        EXPECT_EQ(rider->GetState(), 1);
        Frame(*rider);
        ASSERT_EQ(Lasers(), 1u);
        // It charges, fires, is stopped after 90 firing frames, and the next comes 150 frames on.
        bool fired = false;
        for (int f = 2; f < 150; ++f) {
            Frame(*rider);
            if (rider->GetLaser() != nullptr && rider->GetLaser()->GetState() == BendingLaser::kFiring)
                fired = true;
        }
        EXPECT_TRUE(fired);
        // Still fading at 151: the next comes at the first 150-frame mark with none held.
        for (int f = 150; f <= 300; ++f)
            Frame(*rider);
        EXPECT_EQ(rider->GetLaser(), nullptr);
        EXPECT_EQ(Lasers(), 1u);
        // This is frame 301, the third mark. The one at 151 was passed over because the rider
        // still held its first laser.
        Frame(*rider);
        EXPECT_EQ(Lasers(), 2u);
        // A mounted rider has no hit shapes, and it gets them only at the end of the break-away.
        EXPECT_TRUE(rider->GetHitArea().Shapes().empty());
        // Let go while the escort lives: the laser is stopped, not vanished.
        Signal(txt::EscortReleaseSuffix);
        Frame(*rider);
        EXPECT_TRUE(rider->IsDetached());
        EXPECT_EQ(rider->GetState(), 2);
        ASSERT_NE(rider->GetLaser(), nullptr);
        // The states are compared by their order, so a laser that is already past fading also
        // passes.
        EXPECT_GE(rider->GetLaser()->GetState(), BendingLaser::kFading);
        for (int f = 0; f < 49; ++f)
            Frame(*rider);
        EXPECT_TRUE(rider->GetHitArea().Shapes().empty());
        // Away from the player's side: up and to the right of its mount.
        EXPECT_GT(rider->GetX(), 500.0f);
        EXPECT_LT(rider->GetY(), 200.0f);
        // The 50th frame after the letting go ends the break-away: the shapes open and the
        // volleys' state begins together.
        Frame(*rider);
        EXPECT_EQ(rider->GetHitArea().Shapes().size(), 5u);
        EXPECT_EQ(rider->GetState(), 3);
        const std::size_t before = Bullets().size();
        const int lived = StepFor(*rider, 600);
        EXPECT_LT(lived, 600);
        EXPECT_EQ(rider->GetVolleys(), static_cast<std::int32_t>(c.volleys));
        // Only bullets fired after the break-away count, for example 5 volleys of 11, or 55, on
        // difficulty 3.
        EXPECT_EQ(Bullets().size() - before, c.volleys * c.perVolley) << c.difficulty;
    }
}

TEST_F(AttackerTest, OnTheHardestTheRidersLaserBendsByMountAndPlayerSide) {
    struct Case {
        std::int32_t index;
        float playerY;
        std::int32_t bends;
    };
    // Index 0 never bends. Index 1 gets its two bends only with the player above the mount at 200,
    // index 2 only with the player below it.
    const Case cases[] = {{0, 50.0f, 0}, {0, 400.0f, 0}, {1, 50.0f, 2},
                          {1, 400.0f, 0}, {2, 50.0f, 0}, {2, 400.0f, 2}};
    for (const std::int32_t stage : {0, 2}) {
        for (const Case& c : cases) {
            SetGame(stage, 3);
            ClearFired();
            rig->session.counters.Clear();
            PlacePlayer(100.0f, c.playerY);
            // Held as a plain Enemy because Create gives the rider of stage index 2 a type of its
            // own, and both stages run through this loop.
            auto rider = Take<Enemy>(EnemyAttacker::Create(Rider(LaunchNode(500.0f, 200.0f), "0", c.index)));
            ASSERT_NE(rider, nullptr);
            Signal(txt::EscortEngagedSuffix);
            // Two frames are needed, one to engage and one to launch. The laser is then the newest
            // object fired, which is what the lookup below relies on.
            Frame(*rider);
            Frame(*rider);
            ASSERT_EQ(Lasers(), 1u);
            const auto* laser = dynamic_cast<BendingLaser*>(fired.back().get());
            ASSERT_NE(laser, nullptr);
            EXPECT_EQ(laser->UsableBends(), c.bends) << stage << " " << c.index << " " << c.playerY;
        }
    }
}

TEST_F(AttackerTest, ARiderLeavesWithoutAKillWhenItsMountIsGone) {
    SetGame(2, 1);
    const std::int32_t mount = LaunchNode(500.0f, 200.0f);
    auto rider = Take<Enemy>(EnemyAttacker::Create(Rider(mount, "0", 0)));
    // One frame with the mount in place shows that the death in the next one comes from losing it.
    Frame(*rider);
    EXPECT_FALSE(rider->IsDead());
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(mount));
    Frame(*rider);
    EXPECT_TRUE(rider->IsDead());
    EXPECT_FALSE(rider->IsKilled());
    // The counter under the rider's name stays at 0, unlike in the remove-all test, where the same
    // counter goes to 1.
    EXPECT_EQ(rig->session.counters.Get("rider"), 0);
}

TEST_F(AttackerTest, TheEscortedRiderIsReleasedOntoTheWeaveAndAttacksWithClosingPairs) {
    struct Case {
        std::int32_t difficulty;
        int firstPair;
        int firstVolley;
    };
    const Case cases[] = {{2, 30, 70}, {3, 24, 50}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        ClearFired();
        rig->session.counters.Clear();
        auto rider = Take<EnemyLaserAttackerEscorted>(EnemyAttacker::Create(Rider(LaunchNode(500.0f, 200.0f), "1", 0)));
        ASSERT_NE(rider, nullptr);
        Signal(txt::EscortEngagedSuffix);
        for (int f = 0; f < 10; ++f)
            Frame(*rider);
        ASSERT_NE(rider->GetLaser(), nullptr);
        // On release the laser always vanishes.
        Signal(txt::EscortReleaseSuffix);
        // This rider goes straight to state 3, without the state 2 in which the other kind breaks
        // away, and reaches its attack 20 frames later.
        Frame(*rider);
        EXPECT_EQ(rider->GetState(), 3);
        EXPECT_GE(rider->GetLaser()->GetState(), BendingLaser::kFading);
        for (int f = 0; f < 20; ++f)
            Frame(*rider);
        EXPECT_EQ(rider->GetState(), 4);
        EXPECT_EQ(rider->GetHitArea().Shapes().size(), 5u);
        EXPECT_FLOAT_EQ(rider->GetSpread(), c.difficulty == 2 ? 0.7f : 0.5f);
        int pair = 0;
        int volley = 0;
        // Frames are counted from the start of the attack state, and 80 of them cover the later of
        // the two first volleys, at 70. Type 4 marks the pairs and type 44 the volleys; 0 means
        // not seen yet.
        for (int f = 1; f <= 80; ++f) {
            const std::size_t before = Bullets().size();
            Frame(*rider);
            const auto bullets = Bullets();
            for (std::size_t i = before; i < bullets.size(); ++i) {
                if (bullets[i]->GetType() == 4 && pair == 0)
                    pair = f;
                if (bullets[i]->GetType() == 44 && volley == 0)
                    volley = f;
            }
        }
        EXPECT_EQ(pair, c.firstPair);
        EXPECT_EQ(volley, c.firstVolley);
        // Back to idle after 300 attack frames; gone off the left.
        const int lived = StepFor(*rider, 800);
        EXPECT_LT(lived, 800);
        EXPECT_LT(rider->GetX(), -150.0f);
        // The spread must not sink below its floor by the end of the flight. The small tolerance
        // takes up float rounding.
        EXPECT_GE(rider->GetSpread(), c.difficulty == 2 ? 0.075f - 1e-6f : 0.005f - 1e-6f);
    }
}

TEST_F(AttackerTest, TheEscortedRidersDeathReactsByModeWhenItsGuardGroupIsAtThree) {
    RecordSpawns(txt::KindEscort);
    RecordSpawns(txt::KindSwarm);
    struct Case {
        std::string mode;
        TextId group;
        std::int32_t hold;
        std::size_t escorts;
        std::size_t swarms;
        std::int32_t flag3;
        std::int32_t flag4;
    };
    // Mode 0 sends its six escorts only while the hold counter is below 2. Modes 2 and 3 raise the
    // flags numbered one higher, 3 and 4. Modes 1 and 7 do nothing even with the group at three.
    const Case cases[] = {
        {"0", txt::GuardGroupCounter0, 0, 6, 0, 0, 0},
        {"0", txt::GuardGroupCounter0, 1, 6, 0, 0, 0},
        {"0", txt::GuardGroupCounter0, 2, 0, 0, 0, 0},
        // Not a number: mode 0.
        {"wing", txt::GuardGroupCounter0, 0, 6, 0, 0, 0},
        {"1", txt::GuardGroupCounter0, 0, 0, 0, 0, 0},
        {"2", txt::GuardGroupCounter2, 0, 0, 0, 1, 0},
        {"3", txt::GuardGroupCounter3, 0, 0, 0, 0, 1},
        {"4", txt::GuardGroupCounter4, 0, 0, 24, 0, 0},
        {"7", txt::GuardGroupCounter4, 0, 0, 0, 0, 0},
    };
    SetGame(2, 1);
    for (const Case& c : cases) {
        // Each case runs just below the threshold and at it, so a reaction that ignores the guard
        // group fails at 2.
        for (const std::int32_t group : {2, 3}) {
            rig->session.counters.Clear();
            // The totals below go over the whole schedule, so spawns left by the run before would
            // be added to this one's.
            rig->session.script.Reset();
            SetCounter(Txt(c.group), group);
            SetCounter(Txt(txt::EscortSwarmHold), c.hold);
            auto rider = Take<Enemy>(EnemyAttacker::Create(Rider(LaunchNode(500.0f, 200.0f), c.mode, 0)));
            ASSERT_NE(rider, nullptr);
            // The rider dies before its first step, neither engaged nor released, so whatever
            // follows comes from the death itself.
            rider->Die();
            const bool ready = group == 3;
            std::size_t escorts = 0;
            std::size_t swarms = 0;
            for (const auto& spawn : ScheduledSpawns()) {
                escorts += std::count(spawn.begin(), spawn.end(), Txt(txt::KindEscort));
                swarms += std::count(spawn.begin(), spawn.end(), Txt(txt::KindSwarm));
            }
            EXPECT_EQ(escorts, ready ? c.escorts : 0u) << c.mode << " " << c.hold;
            EXPECT_EQ(swarms, ready ? c.swarms : 0u) << c.mode;
            EXPECT_EQ(rig->session.counters.Get(Txt(txt::EscortEngageFlag3)), ready ? c.flag3 : 0) << c.mode;
            EXPECT_EQ(rig->session.counters.Get(Txt(txt::EscortEngageFlag4)), ready ? c.flag4 : 0) << c.mode;
        }
    }
}

TEST_F(AttackerTest, RemoveAllKillsTheEscortedRiderInFull) {
    SetGame(2, 0);
    RecordSpawns(txt::KindEscort);
    // With the group at three, mode 0 and no hold, a full death must schedule the six escorts. The
    // first frame shows that this counter alone does not kill the rider.
    SetCounter(Txt(txt::GuardGroupCounter0), 3);
    auto rider = Take<Enemy>(EnemyAttacker::Create(Rider(LaunchNode(500.0f, 200.0f), "0", 0)));
    Frame(*rider);
    EXPECT_FALSE(rider->IsDead());
    SetCounter(Txt(txt::EscortRemoveAll), 1);
    Frame(*rider);
    EXPECT_TRUE(rider->IsKilled());
    EXPECT_EQ(rig->session.counters.Get("rider"), 1);
    EXPECT_EQ(ScheduledSpawns().size(), 6u);
}

} // namespace
