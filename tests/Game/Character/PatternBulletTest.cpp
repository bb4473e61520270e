// The pattern bullet: its kinds' setup and motion, holding and releasing a pattern through the
// counters, the fly-stop-turn-go and bounce codes, the shrinking and attracted kinds, and its life
// while its time is below zero.
#include "Game/Character/PatternBullet.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

constexpr float kEps = 1e-4f;
constexpr std::int32_t kUnit = 100000;

class PatternBulletTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSpriteLayers({15, 16}); }
    void TearDown() override { ClearSpriteLayers({15, 16}); }

    static std::unique_ptr<PatternBullet> Make(std::int32_t kind, std::int32_t value, float x, float y, float angle,
                                               float speed, std::int32_t type = 13, float acceleration = 0.0f,
                                               float limit = 0.0f, float margin = 64.0f) {
        return std::make_unique<PatternBullet>(nullptr, x, y, type, 0, angle, speed, acceleration, limit, margin,
                                               kind, value);
    }

    void SetCounter(TextId name, std::int32_t value) { rig.session.counters.Set(Txt(name), value); }

    GameObjectRig rig;
};

TEST_F(PatternBulletTest, EachKindSetsItsScaleLookAndHitShape) {
    SetCounter(txt::PatternCounterScale, 150000);
    rig.session.difficulty = 0;
    struct Case {
        std::int32_t kind;
        float scale;
        // The type the bullet shows; -1 keeps the one it was made with.
        std::int32_t type;
        std::size_t shapes;
    };
    const Case cases[] = {
        {0, 1.5f, 220, 1}, {1, 1.5f, 226, 1}, {2, 1.5f, 221, 1}, {3, 1.5f, 224, 1}, {4, 1.5f, 223, 1},
        {5, 1.0f, -1, 0},  {6, 1.6f, -1, 1},  {7, 3.3f, -1, 1},  {8, 3.3f, -1, 1},  {9, 0.8f, -1, 1},
        {10, 1.0f, -1, 1}, {11, 1.2f, -1, 1}, {12, 20.0f, -1, 1}, {13, 0.8f, -1, 1}, {14, 1.0f, -1, 1},
        {15, 1.0f, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto b = Make(c.kind, 0, 300.0f, 100.0f, 1.0f, 2.0f, 13, 25.0f, 0.75f);
        EXPECT_FLOAT_EQ(b->GetPatternScale(), c.scale);
        EXPECT_EQ(b->GetType(), c.type < 0 ? 13 : c.type);
        EXPECT_EQ(b->GetHitArea().Shapes().size(), c.shapes);
        // Worth and birth box still come from the type it was made with.
        EXPECT_EQ(b->GetScoreValue(), 20 * 3 / 2);
        EXPECT_FLOAT_EQ(b->GetAnchorX(), 300.0f);
        EXPECT_FLOAT_EQ(b->GetTime(), 0.0f);
        EXPECT_FALSE(b->IsHeld());
    }
    // The orbit keeps its radius and start angle from the ramp arguments.
    auto orbit = Make(10, 0, 300.0f, 100.0f, 1.0f, 2.0f, 13, 25.0f, 0.75f);
    EXPECT_FLOAT_EQ(orbit->GetExtra(), 0.75f);
}

TEST_F(PatternBulletTest, ExpandingKindsSpreadFromTheAnchorAndNeverLeaveByThemselves) {
    SetCounter(txt::PatternCounterScale, 200000);
    for (std::int32_t kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        auto b = Make(kind, 0, 320.0f, 100.0f, 1.0f, 3.0f, 13, 0, 0, 100.0f);
        StepTimes(*b, 4);
        // t = 4: offset 12 along +x, doubled by the pattern scale.
        EXPECT_NEAR(b->GetOffsetX(), 12.0f, kEps);
        EXPECT_NEAR(b->GetX(), 344.0f, kEps);
        EXPECT_NEAR(b->GetY(), 100.0f, kEps);
        EXPECT_FALSE(b->IsSpent());
        StepTimes(*b, 196);
        // Offset 600: far outside the field, still not off screen, but spent beyond its margin.
        EXPECT_GT(b->GetX(), 1000.0f);
        EXPECT_FALSE(b->IsOffScreen());
        EXPECT_FALSE(b->IsDead());
        EXPECT_TRUE(b->IsSpent());
    }
}

TEST_F(PatternBulletTest, HeldPatternsFollowTheCountersOfTheirKind) {
    SetCounter(txt::PatternCounterScale, 100000);
    struct Case {
        std::int32_t kind;
        bool held;
        float heading;
        float x;
        float y;
        float time;
    };
    // Frozen at t = 2 (offset 4 along +x from (320, 100)), then one held frame with anchor
    // (100, 50), time step +1, turns 0.1 / 0.2 and scale 2.
    const Case cases[] = {
        {0, true, 1.0f, 324.0f, 100.0f, 2.0f},
        {1, true, 1.0f, 106.0f, 50.0f, 3.0f},
        {2, true, 0.9f, 100.0f + 6.0f * std::cos(1.9f * 3.14159265f), 50.0f + 6.0f * std::sin(1.9f * 3.14159265f),
         3.0f},
        {3, true, 0.8f, 100.0f + 12.0f * std::cos(1.8f * 3.14159265f),
         50.0f + 12.0f * std::sin(1.8f * 3.14159265f), 3.0f},
        {4, false, 1.0f, 326.0f, 100.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        rig.session.counters.Clear();
        SetCounter(txt::PatternCounterScale, 100000);
        auto b = Make(c.kind, 0, 320.0f, 100.0f, 1.0f, 2.0f);
        StepTimes(*b, 2);
        b->Freeze();
        EXPECT_EQ(b->IsHeld(), c.held);
        SetCounter(txt::PatternCounterAnchorX, 100 * kUnit);
        SetCounter(txt::PatternCounterAnchorY, 50 * kUnit);
        SetCounter(txt::PatternCounterTimeStep, kUnit);
        SetCounter(txt::PatternCounterTurnA, kUnit / 10);
        SetCounter(txt::PatternCounterTurnB, kUnit / 5);
        SetCounter(txt::PatternCounterScale, 2 * kUnit);
        // A held bullet lying on the player still does not touch it.
        if (c.held)
            rig.PlacePlayer(c.x, c.y);
        const bool touched = b->Step();
        if (c.held) {
            EXPECT_FALSE(touched);
        }
        EXPECT_NEAR(b->GetHeading(), c.heading, kEps);
        EXPECT_NEAR(b->GetX(), c.x, 1e-3f);
        EXPECT_NEAR(b->GetY(), c.y, 1e-3f);
        EXPECT_NEAR(b->GetTime(), c.time, kEps);

        b->Release();
        EXPECT_FALSE(b->IsHeld());
        float vx = 0.0f;
        float vy = 0.0f;
        PolarToXY(b->GetHeading(), b->GetSpeed(), &vx, &vy);
        EXPECT_NEAR(b->GetVelocityX(), vx, kEps);
        EXPECT_NEAR(b->GetVelocityY(), vy, kEps);
        rig.PlacePlayer(320.0f, 240.0f);
    }
}

TEST_F(PatternBulletTest, FlyStopTurnGoRunsOnTheTwoSignalsAndNeverTouches) {
    rig.session.difficulty = 1;
    auto b = Make(5, 2, 320.0f, 100.0f, 1.0f, 10.0f);
    struct Frame {
        int frame;
        std::int32_t step;
        float x;
    };
    // 30 pixels (value 2 x 15) in steps of 10: stopped on the third frame at exactly the reach.
    const Frame flight[] = {{1, 0, 330.0f}, {2, 0, 340.0f}, {3, 1, 350.0f}, {4, 1, 350.0f}};
    for (const Frame& f : flight) {
        rig.PlacePlayer(b->GetX() + 10.0f, b->GetY());
        EXPECT_FALSE(b->Step()) << f.frame;
        EXPECT_EQ(b->GetStep(), f.step) << f.frame;
        EXPECT_NEAR(b->GetX(), f.x, kEps) << f.frame;
        EXPECT_TRUE(b->GetHitArea().Shapes().empty());
    }
    EXPECT_EQ(b->GetSpeed(), 0.0f);

    RandomGenerator copy = gGameRandom;
    SetCounter(txt::PatternCounterSignalA, 1);
    b->Step();
    EXPECT_EQ(b->GetStep(), 2);
    const float turn = copy.NextFloat(-1.0f, 1.0f);
    EXPECT_EQ(b->GetExtra(), turn);
    EXPECT_EQ(b->GetValue(), 0);
    StepTimes(*b, 14);
    EXPECT_EQ(b->GetStep(), 2);
    b->Step();
    EXPECT_EQ(b->GetStep(), 3);
    EXPECT_NEAR(b->GetDisplayAngle(), turn, 1e-5f);
    EXPECT_EQ(b->GetHeading(), b->GetDisplayAngle());

    StepTimes(*b, 3);
    EXPECT_EQ(b->GetStep(), 3);
    SetCounter(txt::PatternCounterSignalB, 1);
    b->Step();
    EXPECT_EQ(b->GetStep(), 4);
    EXPECT_EQ(b->GetMode(), 1);
    EXPECT_NEAR(b->GetSpeed(), 0.01f, 1e-6f);
    // The ramp stops at the difficulty's limit; the bullet still cannot touch.
    StepTimes(*b, 300);
    EXPECT_FLOAT_EQ(b->GetSpeed(), 1.5f);
    rig.PlacePlayer(b->GetX(), b->GetY());
    EXPECT_FALSE(b->Step());
}

TEST_F(PatternBulletTest, FlyStopTurnGoSetsOffAtTheSpeedOfTheDifficulty) {
    const float limits[4] = {0.0f, 1.5f, 1.8f, 1.8f};
    for (std::int32_t difficulty = 0; difficulty < 4; ++difficulty) {
        rig.session.difficulty = difficulty;
        rig.session.counters.Clear();
        auto b = Make(5, 1, 320.0f, 100.0f, 1.0f, 15.0f);
        b->Step();
        SetCounter(txt::PatternCounterSignalA, 1);
        StepTimes(*b, 16);
        SetCounter(txt::PatternCounterSignalB, 1);
        StepTimes(*b, 400);
        EXPECT_EQ(b->GetStep(), 4);
        EXPECT_FLOAT_EQ(b->GetSpeed(), limits[difficulty]) << difficulty;
    }
}

TEST_F(PatternBulletTest, BouncesFollowTheirCodeAndBitsBeyondTheWordAreClear) {
    rig.session.difficulty = 1;
    struct Case {
        std::int32_t value;
        std::int32_t valueAfter;
        float heading;
        float speed;
        float scale;
    };
    // One bounce off the right edge from heading 1.0 (reflected to 0) at speed 20.
    const Case cases[] = {
        {35, 19, 0.1f, 10.0f, 1.2f * 0.707113564f},
        {3, 3, 0.0f, 20.0f, 1.2f},
        // 512 >> 4 = 32 and INT_MAX's index lie past the word: clear bits, turn the other way.
        {528, 512, -0.1f, 10.0f, 1.2f * 0.707113564f},
        {INT_MAX, INT_MAX - 16, -0.1f, 10.0f, 1.2f * 0.707113564f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto b = Make(11, c.value, 630.0f, 240.0f, 1.0f, 20.0f);
        b->Step();
        EXPECT_NEAR(b->GetX(), 630.0f, kEps);
        EXPECT_EQ(b->GetValue(), c.valueAfter);
        EXPECT_NEAR(b->GetHeading(), c.heading, kEps);
        EXPECT_FLOAT_EQ(b->GetSpeed(), c.speed);
        EXPECT_FLOAT_EQ(b->GetPatternScale(), c.scale);
    }

    // The worked example: a second coded bounce off the top, then plain reflections only.
    auto b = Make(11, 35, 630.0f, 10.0f, 1.0f, 20.0f);
    b->Step();
    EXPECT_NEAR(b->GetHeading(), 0.1f, kEps);
    while (b->GetValue() == 19 && b->GetFrame() < 20)
        b->Step();
    EXPECT_EQ(b->GetValue(), 3);
    EXPECT_NEAR(b->GetHeading(), 0.0f, kEps);
    EXPECT_FLOAT_EQ(b->GetSpeed(), 5.0f);
    EXPECT_GT(b->GetY(), 0.0f);
}

TEST_F(PatternBulletTest, ShrinkingKindScalesByTheDistanceFlown) {
    struct Case {
        float speed;
        float scale;
    };
    // A bullet flying backward keeps its largest scale instead of a root of a negative distance.
    const Case cases[] = {{0.0f, 20.0f}, {99.0f, 2.0f}, {3.0f, 10.0f}, {-5.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        auto b = Make(12, 0, 320.0f, 100.0f, 0.5f, c.speed);
        b->Step();
        EXPECT_FLOAT_EQ(b->GetPatternScale(), c.scale);
        const HitShape& box = b->GetHitArea().Shapes().at(0);
        EXPECT_EQ(box.type, kHitBox);
        EXPECT_FLOAT_EQ(box.localPoints[2].x, 2.0f * c.scale);
        EXPECT_FLOAT_EQ(box.localPoints[0].y, -2.0f * c.scale);
        // No birth flash: the first frame is drawn at its plain size.
        ClearSpriteLayers({15});
        b->Draw2D();
        const std::vector<Sprite> drawn = QueuedSprites(15);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(drawn[0].scaleY, c.scale);
    }
}

TEST_F(PatternBulletTest, FreeKindsMoveTheirOwnWay) {
    rig.session.difficulty = 2;
    struct Case {
        std::int32_t kind;
        float x;
        float y;
        // Display angle change over two frames.
        float turn;
    };
    // Type 203 starts with its display angle on the heading 1.0 (+x); speed 4.
    const Case cases[] = {
        {7, 328.0f, 100.0f, -0.016f}, {8, 328.0f, 100.0f, 0.016f}, {9, 328.0f, 100.0f, 0.0f},
        {13, 328.0f, 100.0f, 0.0f},   {14, 328.0f, 100.0f, 0.0f},  {15, 320.0f, 100.0f, 0.0f},
        {99, 320.0f, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto b = Make(c.kind, 0, 320.0f, 100.0f, 1.0f, 4.0f, 203);
        StepTimes(*b, 2);
        EXPECT_NEAR(b->GetX(), c.x, kEps);
        EXPECT_NEAR(b->GetY(), c.y, kEps);
        EXPECT_NEAR(b->GetDisplayAngle(), 1.0f + c.turn, kEps);
    }

    // Random spin: the turn per frame comes from the game generator, within the difficulty's width.
    // No birth item is made, so that only the bullet's own draws come between.
    rig.session.spawningEnabled = 0;
    RandomGenerator copy = gGameRandom;
    auto spin = Make(6, 0, 320.0f, 100.0f, 1.0f, 4.0f, 203);
    copy.NextFloat(1.0f, 2.0f);
    copy.NextFloat(-0.01f, 0.01f);
    const float extra = copy.NextFloat(-0.003f, 0.003f);
    EXPECT_EQ(spin->GetExtra(), extra);
    StepTimes(*spin, 2);
    EXPECT_NEAR(spin->GetHeading(), 1.0f + 2.0f * extra, kEps);
    EXPECT_NEAR(spin->GetDisplayAngle(), spin->GetHeading(), kEps);

    // The orbit: the centre drifts with the velocity, the bullet circles it at the radius.
    auto orbit = Make(10, 0, 320.0f, 100.0f, 1.0f, 4.0f, 203, 30.0f, 0.5f);
    StepTimes(*orbit, 2);
    EXPECT_NEAR(orbit->GetAnchorX(), 328.0f, kEps);
    EXPECT_NEAR(orbit->GetExtra(), 0.52f, kEps);
    float ox = 0.0f;
    float oy = 0.0f;
    PolarToXY(0.52f, 30.0f, &ox, &oy);
    EXPECT_NEAR(orbit->GetX(), 328.0f + ox, 1e-3f);
    EXPECT_NEAR(orbit->GetY(), 100.0f + oy, 1e-3f);
}

TEST_F(PatternBulletTest, BelowTimeZeroItIsInvisibleAndHarmlessAndWakesWithOneCue) {
    CueCounter cues({Txt(txt::PatternAwakeCue)});
    SetCounter(txt::PatternCounterScale, kUnit);
    auto b = Make(1, 0, 320.0f, 240.0f, 1.0f, 0.0f);
    b->Freeze();
    SetCounter(txt::PatternCounterAnchorX, 320 * kUnit);
    SetCounter(txt::PatternCounterAnchorY, 240 * kUnit);
    SetCounter(txt::PatternCounterTimeStep, -250000);
    b->Step();
    EXPECT_FLOAT_EQ(b->GetTime(), -2.5f);
    b->Release();
    SetCounter(txt::PatternCounterTimeStep, 0);

    struct Frame {
        float time;
        bool touched;
        int cues;
        bool visible;
    };
    const Frame frames[] = {
        {-1.5f, false, 0, false}, {-0.5f, false, 0, false}, {0.5f, true, 1, true}, {1.5f, true, 0, true}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.time);
        rig.PlacePlayer(b->GetX(), b->GetY());
        EXPECT_EQ(b->Step(), f.touched);
        EXPECT_FLOAT_EQ(b->GetTime(), f.time);
        EXPECT_EQ(cues.Take()[Txt(txt::PatternAwakeCue)], f.cues);
        ClearSpriteLayers({15});
        b->Draw2D();
        const std::vector<Sprite> drawn = QueuedSprites(15);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ((drawn[0].colour >> 24) != 0, f.visible);
    }
}

TEST_F(PatternBulletTest, AttractingEnemiesPullTheDriftingKindWithinRange) {
    auto near = std::make_unique<TestShooter>();
    near->SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::PatternAttractorName));
    near->SetXY(320.0f, 100.0f);
    auto other = std::make_unique<TestShooter>();
    other->SetProperty(Txt(txt::CharacterPropertyName), "bystander");
    other->SetXY(300.0f, 110.0f);
    auto far = std::make_unique<TestShooter>();
    far->SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::PatternAttractorName));
    far->SetXY(300.0f, 200.0f);
    rig.session.enemies = {near.get(), other.get(), far.get()};

    auto b = Make(14, 0, 300.0f, 100.0f, 1.0f, 0.0f);
    b->Step();
    // 20 pixels off: velocity 0.1 / 20 x (20, 0).
    EXPECT_NEAR(b->GetVelocityX(), 0.1f, kEps);
    EXPECT_NEAR(b->GetVelocityY(), 0.0f, kEps);
    EXPECT_NEAR(b->GetSpeed(), 0.1f, kEps);
    EXPECT_NEAR(b->GetHeading(), 1.0f, kEps);
    EXPECT_NEAR(b->GetDisplayAngle(), 1.0f, kEps);

    // The attractor is gone (the session deleted it): the bullet drifts on unpulled.
    rig.session.enemies.remove(near.get());
    near.reset();
    b->Step();
    EXPECT_NEAR(b->GetVelocityX(), 0.1f, kEps);
    EXPECT_NEAR(b->GetX(), 300.1f, kEps);
    rig.session.enemies.clear();
}

