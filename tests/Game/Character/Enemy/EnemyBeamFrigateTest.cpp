// The beam frigates: the frigate's entry, turn, beam, recoil or sweep and leaving, its wreck; the
// escort frigate's bullet types and fire schedule; the heavy frigate's beams on its mount and its
// fall with the parent.
#include "Game/Character/Enemy/EnemyBeamFrigate.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"

#include <cmath>
#include <string>

namespace {

// The model has all nine named parts, and the player stands at the left of the screen. Tests call
// Frame when a beam must advance along with its ship, and plain Step or StepFor when only the
// ship's own progress matters.
class BeamFrigateTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::FrigateHullPart1, {0, 0, 1}},
                            {txt::FrigateHullPart2, {0, 0, 0.5f}},
                            {txt::FrigateHullPart3, {0, 0.3f, 0}},
                            {txt::FrigateHullPart4, {0, -0.3f, 0}},
                            {txt::FrigateHullPart5, {0, 0, -0.5f}},
                            {txt::FrigateHullPart6, {0, 0, -1}},
                            {txt::FrigateCorePart, {0, 0, 0}},
                            {txt::FrigateMuzzlePart, {-1, 0, 0}},
                            {txt::FrigateBarrelPart, {1, 0, 0}}});
        rig->player->SetXY(100.0f, 240.0f);
    }
    // Puts the kind and the name before the arguments: {"0", "300", "200"} becomes the kind's
    // text, "f", "0", "300", "200". For a plain frigate the last two are the place where it stops.
    SpawnParameters Command(std::vector<std::string> arguments, const std::string& name = "f") {
        std::vector<std::string> tokens = {Txt(txt::KindBeamFrigate), name};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    // The enemy goes first, so a beam or bullet it makes in this frame already gets its first step
    // in the same frame.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
    std::int32_t model = -1;
};

// Walks through the states on a fixed timetable: state 2 by frame 100, 180 frames until state 3,
// then 130 frames to leave.
TEST_F(BeamFrigateTest, TheFrigateTurnsFiresItsBeamRecoilsAndLeaves) {
    struct Case {
        std::string type;
        int earliestTurn;
    };
    // Type 2 must not turn during its first 80 frames. For type 0 the bound of 1 only demands that
    // it turns at all.
    const Case cases[] = {{"0", 1}, {"2", 81}};
    for (const Case& c : cases) {
        SetGame(0, 0);
        ClearFired();
        auto frigate = Take<EnemyBeamFrigate>(EnemyBeamFrigate::Create(Command({c.type, "300", "200"})));
        ASSERT_NE(frigate, nullptr);
        int turned = 0;
        for (int f = 1; f <= 100; ++f) {
            Frame(*frigate);
            // Records just the first frame of state 1. The hit shapes must appear in that very
            // frame, and the check below wants none before it.
            if (turned == 0 && frigate->GetState() == 1) {
                turned = f;
                EXPECT_EQ(frigate->GetHitArea().Shapes().size(), 4u);
            }
            if (turned == 0) {
                EXPECT_TRUE(frigate->GetHitArea().Shapes().empty());
            }
        }
        // If state 1 was never seen, turned is still 0 and fails this check for both types.
        EXPECT_GE(turned, c.earliestTurn) << c.type;
        EXPECT_EQ(frigate->GetState(), 2);
        EXPECT_NEAR(frigate->GetX(), 300.0f, 0.01f);
        bool fired = false;
        // Runs 179 frames, so that the single Frame further down is the 180th and makes the change
        // to state 3.
        for (int f = 1; f < 180; ++f) {
            Frame(*frigate);
            if (frigate->GetBeam() != nullptr && frigate->GetBeam()->GetState() == SparkBeam::kFiring)
                fired = true;
        }
        EXPECT_TRUE(fired);
        // Without a sweep it has backed off 18 pixels against its beam.
        EXPECT_NEAR(std::hypot(frigate->GetX() - 300.0f, frigate->GetY() - 200.0f), 18.0f, 0.5f);
        Frame(*frigate);
        EXPECT_EQ(frigate->GetState(), 3);
        EXPECT_EQ(frigate->GetBeam(), nullptr);
        // It goes after exactly 130 frames, well under the limit of 200, and leaving must not
        // count as a kill.
        EXPECT_EQ(StepFor(*frigate, 200), 130);
        EXPECT_FALSE(frigate->IsKilled());
    }
}

TEST_F(BeamFrigateTest, ASweepingFrigateHoldsItsPlaceAndTurnsItsBeamByDifficulty) {
    // Turn of the beam per frame, indexed by difficulty. On difficulty 0 the beam stands still.
    const float rates[] = {0.0f, 0.0003f, 0.0007f, 0.002f};
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(0, d);
        ClearFired();
        auto frigate = Take<EnemyBeamFrigate>(
            EnemyBeamFrigate::Create(Command({"1", "300", "200", "0.25", Txt(txt::FrigateSweepTag)})));
        ASSERT_NE(frigate, nullptr);
        // The 100 frames of the entry and 179 of state 2 stop at the last frame before it would
        // leave that state.
        StepFor(*frigate, 100 + 179);
        EXPECT_EQ(frigate->GetState(), 2);
        EXPECT_NEAR(frigate->GetX(), 300.0f, 0.01f);
        // 149 of the 179 frames turn the beam. On difficulty 3 that is 0.25 - 149 * 0.002 =
        // -0.048, on difficulty 2 it is 0.1457.
        EXPECT_NEAR(frigate->GetBeamAngle(), 0.25f - 149.0f * rates[d], 1e-4f) << d;
    }
}

