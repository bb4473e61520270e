// The seeker: its heading at the player turned by its offset, the first jump and the slow flight,
// the hit circle from frame 10, and the crossed rings it fires when destroyed on the field and far
// enough from the player.
#include "Game/Character/Enemy/EnemySeeker.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/HitShape.h"

#include <cmath>
#include <string>

namespace {

// Seekers are made from text tokens, and creation already fixes the heading and makes the first
// jump toward the player. The player must therefore be placed before Make. After that the tests
// step the seeker for its slow flight and hit shape, or kill it and read the bullets that the next
// step fires.
class SeekerTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SeekerCorePart, {0, 0, 0}}});
    }
    // The tokens are kind, name, x, y and the offset in ten-thousandths of a half-turn.
    std::unique_ptr<EnemySeeker> Make(const std::string& x, const std::string& y, const std::string& offset) {
        return Take<EnemySeeker>(EnemySeeker::Create(
            Params(model, {Txt(txt::KindSeeker), Txt(txt::EnemyKillCounterDefault), x, y, offset})));
    }
    std::int32_t model = -1;
};

TEST_F(SeekerTest, ItSetsOffAtThePlayerTurnedByItsOffsetWithAJumpThenFliesSlowly) {
    struct Case {
        const char* offset;
        float heading;
    };
    // The player lies straight left of it, at direction 2.
    const Case cases[] = {{"0", 2.0f}, {"5000", 2.5f}, {"-2500", 1.75f}};
    rig->PlacePlayer(100.0f, 200.0f);
    // The heading is 2 + offset / 10000, so "-2500" gives 1.75. The x of "400.5" is cut to 400
    // before the jump of 20 pixels along that heading.
    for (const Case& c : cases) {
        auto seeker = Make("400.5", "200", c.offset);
        ASSERT_NE(seeker, nullptr);
        EXPECT_NEAR(seeker->GetHeading(), c.heading, 1e-5f) << c.offset;
        const plat::Vec3 unit = PolarToVec3(c.heading, 1.0f);
        const float dx = unit.x;
        const float dy = unit.y;
        EXPECT_NEAR(seeker->GetX(), 400.0f + 20.0f * dx, 1e-3f);
        EXPECT_NEAR(seeker->GetY(), 200.0f + 20.0f * dy, 1e-3f);
        const float x = seeker->GetX();
        Step(*seeker);
        EXPECT_NEAR(seeker->GetX() - x, 1.5f * dx, 1e-4f);
    }
}

TEST_F(SeekerTest, ShotsPassThroughItForNineFrames) {
    auto seeker = Make("300", "100", "0");
    // This makes nine steps; the shape appears on the tenth, made below.
    for (int f = 1; f < EnemySeeker::kHitFrame; ++f)
        Step(*seeker);
    EXPECT_TRUE(seeker->GetHitArea().Shapes().empty());
    Step(*seeker);
    ASSERT_EQ(seeker->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(seeker->GetHitArea().Shapes()[0].id, kShapeHarmless);
    EXPECT_EQ(seeker->GetHitArea().Shapes()[0].anchors[1], 15);
}

TEST_F(SeekerTest, DestroyedFarFromThePlayerOnTheFieldItFiresCrossedRings) {
    // On the player's row the seeker ends 20 pixels left of x. On difficulty 1 a player at 175 is
    // 145 away and gets nothing, while one at 165 is 155 away and is fired at. On difficulty 3 the
    // limit lies lower, between 115 and 125. From "860" it is killed at 840, beyond the 640 pixels
    // of the field.
    struct Case {
        std::int32_t difficulty;
        float playerX;
        const char* x;
        std::size_t bullets;
    };
    // Killed where its jump toward the player puts it: (320, 100), or far right of the field.
    const Case cases[] = {
        {0, 20.0f, "340", 0},  {1, 20.0f, "340", 8},  {2, 20.0f, "340", 12}, {3, 20.0f, "340", 8},
        {1, 175.0f, "340", 0}, {1, 165.0f, "340", 8}, {3, 205.0f, "340", 0}, {3, 195.0f, "340", 8},
        {3, 190.0f, "860", 0},
    };
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        ClearFired();
        rig->PlacePlayer(c.playerX, 100.0f);
        auto seeker = Make(c.x, "100", "0");
        seeker->Die();
        // The rings come on the step after Die, not from Die itself.
        Step(*seeker);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty << " " << c.playerX << " " << c.x;
    }
}

TEST_F(SeekerTest, TheRingsTurnAndSlowOneAfterAnother) {
    SetGame(7, 2);
    rig->PlacePlayer(20.0f, 100.0f);
    auto seeker = Make("340", "100", "0");
    const float heading = seeker->GetHeading();
    seeker->Die();
    Step(*seeker);
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 12u);
    for (std::size_t k = 0; k < bullets.size(); ++k) {
        // Integer division gives the ring, the remainder the bullet within it. Bullets of a ring
        // stand a quarter circle apart, the odd ones at half speed. For k = 5, i is 1 and j is 1:
        // the angle is heading + 0.583, the speed 1 and the limit 0.5 * 3.667 = 1.833.
        const auto i = static_cast<float>(k / 4);
        const std::size_t j = k % 4;
        const float s = j % 2 == 0 ? 1.0f : 0.5f;
        EXPECT_EQ(bullets[k]->GetType(), j % 2 == 0 ? 232 : 231) << k;
        EXPECT_EQ(bullets[k]->GetMode(), 1);
        EXPECT_NEAR(bullets[k]->GetAngle(), heading + 0.5f * static_cast<float>(j) + 0.25f * i / 3.0f, 1e-4f) << k;
        EXPECT_FLOAT_EQ(bullets[k]->GetSpeed(), s * 2.0f);
        EXPECT_FLOAT_EQ(bullets[k]->GetAcceleration(), 0.08f);
        EXPECT_NEAR(bullets[k]->GetLimit(), s * (4.5f + (2.0f - 4.5f) * i / 3.0f), 1e-5f) << k;
    }
    // The step that fired the rings is already the first frame of the break-up, hence the 1.
    EXPECT_EQ(StepFor(*seeker, 100) + 1, EnemySeeker::kBreakFrames);
}

} // namespace