TEST_F(PatternBulletTest, VanishFadesThenEndsFreeKindsWhileTheBossEndsTheExpandingOnes) {
    for (const std::int32_t kind : {0, 9}) {
        SCOPED_TRACE(kind);
        auto b = Make(kind, 0, 320.0f, 100.0f, 1.0f, 0.0f);
        b->Step();
        b->Vanish();
        EXPECT_TRUE(b->GetHitArea().Shapes().empty());
        StepTimes(*b, 9);
        EXPECT_FALSE(b->IsSpent());
        b->Step();
        EXPECT_TRUE(b->IsSpent());
        EXPECT_EQ(b->IsOffScreen(), kind != 0);
        b->Step();
        EXPECT_EQ(b->IsDead(), kind != 0);
    }
}

TEST_F(PatternBulletTest, DrawsOnTheLayerOfItsFamilyAndDimsWhileHeld) {
    struct Case {
        std::int32_t type;
        std::int32_t kind;
        std::int32_t layer;
    };
    const Case cases[] = {{13, 9, 15}, {33, 9, 16}, {43, 9, 16}, {1053, 9, -1}, {353, 9, -1},
                          {1043, 9, 15}, {353, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ClearSpriteLayers({15, 16});
        auto b = Make(c.kind, 0, 320.0f, 100.0f, 1.0f, 0.0f, c.type);
        StepTimes(*b, 4);
        b->Freeze();
        b->Draw2D();
        const std::size_t on15 = QueuedSprites(15).size();
        const std::size_t on16 = QueuedSprites(16).size();
        EXPECT_EQ(on15, c.layer == 15 ? 1u : 0u);
        EXPECT_EQ(on16, c.layer == 16 ? 1u : 0u);
        if (c.layer > 0) {
            const Sprite s = QueuedSprites(c.layer)[0];
            EXPECT_EQ(s.colour, 0xCCFFFFFFu);
        }
    }
}

} // namespace