TEST_F(BeamFrigateTest, AKilledFrigateVanishesItsBeamAndDriftsThirtyThreeFrames) {
    SetGame(0, 3);
    auto frigate = Take<EnemyBeamFrigate>(EnemyBeamFrigate::Create(Command({"0", "300", "200"})));
    // 100 frames bring it to state 2 and 60 more give it time to make its beam, which the next
    // line requires.
    for (int f = 0; f < 160; ++f)
        Frame(*frigate);
    ASSERT_NE(frigate->GetBeam(), nullptr);
    frigate->Die();
    EXPECT_TRUE(frigate->GetHitArea().Shapes().empty());
    // The beam object outlives the kill but no longer fires. It is gone only when the wreck is, on
    // the 33rd frame.
    ASSERT_NE(frigate->GetBeam(), nullptr);
    EXPECT_NE(frigate->GetBeam()->GetState(), SparkBeam::kFiring);
    for (int f = 0; f < 32; ++f)
        Frame(*frigate);
    EXPECT_FALSE(frigate->IsDead());
    Frame(*frigate);
    EXPECT_TRUE(frigate->IsDead());
    EXPECT_EQ(frigate->GetBeam(), nullptr);
}

TEST_F(BeamFrigateTest, TheEscortFrigatesBulletTypesAndFireSchedule) {
    SetGame(3, 2);
    // Indexed by the first argument. 0 and 5 share a bullet type and differ in that only 5 tracks
    // the player.
    const std::int32_t types[] = {41, 42, 37, 36, 46, 41, 30};
    for (std::int32_t p1 = 0; p1 < 7; ++p1) {
        // The same creator that made plain frigates above returns the escort class under this game
        // setting.
        auto escort = Take<EnemyBeamFrigateEscort>(EnemyBeamFrigate::Create(Command({std::to_string(p1), "200", "300"})));
        ASSERT_NE(escort, nullptr);
        EXPECT_EQ(escort->GetBulletType(), types[p1]) << p1;
        EXPECT_EQ(escort->TracksPlayer(), p1 == 1 || p1 == 3 || p1 == 5);
    }
    // On difficulty 0 (only placed directly: the creator makes none) it holds its fire until the
    // exit, then fires every tenth frame.
    SetGame(3, 0);
    ClearFired();
    auto quiet = std::make_unique<EnemyBeamFrigateEscort>(Command({"0", "200", "300"}));
    for (int f = 0; f < 181; ++f)
        Step(*quiet);
    EXPECT_EQ(quiet->GetHitArea().Shapes().size(), 2u);
    for (int f = 181; f < 481; ++f)
        Step(*quiet);
    EXPECT_TRUE(Bullets().empty());
    // 50 frames at one shot in ten give the 5 bullets expected next.
    for (int f = 481; f < 531; ++f)
        Step(*quiet);
    ASSERT_EQ(Bullets().size(), 5u);
    for (const EnemyBullet* bullet : Bullets()) {
        EXPECT_EQ(bullet->GetType(), 341);
        EXPECT_FLOAT_EQ(bullet->GetSpeed(), 0.0f);
    }
    EXPECT_LT(StepFor(*quiet, 2000), 2000);
}

TEST_F(BeamFrigateTest, TheHeavyFrigateBeamsRightOfFiftyAndFallsWithItsParent) {
    SetGame(3, 1);
    // The two mounts lie on either side of x = 50, which decides whether a heavy frigate beams.
    const std::int32_t right = LaunchNode(400.0f, 240.0f);
    const std::int32_t left = LaunchNode(30.0f, 240.0f);
    // The mount is handed over as a node id in text form. "parent" is the name whose kill counter
    // the test raises later.
    const auto heavy = [&](std::int32_t mount) {
        return Take<EnemyBeamFrigateHeavy>(EnemyBeamFrigate::Create(
            Command({Txt(txt::EnemyChildMarker), "parent", std::to_string(mount), "1"})));
    };
    auto shooter = heavy(right);
    auto idle = heavy(left);
    ASSERT_NE(shooter, nullptr);
    for (int f = 0; f < 6; ++f) {
        Frame(*shooter);
        Frame(*idle);
    }
    EXPECT_EQ(shooter->GetHitArea().Shapes().size(), 4u);
    EXPECT_NE(shooter->GetBeam(), nullptr);
    EXPECT_EQ(idle->GetBeam(), nullptr);
    // The parent's kill counter rises: it falls without a kill of its own.
    SetCounter("parent", 1);
    Frame(*shooter);
    EXPECT_TRUE(shooter->IsDead());
    EXPECT_FALSE(shooter->IsKilled());
    EXPECT_EQ(shooter->GetBeam(), nullptr);
    // Its mount gone without a kill: it leaves rather than follow a freed node.
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(left));
    // Back to 0, or the new frigate would fall because of its parent and the test would say
    // nothing about the lost mount.
    SetCounter("parent", 0);
    auto orphan = heavy(right);
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(right));
    Frame(*orphan);
    EXPECT_TRUE(orphan->IsDead());
}

} // namespace
