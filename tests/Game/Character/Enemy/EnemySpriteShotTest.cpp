// The sprite shot: the creator's choice by counter, the flight with its cells and bounds, the
// armoured shot's lives, turns and hit boxes, and the stage timeline that ends armoured shots.
#include "Game/Character/Enemy/EnemySpriteShot.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/StageTimeline.h"

#include <cmath>

namespace {

// Builds shots from command tokens and steps or kills them; where the form matters they go through
// EnemySpriteShot::Create, which reads a session counter. That counter therefore has to be set
// before the shot is made. Plain shots are checked for flight, cells and bounds. Armoured ones are
// also killed life by life, and stepped beside a stage timeline that can end them early.
class SpriteShotTest : public EnemyKindTest {
protected:
    // A command as the common firing helper sends it, with lives appended when given.
    SpawnParameters Shot(float x, float y, float direction, float speed, const char* lives = nullptr) {
        const std::string kind = Txt(txt::KindSpriteShot);
        // Position is read from the third and fourth tokens, direction and speed from the sixth
        // and seventh; the zeros only hold the places between and after them.
        std::vector<std::string> tokens = {kind, kind, std::to_string(x), std::to_string(y), "0",
                                           std::to_string(direction), std::to_string(speed), "0", "0"};
        // A null pointer adds no token at all, which lets a test tell missing lives from a given
        // "0".
        if (lives != nullptr)
            tokens.emplace_back(lives);
        return Params(-1, tokens);
    }
};

TEST_F(SpriteShotTest, TheCounterChoosesTheArmouredShot) {
    // The counter has not been touched yet, so this is the default choice; a value of 2 below must
    // give an EnemySpriteShot as well.
    auto plain = Take<EnemySpriteShot>(EnemySpriteShot::Create(Shot(100, 100, 0, 1)));
    ASSERT_NE(plain, nullptr);
    SetCounter(Txt(txt::SpriteShotArmouredMode), 1);
    auto armoured = Take<EnemySpriteShotArmoured>(EnemySpriteShot::Create(Shot(100, 100, 0, 1, "2")));
    ASSERT_NE(armoured, nullptr);
    SetCounter(Txt(txt::SpriteShotArmouredMode), 2);
    EXPECT_NE(Take<EnemySpriteShot>(EnemySpriteShot::Create(Shot(100, 100, 0, 1))), nullptr);
}

TEST_F(SpriteShotTest, AShotOnTheBorderStaysAndGoesAtTheFirstFrameBeyond) {
    struct Case {
        float x, y, direction;
    };
    // One pixel inside each border, flying out at one pixel a frame.
    const Case cases[] = {{-19, 200, 0.0f}, {659, 200, 1.0f}, {300, -19, 0.5f}, {300, 499, 1.5f}};
    for (const Case& c : cases) {
        EnemySpriteShot shot(Shot(c.x, c.y, c.direction, 1.0f));
        // The first step lands exactly on the border, such as x -20 from -19, and still counts as
        // inside. The second reaches -21 and ends the shot.
        Step(shot);
        EXPECT_FALSE(shot.IsDead()) << c.x << "," << c.y;
        Step(shot);
        EXPECT_TRUE(shot.IsDead()) << c.x << "," << c.y;
    }
}

TEST_F(SpriteShotTest, TheShotFliesSpinsAndCyclesItsCells) {
    EnemySpriteShot shot(Shot(300, 200, 1.5f, 2.0f));
    // The spin may go either way, so only its size is fixed.
    EXPECT_NEAR(std::fabs(shot.GetSpin()), 0.05f, 1e-6f);
    EXPECT_NEAR(shot.GetVelocityY(), 2.0f, 1e-4f);
    // The cell changes on every fifth frame through 330, 331, 332, 331. The first 330 run shows
    // only four times because the first check follows the first step, and frame 20 starts the
    // cycle again.
    const std::int32_t expected[] = {330, 330, 330, 330, 331, 331, 331, 331, 331, 332, 332, 332, 332, 332,
                                     331, 331, 331, 331, 331, 330};
    for (std::int32_t cell : expected) {
        Step(shot);
        EXPECT_EQ(shot.GetSpriteCell(), cell) << shot.GetFrame();
    }
    EXPECT_NEAR(shot.GetY(), 240.0f, 1e-3f);
    // The angle starts at the flight direction and gains the spin each frame without wrapping: 20
    // * 0.05 takes 1.5 to 2.5, or to 0.5 for a negative spin.
    EXPECT_NEAR(shot.GetDisplayAngle(), 1.5f + 20 * shot.GetSpin(), 1e-4f);
    shot.Die();
    EXPECT_TRUE(shot.IsDead());
}

TEST_F(SpriteShotTest, TheArmouredShotTakesAKillPerLifeAndTurnsToThePlayerBetween) {
    SetCounter(Txt(txt::SpriteShotArmouredMode), 1);
    // The player stands at the shot's own height. The first kill comes before any step, so the
    // shot never leaves y 200 and each new aim is straight left.
    rig->PlacePlayer(100.0f, 200.0f);
    auto shot = Take<EnemySpriteShotArmoured>(EnemySpriteShot::Create(Shot(300, 200, 1.5f, 2.0f, "6")));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetSpriteCell(), 339);
    // The scale is 1.3 to the power of lives less one, so six lives give 1.3^5, about 3.71.
    EXPECT_NEAR(shot->SpriteScale(), std::pow(1.3f, 5.0f), 1e-4f);
    // Inner box half size 6 / 2 + 1, outer box 6 + 1, the outer one harmless.
    ASSERT_EQ(shot->GetHitArea().Shapes().size(), 2u);
    EXPECT_EQ(shot->GetHitArea().Shapes()[0].id, 0);
    EXPECT_EQ(shot->GetHitArea().Shapes()[1].id, kShapeHarmless);
    EXPECT_FLOAT_EQ(shot->GetHitArea().Shapes()[0].localPoints[2].x - shot->GetHitArea().Shapes()[0].localPoints[0].x,
                    8.0f);

