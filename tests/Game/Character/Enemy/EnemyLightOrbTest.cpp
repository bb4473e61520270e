// The light orb: the bounce rule at the player's ring, the cue on every near frame, the light it
// gives the darkness layer (or not, without one), its removal bounds, its item and short commands.
#include "Game/Character/Enemy/EnemyLightOrb.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/TextIds.h"
#include "Game/Character/Item.h"
#include "Game/GameSession.h"
#include "Visual/VisualDarkness.h"

#include <cmath>

namespace {

class LightOrbTest : public EnemyKindTest {
protected:
    static SpawnParameters Orb(std::vector<std::string> numbers) {
        const std::string kind = Txt(txt::KindLightOrb);
        std::vector<std::string> tokens = {kind, kind};
        tokens.insert(tokens.end(), numbers.begin(), numbers.end());
        return Params(-1, tokens);
    }
};

TEST_F(LightOrbTest, TheHeadingMirrorsOnlyWhenItPointsAtThePlayerWithinAQuarterTurn) {
    struct Case {
        float heading, toPlayer, expected;
    };
    const Case cases[] = {
        {0.3f, 0.3f, 1.3f},   // straight at the player: straight back
        {0.8f, 0.3f, 0.8f},   // exactly a quarter turn off: unchanged
        {1.8f, 0.3f, 1.8f},   // the remainder 1.5: unchanged
        {0.7f, 0.3f, 0.9f},   // inside the quarter turn: mirrored about the line across d
        {2.2f, 0.3f, -0.6f},  // a whole turn apart counts as the same heading
        {1.4f, 0.3f, 1.4f},   // pointing away
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EnemyLightOrb::BounceHeading(c.heading, c.toPlayer), c.expected, 1e-5f)
            << c.heading << " " << c.toPlayer;
}

TEST_F(LightOrbTest, NearThePlayerItTurnsBackAndCuesEveryFrame) {
    CueLog cues({txt::CueLightOrbBounce});
    rig->PlacePlayer(100.0f, 240.0f);
    // Heading 0 flies towards -x, straight at the player; radius 20 gives a ring of 100.
    auto orb = Take<EnemyLightOrb>(EnemyLightOrb::Create(Orb({"203", "240", "0", "2", "20"})));
    ASSERT_NE(orb, nullptr);
    Step(*orb);
    EXPECT_TRUE(cues.Take().empty()) << "101 away is outside the ring";
    Step(*orb);
    // Straight back: d + 1 (the direction to the player may read as 0 or as 2).
    EXPECT_NEAR(std::fmod(orb->GetHeading(), 2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(orb->GetVelocityX(), 2.0f, 1e-5f);
    EXPECT_EQ(cues.Take().size(), 1u);
    Step(*orb);
    EXPECT_TRUE(cues.Take().empty());

    // Passing the player across its ring at a right angle: a cue on every frame inside, no turn.
    const float across = DirectionTo(100.0f, 150.0f, 100.0f, 240.0f) + 0.5f;
    auto passing = Take<EnemyLightOrb>(
        EnemyLightOrb::Create(Orb({"100", "150", std::to_string(across), "1", "20"})));
    ASSERT_NE(passing, nullptr);
    int near = 0;
    for (int f = 0; f < 60; ++f) {
        Step(*passing);
        near += static_cast<int>(cues.Take().size());
    }
    EXPECT_NEAR(passing->GetHeading(), across, 1e-4f);
    // Inside while the offset along the way is below sqrt(100^2 - 90^2), about 43.6.
    EXPECT_EQ(near, 43);
}

TEST_F(LightOrbTest, ItLightsTheDarknessWithoutOneItStillFliesAndItLeavesBeyondItsRadius) {
    rig->PlacePlayer(320.0f, 460.0f);
    // No darkness layer: it moves all the same.
    auto orb = Take<EnemyLightOrb>(EnemyLightOrb::Create(Orb({"679", "100", "1", "1", "40"})));
    ASSERT_NE(orb, nullptr);
    Step(*orb);
    EXPECT_FALSE(orb->IsDead()) << "x 680 is not beyond 640 + 40";
    Step(*orb);
    EXPECT_TRUE(orb->IsDead());
    // With the darkness layer under the orb's kind text, each frame adds its light there.
    VisualDarkness* darkness = rig->AddVisual<VisualDarkness>(
        Txt(txt::KindLightOrb), std::make_unique<VisualDarkness>(VisualScriptLine{}));
    ASSERT_NE(darkness, nullptr);
    auto left = Take<EnemyLightOrb>(EnemyLightOrb::Create(Orb({"-39", "100", "0", "1", "40"})));
    darkness->ClearLights();
    Step(*left);
    ASSERT_EQ(darkness->lights.size(), 1u);
    EXPECT_FLOAT_EQ(darkness->lights[0].x, -40.0f);
    EXPECT_FLOAT_EQ(darkness->lights[0].radius, 40.0f);
    EXPECT_EQ(darkness->lights[0].spreadsDarkness, 1);
    EXPECT_FALSE(left->IsDead());
    Step(*left);
    EXPECT_TRUE(left->IsDead());
}

TEST_F(LightOrbTest, ItIsUntouchableAndDropsOneItemAtCreation) {
    const std::size_t before = rig->session.scoreItems.size();
    auto orb = Take<EnemyLightOrb>(EnemyLightOrb::Create(Orb({"300", "100", "0.5", "1.5", "30"})));
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(rig->session.scoreItems.size(), before + 1);
    EXPECT_EQ(orb->GetHitPoints(), 0);
    ASSERT_EQ(orb->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(orb->GetHitArea().Shapes()[0].id, 2);
    // The shot test leaves an enemy without hit points alone.
    rig->PlacePlayer(300.0f, 100.0f);
    Enemy* damaged = nullptr;
    std::int32_t result = 0;
    EXPECT_FALSE(orb->HitTest(false, rig->player, &damaged, &result));
    for (int f = 0; f < 5; ++f)
        Step(*orb);
    EXPECT_EQ(rig->session.scoreItems.size(), before + 1);
}

TEST_F(LightOrbTest, CommandsWithoutHeadingSpeedAndRadiusAreDeclined) {
    for (const std::vector<std::string>& numbers :
         {std::vector<std::string>{}, {"300"}, {"300", "100"}, {"300", "100", "0"}, {"300", "100", "0", "1"}})
        EXPECT_EQ(EnemyLightOrb::Create(Orb(numbers)), nullptr) << numbers.size();
}

} // namespace
