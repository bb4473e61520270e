// The Knight's drones: the command (the launch point and the direction's fraction), the score item
// at the launch, the glide without a hit shape, the aim, pause and run per difficulty, and the end.
#include "Game/Character/Enemy/Knight/EnemyKnightDrone.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Game/GameSession.h"

#include <cmath>
#include <string>

namespace {

class KnightDroneTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightDrone);
        mount = Mount(420.0f, 240.0f);
    }
    std::unique_ptr<EnemyKnightDrone> Make(const std::string& direction = "0.75") {
        return Send<EnemyKnightDrone>(txt::KindKnightDrone, {"drone", std::to_string(mount), direction});
    }
    std::int32_t mount = -1;
};

TEST_F(KnightDroneTest, TheCommandNeedsALaunchPointAndKeepsTheDirectionsFraction) {
    EXPECT_EQ(Send<EnemyKnightDrone>(txt::KindKnightDrone, {"drone", std::to_string(mount)}), nullptr);
    EXPECT_EQ(Send<EnemyKnightDrone>(txt::KindKnightDrone, {"drone", "9999", "0.5"}), nullptr);
    const std::size_t items = rig->session.scoreItems.size();
    auto drone = Make("0.625");
    ASSERT_NE(drone, nullptr);
    EXPECT_FLOAT_EQ(drone->GetLaunchDirection(), 0.625f);
    EXPECT_FLOAT_EQ(drone->GetX(), 420.0f);
    EXPECT_FLOAT_EQ(drone->GetY(), 240.0f);
    EXPECT_EQ(drone->GetHitPoints(), 30);
    // Its score item is there before it can be shot.
    EXPECT_EQ(rig->session.scoreItems.size(), items + 1);
}

TEST_F(KnightDroneTest, ItGlidesThirtyFramesAlongItsDirectionWithoutAHitShape) {
    SetGame(2, 3);
    auto drone = Make("1.0");
    const plat::Vec3 glide = PolarToVec3(1.0f, 2.2f);
    for (int f = 1; f <= 30; ++f) {
        Frame(*drone);
        EXPECT_TRUE(drone->GetHitArea().Shapes().empty()) << f;
    }
    EXPECT_NEAR(drone->GetX(), 420.0f + 30.0f * glide.x, 0.01f);
    EXPECT_NEAR(drone->GetY(), 240.0f + 30.0f * glide.y, 0.01f);
    EXPECT_FLOAT_EQ(drone->GetZ(), EnemyKnightDrone::kGlideDepth);
    Frame(*drone);
    EXPECT_EQ(drone->GetState(), 1);
    // The first segment never hurts on contact; the second does.
    EXPECT_EQ(ShapesWithId(*drone, kShapeHarmless), 1u);
    EXPECT_EQ(ShapesWithId(*drone, 0), 1u);
}

TEST_F(KnightDroneTest, ItAimsPausesAndRamsTowardThePlayerByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        // Frame counters at which it aims and at which it runs; its run speed; bullets.
        std::int32_t aims;
        std::int32_t runs;
        float speed;
        bool fires;
    };
    const Case cases[] = {{0, 92, 101, 6.0f, false},
                          {1, 82, 88, 7.5f, false},
                          {2, 72, 76, 15.0f, true},
                          {3, 62, 65, 15.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        PlacePlayer(100.0f, 400.0f);
        auto drone = Make();
        while (drone->GetState() < 2)
            Frame(*drone);
        EXPECT_EQ(drone->GetFrame(), c.aims);
        const float toPlayer = DirectionTo(drone->GetX(), drone->GetY(), 100.0f, 400.0f);
        const plat::Vec3 v = drone->GetVelocity();
        EXPECT_NEAR(std::hypot(v.x, v.y), c.speed, 1e-4f);
        EXPECT_NEAR(v.x, PolarToVec3(toPlayer, c.speed).x, 1e-4f);
        while (drone->GetState() < 3)
            Frame(*drone);
        EXPECT_EQ(drone->GetFrame(), c.runs);
        EXPECT_EQ(Bullets().size(), 0u);
        // It eases into the run over ten frames.
        const float x0 = drone->GetX();
        Frame(*drone);
        EXPECT_NEAR(drone->GetX() - x0, v.x * 0.1f, 1e-3f);
        EXPECT_EQ(Bullets().size(), c.fires ? 1u : 0u);
        ClearFired();
    }
}

TEST_F(KnightDroneTest, ItEndsOffTheFieldWithoutAKillAndAtOnceWhenShotDown) {
    SetGame(2, 1);
    PlacePlayer(-400.0f, 240.0f);
    auto drone = Make("1.0");
    const int lived = StepFor(*drone, 400);
    EXPECT_LT(lived, 400);
    EXPECT_LT(drone->GetX(), -100.0f);
    EXPECT_EQ(Counter("drone"), 0);

    auto shot = Make();
    StepFor(*shot, 40);
    shot->Die();
    EXPECT_TRUE(shot->IsDead());
    EXPECT_TRUE(shot->GetHitArea().Shapes().empty());
    EXPECT_EQ(Counter("drone"), 1);
}

} // namespace