    int kills = 0;
    // The cap of 10 ends the loop if the shot never dies, and the count of 6 below then fails.
    while (!shot->IsDead() && kills < 10) {
        shot->Die();
        ++kills;
        if (shot->IsDead())
            break;
        EXPECT_EQ(shot->GetState(), 1);
        // With no shapes there is nothing to hit while it turns; the boxes return together with
        // the flight.
        EXPECT_TRUE(shot->GetHitArea().Shapes().empty());
        // Standing, then flying at the player (straight left) with fresh boxes after 40 frames.
        const float x = shot->GetX();
        // The standing time is 40 frames, so 39 steps must change nothing and the next one starts
        // the flight.
        for (int i = 0; i < 39; ++i)
            Step(*shot);
        EXPECT_EQ(shot->GetState(), 1);
        EXPECT_FLOAT_EQ(shot->GetX(), x);
        Step(*shot);
        EXPECT_EQ(shot->GetState(), 0);
        EXPECT_EQ(shot->GetHitArea().Shapes().size(), 2u);
        EXPECT_NEAR(shot->GetVelocityX(), -2.0f, 1e-4f);
        EXPECT_EQ(shot->GetHitPoints(), 1);
    }
    EXPECT_EQ(kills, 6);
    // The counter rises on every kill, including the five the shot survives.
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSpriteShot)), 6);
}

TEST_F(SpriteShotTest, ArmouredShotsWithoutLivesDieAtOnceAndKeepTheWideBounds) {
    SetCounter(Txt(txt::SpriteShotArmouredMode), 1);
    // Missing, zero and negative lives all read as one life. The cast is needed because a bare
    // nullptr has a type of its own, and the braced list must have a single element type.
    for (const char* lives : {static_cast<const char*>(nullptr), "1", "0", "-3"}) {
        auto shot = Take<EnemySpriteShotArmoured>(EnemySpriteShot::Create(Shot(-119, 200, 0.0f, 1.0f, lives)));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->GetLivesLeft(), 1);
        EXPECT_EQ(shot->GetSpriteCell(), 330);
        // Starting at -119, the first step reaches the border at -120 and the second passes it; a
        // plain shot would be out beyond -20.
        Step(*shot);
        EXPECT_FALSE(shot->IsDead()) << "x -120 is inside the armoured bounds";
        Step(*shot);
        EXPECT_TRUE(shot->IsDead());
    }
    auto shot = Take<EnemySpriteShotArmoured>(EnemySpriteShot::Create(Shot(300, 200, 0.0f, 1.0f, "1")));
    shot->Die();
    EXPECT_TRUE(shot->IsDead());
}

TEST_F(SpriteShotTest, TheStageTimelineEndsArmouredShotsWithoutAKill) {
    SetCounter(Txt(txt::SpriteShotArmouredMode), 1);
    TestTimeline* timeline = rig->AddVisual<TestTimeline>(Txt(txt::StageTimelineVisualName));
    ASSERT_NE(timeline, nullptr);
    timeline->active = true;
    timeline->state = 12;
    struct Case {
        std::int32_t stage;
        bool active;
        std::int32_t state;
        bool ends;
    };
    // All three conditions must hold together: stage 5, an active timeline, and a state of at
    // least 12. State 15 still ends the shot, while state 11 does not.
    const Case cases[] = {{5, true, 12, true}, {5, true, 15, true}, {5, true, 11, false},
                          {5, false, 12, false}, {4, true, 12, false}};
    for (const Case& c : cases) {
        SetGame(c.stage, 0);
        timeline->active = c.active;
        timeline->state = c.state;
        auto shot = Take<EnemySpriteShotArmoured>(EnemySpriteShot::Create(Shot(300, 200, 0.0f, 1.0f, "4")));
        // One step is enough for the timeline to end the shot, even with four lives left.
        Step(*shot);
        EXPECT_EQ(shot->IsDead(), c.ends) << c.stage << " " << c.state;
    }
    // The kill counter stays at zero across all the cases, so these endings are not counted as
    // kills.
    EXPECT_EQ(rig->session.counters.Get(Txt(txt::KindSpriteShot)), 0);
}

} // namespace
