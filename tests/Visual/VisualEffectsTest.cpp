/*
 * Runs the overlay without a window: a test spawns particles or a shell, steps time with Update,
 * one call per frame, and reads the public lists and states directly. Random values are checked by
 * copying the effects generator before a spawn and repeating its draws on the copy in the same
 * order, so the order of draws is part of what is tested. The fixture builds a fresh overlay for
 * each test and checks at the end that the game's own generator was left untouched. Sprite layers
 * are inspected only for bursts; pixels are not looked at.
 */
#include "Visual/VisualEffects.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Support/FakeGameView.h"
#include "Visual/GameView.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The overlay on the device's registries without a window: its lists, emitters and states.
class VisualEffectsTest : public ::testing::Test {
protected:
    // The fixed seed makes each test's draws the same in whatever order tests run. The game
    // generator's count is taken before construction, so a draw made by the constructor would be
    // noticed too.
    void SetUp() override {
        gEffectRandom.Seed(20240611u);
        gameDraws = gGameRandom.GetDrawCount();
        fx = std::make_unique<VisualEffects>();
    }
    // The view is a local of the finished test body, so it is detached first. The draw count is
    // compared last, after the overlay and the device have been torn down, so draws made during
    // their destruction count as well.
    void TearDown() override {
        SetGameView(nullptr);
        fx.reset();
        gGraphicsDevice.Shutdown();
        EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws) << "looks must never draw from the game's generator";
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            fx->Update();
    }

    std::unique_ptr<VisualEffects> fx;
    std::uint32_t gameDraws = 0;
};

TEST_F(VisualEffectsTest, StartsEmptyInTheInGameGroupWithItsOwnCamera) {
    EXPECT_EQ(fx->groupMask, kVisualGroupInGame);
    EXPECT_FALSE(fx->active);
    // The camera and both meshes must exist straight after construction, with no window or device
    // opened by the fixture.
    EXPECT_NE(fx->GetOwnCamera(), nullptr);
    EXPECT_NE(fx->GetShardMesh(), nullptr);
    EXPECT_NE(fx->GetFlashMesh(), nullptr);
    EXPECT_FLOAT_EQ(fx->explosionScale, 0.8f);
    EXPECT_EQ(fx->spriteLayer, 7);
    // -1 stands for no shell at all; 0 to 3 are the phases of a shell on show.
    EXPECT_EQ(fx->shellState, -1);
    EXPECT_EQ(fx->lastScore, 0);
}

// Each emitter takes its draws in the written order: replaying them on a copy of the generator
// gives the same records.
TEST_F(VisualEffectsTest, ArcBurstSparksFollowTheirDraws) {
    // A copy, not a reference: it starts from the same state as the real generator but advances
    // separately, so it can repeat the draws after the emitter has taken them.
    RandomGenerator r = gEffectRandom;
    ASSERT_TRUE(fx->EmitArcBurst(2, 0xFF336699u, 100, 200, 10, 0.5f, 0.25f, 4.0f, 2.0f));
    ASSERT_EQ(fx->sparks.size(), 2u);
    for (const VisualEffects::Spark& s : fx->sparks) {
        // The spread of 10 is centred on the point: half of it is added and up to the whole is
        // taken off again.
        const float x = 100.0f + 5.0f - static_cast<float>(r.NextUpTo(10));
        const float y = 200.0f + 5.0f - static_cast<float>(r.NextUpTo(10));
        // Speed 4 with spread 2 becomes 4 + 1 minus up to 2, so it lies between 3 and 5.
        const float v = 5.0f - static_cast<float>(r.NextUnit()) * 2.0f;
        // The arc centres on (0.5 + 1) pi, where the cosine is 0 and the sine -1, which is
        // straight up because screen y grows downwards. The two axes use separately drawn angles,
        // so velocityX and velocityY need not belong to one direction.
        const float ax = (0.5f + 0.125f + 1.0f - static_cast<float>(r.NextUnit()) * 0.25f) * kPi;
        const float ay = (0.5f + 0.125f + 1.0f - static_cast<float>(r.NextUnit()) * 0.25f) * kPi;
        const int life = r.NextInt(20, 29);
        EXPECT_FLOAT_EQ(s.x, x);
        EXPECT_FLOAT_EQ(s.y, y);
        EXPECT_FLOAT_EQ(s.velocityX, std::cos(ax) * v);
        EXPECT_FLOAT_EQ(s.velocityY, std::sin(ay) * v);
        EXPECT_EQ(s.life, life);
        EXPECT_EQ(s.age, 0);
        EXPECT_EQ(s.colour, 0xFF336699u);
    }
    // Equal counts show that the emitter took no draw beyond those repeated above, which comparing
    // the fields alone would not reveal.
    EXPECT_EQ(gEffectRandom.GetDrawCount(), r.GetDrawCount());
}

TEST_F(VisualEffectsTest, ShardsAndExplosionsFollowTheirDraws) {
    // One copy covers both calls, so the replay must handle the shard first and the explosion
    // second, as they were emitted.
    RandomGenerator r = gEffectRandom;
    ASSERT_TRUE(fx->EmitShards(1, 320, 240, 0x00FF00u));
    ASSERT_TRUE(fx->EmitExplosion(1, 1.0f, 2.0f, 3.0f, 1, 2.0f));
    // The overlay's explosionScale of 0.8 times the scale of 2 passed in gives 1.6; size and drift
    // both grow with it. A size draw of 100 therefore gives 1.6 world units.
    const float unit = 0.8f * 2.0f;

    const VisualEffects::Shard& s = fx->shards.at(0);
    EXPECT_EQ(s.life, r.NextInt(10, 99));
    const float speed = static_cast<float>(r.NextUnit()) * 0.003f;
    const float a = static_cast<float>(r.NextUnit()) * 2.0f * kPi;
    const float b = static_cast<float>(r.NextUnit()) * 2.0f * kPi;
    // Two angles spread a direction over the sphere. The three factors form a vector of length 1,
    // so the shard's speed is exactly the one drawn, below 0.003 or at most equal to it.
    EXPECT_FLOAT_EQ(s.velocity.x, std::cos(a) * speed);
    EXPECT_FLOAT_EQ(s.velocity.y, std::cos(b) * std::sin(a) * speed);
    EXPECT_FLOAT_EQ(s.velocity.z, std::sin(b) * std::sin(a) * speed);
    // These values are not compared, but they must be drawn to keep the copy in step; otherwise
    // every explosion check below would read the wrong number.
    for (int i = 0; i < 6; ++i)
        r.NextUnit(); // rotation and spin, three each

    const VisualEffects::Explosion& e = fx->explosions.at(0);
    EXPECT_EQ(e.age, r.NextUpTo(4));
    EXPECT_FLOAT_EQ(e.size, static_cast<float>(r.NextInt(80, 119)) * unit * 0.01f);
    EXPECT_FLOAT_EQ(e.velocity.x, static_cast<float>(r.NextInt(-20, 20)) * unit * 0.0005f);
    EXPECT_FLOAT_EQ(e.velocity.y, static_cast<float>(r.NextInt(-20, 20)) * unit * 0.0005f);
    EXPECT_FLOAT_EQ(e.velocity.z, static_cast<float>(r.NextInt(-20, 20)) * unit * 0.0005f);
    EXPECT_FLOAT_EQ(e.angle, static_cast<float>(r.NextUpTo(200)) * 0.01f);
    EXPECT_EQ(e.smoke, 1);
    EXPECT_EQ(e.position, (plat::Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(gEffectRandom.GetDrawCount(), r.GetDrawCount());
}

TEST_F(VisualEffectsTest, EmittersWithoutACountAddNothing) {
    const std::uint32_t before = gEffectRandom.GetDrawCount();
    // Zero and negative counts succeed without doing anything. They must not touch the generator
    // either, or an empty request would change the look of all later effects.
    for (int count : {0, -3}) {
        EXPECT_TRUE(fx->EmitArcBurst(count, 0, 0, 0, 10, 0, 1, 1, 1));
        EXPECT_TRUE(fx->EmitShards(count, 0, 0, 0));
        EXPECT_TRUE(fx->EmitExplosion(count, 0, 0, 0, 1, 1));
        EXPECT_TRUE(fx->EmitSmoke(count, 0, 0, 0, 1, nullptr));
    }
    EXPECT_TRUE(fx->sparks.empty() && fx->shards.empty() && fx->explosions.empty());
    EXPECT_EQ(gEffectRandom.GetDrawCount(), before);
}

TEST_F(VisualEffectsTest, AFlashOfUnsetLifeLivesFiftyToFiftyNineFramesAndGrowsEveryFrame) {
    // The life is random when -1 is passed, so 40 rounds sample its range, alternating between
    // flat and freely turned flashes.
    for (int n = 0; n < 40; ++n) {
        fx->Reset();
        ASSERT_TRUE(fx->AddFlash(100, 320, 240, n % 2, -1));
        const std::int32_t life = fx->flashes.at(0).life;
        ASSERT_GE(life, 50);
        ASSERT_LE(life, 59);
        EXPECT_FLOAT_EQ(fx->flashes.at(0).size, 0.0f);
        Updates(3);
        EXPECT_NEAR(fx->flashes.at(0).size, 0.03f, 1e-6f) << "0.01 world units wider every frame";
        // Together with the three updates above this makes exactly `life` updates. A flash is kept
        // while its age equals its life and goes one update later: with a life of 50 it is there
        // after 50 and gone after 51.
        Updates(life - 3);
        ASSERT_EQ(fx->flashes.size(), 1u) << "still there at its last frame";
        fx->Update();
        EXPECT_TRUE(fx->flashes.empty());
    }
}

TEST_F(VisualEffectsTest, AFlatFlashTurnsOnlyInTheScreenPlane) {
    ASSERT_TRUE(fx->AddFlash(0, 100, 100, 1, 10));
    const plat::Quat q = fx->flashes.at(0).rotation;
    // A quaternion with x and y at 0 turns about the z axis alone, so the flash keeps facing the
    // camera.
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
    EXPECT_EQ(fx->flashes.at(0).life, 10);
    // A life below one frame would divide its fade by zero.
    ASSERT_TRUE(fx->AddFlash(0, 100, 100, 1, 0));
    EXPECT_EQ(fx->flashes.at(1).life, 1);
}

TEST_F(VisualEffectsTest, FlashesStartAtTheProbesWorldPointOfTheScreenPoint) {
    ASSERT_TRUE(fx->AddFlash(0, 480, 120, 1, 10));
    const plat::Vec3 p = fx->flashes.at(0).position;
    EXPECT_EQ(p, fx->ScreenToWorld(480.0f, 120.0f));
    // Right of and above the centre, in front of the camera.
    EXPECT_GT(p.x, 0.0f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_GT(p.z, 0.0f);
    plat::Vec3 q = p;
    // Projecting the world point back must give the requested pixel again, which checks
    // ScreenToWorld against the camera and not only against itself. The depth of 0.98 is where the
    // probe places such points.
    ASSERT_TRUE(fx->GetOwnCamera()->LocalToSpace(&q.x, &q.y, &q.z, SceneSpace::Screen));
    EXPECT_NEAR(q.x, 480.0f, 1e-2f);
    EXPECT_NEAR(q.y, 120.0f, 1e-2f);
    EXPECT_NEAR(q.z, 0.98f, 1e-4f);
}

TEST_F(VisualEffectsTest, TheDefaultBurstGrowsToItsSizeOverItsLifeAndThenGoes) {
    BurstParams shared;
    BurstParams own;
    own.kind = 0;
    ASSERT_TRUE(fx->AddBurst(&shared));
    ASSERT_TRUE(fx->AddBurst(&own));
    RefPtr<SpriteBatch> sharedLayer = gGraphicsDevice.GetSpriteBatch(VisualEffects::kSharedBurstLayer);
    RefPtr<SpriteBatch> ownLayer = gGraphicsDevice.GetSpriteBatch(fx->spriteLayer);
    // At age 60, equal to the default life, both bursts must still be present; the update after
    // the layer checks removes them.
    for (int age = 1; age <= 60; ++age) {
        fx->Update();
        ASSERT_EQ(fx->bursts.size(), 2u) << "drawn at age " << age;
    }
    // Both layers are emptied first, so the single group and sprite found below can only come from
    // this call to QueueBursts.
    sharedLayer->Clear();
    ownLayer->Clear();
    fx->QueueBursts(1.0f);
    ASSERT_EQ(sharedLayer->GroupCount(), 1);
    ASSERT_EQ(ownLayer->GroupCount(), 1);
    ASSERT_EQ(sharedLayer->Group(0).size(), 1u);
    for (const Sprite& s : {sharedLayer->Group(0).at(0), ownLayer->Group(0).at(0)}) {
        // Source size times scale is the size on screen, so the check holds for any texture size.
        // At full age the default burst is 30 wide and 100 high.
        EXPECT_FLOAT_EQ(s.source.height * s.scaleY, 100.0f);
        EXPECT_FLOAT_EQ(s.source.width * s.scaleX, 30.0f);
        EXPECT_FLOAT_EQ(s.x, 320.0f);
        EXPECT_FLOAT_EQ(s.y, 240.0f);
        EXPECT_EQ(s.colour >> 24, 0u) << "faded out at the end of its life";
    }
    sharedLayer->Clear();
    ownLayer->Clear();
    fx->Update();
    EXPECT_TRUE(fx->bursts.empty());
}

TEST_F(VisualEffectsTest, BurstsMoveByTheirVelocityAndANoFrameLifeLastsOne) {
    BurstParams b;
    b.velocityX = 2.0f;
    b.velocityY = -1.0f;
    b.velocityZ = 0.5f;
    b.life = 0;
    ASSERT_TRUE(fx->AddBurst(&b));
    // A life of 0 is raised to 1. The burst then survives one update, moves once from (320, 240,
    // 0) by its velocity, and goes at the second.
    EXPECT_EQ(fx->bursts.at(0).life, 1);
    fx->Update();
    ASSERT_EQ(fx->bursts.size(), 1u);
    EXPECT_FLOAT_EQ(fx->bursts[0].x, 322.0f);
    EXPECT_FLOAT_EQ(fx->bursts[0].y, 239.0f);
    EXPECT_FLOAT_EQ(fx->bursts[0].z, 0.5f);
    fx->Update();
    EXPECT_TRUE(fx->bursts.empty());
    // A null parameter block counts as success and adds nothing.
    EXPECT_TRUE(fx->AddBurst(nullptr));
    EXPECT_TRUE(fx->bursts.empty());
}

TEST_F(VisualEffectsTest, ExplosionSheetCellsByAge) {
    struct Case {
        std::int32_t age;
        std::uint8_t smoke;
        std::int32_t fire;
        std::int32_t smokeCell;
    };
    // Fire shows the cell equal to the age, 0 to 35. Smoke, only when its flag is set, shows age +
    // 7 from 29 to 56, cells 36 to 63, so both appear together at ages 29 to 35. -1 means nothing
    // is drawn; at 57 even a smoking explosion has no cell.
    const Case cases[] = {
        {0, 1, 0, -1},   {28, 1, 28, -1}, {29, 1, 29, 36}, {35, 1, 35, 42}, {36, 1, -1, 43},
        {56, 1, -1, 63}, {57, 1, -1, -1}, {29, 0, 29, -1}, {40, 0, -1, -1},
    };
    for (const Case& c : cases) {
        VisualEffects::Explosion e;
        e.age = c.age;
        e.smoke = c.smoke;
        EXPECT_EQ(VisualEffects::FireCell(e), c.fire) << c.age;
        EXPECT_EQ(VisualEffects::SmokeCell(e), c.smokeCell) << c.age;
    }
}

TEST_F(VisualEffectsTest, ExplosionsEndAtSixtyAndSmokeNeverShowsFire) {
    ASSERT_TRUE(fx->EmitExplosion(20, 0, 0, 1, 1, 1.0f));
    const float velocity[3] = {0.01f, 0.0f, 0.0f};
    ASSERT_TRUE(fx->EmitSmoke(20, 0, 0, 1, 1.0f, velocity));
    // The puffs are appended behind the 20 explosions. Starting at 36 or later puts them just past
    // the last fire cell.
    for (std::size_t i = 20; i < 40; ++i) {
        EXPECT_GE(fx->explosions[i].age, 36);
        EXPECT_LE(fx->explosions[i].age, 44);
        EXPECT_EQ(fx->explosions[i].smoke, 1);
    }
    int maxFire = -1;
    // Even an explosion that starts at age 0 reaches 60 within these 70 updates, so the list must
    // be empty afterwards.
    for (int frame = 0; frame < 70; ++frame) {
        for (std::size_t i = 0; i < fx->explosions.size(); ++i) {
            const VisualEffects::Explosion& e = fx->explosions[i];
            ASSERT_LT(e.age, 60);
            // Erasing shifts the indices, so puffs are recognised by their velocity instead. An
            // explosion cannot match it: its drift is a whole number up to 20 times 0.0004, at
            // most 0.008.
            if (e.velocity.x == 0.01f) {
                EXPECT_EQ(VisualEffects::FireCell(e), -1) << "smoke puffs show no fire";
            }
            maxFire = std::max(maxFire, VisualEffects::FireCell(e));
            const std::int32_t smoke = VisualEffects::SmokeCell(e);
            if (smoke != -1) {
                EXPECT_GE(smoke, 36);
                EXPECT_LE(smoke, 63);
            }
        }
        fx->Update();
    }
    EXPECT_EQ(maxFire, 35);
    EXPECT_TRUE(fx->explosions.empty());
}

TEST_F(VisualEffectsTest, RingsLiveSixteenFrames) {
    ASSERT_TRUE(fx->AddRing(10, 20));
    // Unlike a flash or burst, a ring is removed on reaching its full age: it is last seen at 15
    // and goes at the 16th update.
    Updates(15);
    ASSERT_EQ(fx->rings.size(), 1u);
    EXPECT_EQ(fx->rings[0].age, 15);
    fx->Update();
    EXPECT_TRUE(fx->rings.empty());
}

TEST_F(VisualEffectsTest, SparkleCountsAndAgesFollowTheGain) {
    struct Case {
        std::int64_t gain;
        std::size_t count;
        float e;
    };
    // Three steps: gains up to 2, negative ones included, give 5 sparkles; 3 to 5 give 10; 6 and
    // more give 20, however large the gain. `e` is the matching growth factor, a tenth of the
    // count.
    const Case cases[] = {{-7, 5, 0.5f}, {1, 5, 0.5f},  {2, 5, 0.5f},  {3, 10, 1.0f},
                          {4, 10, 1.0f}, {5, 10, 1.0f}, {6, 20, 2.0f}, {1000000, 20, 2.0f}};
    const Color green(0.0f, 1.0f, 0.0f, 1.0f);
    for (const Case& c : cases) {
        fx->Reset();
        // Taken anew for each case, because the previous emission has moved the real generator on.
        RandomGenerator r = gEffectRandom;
        ASSERT_TRUE(fx->EmitScoreSparkles(c.gain, 100.0f, 50.0f, &green));
        ASSERT_EQ(fx->scoreSparkles.size(), c.count) << c.gain;
        // The growth is drawn once for the whole group, before the draws for single sparkles.
        const float g = r.NextFloat(15.0f, 16.0f) * c.e;
        const VisualEffects::ScoreSparkle& first = fx->scoreSparkles.front();
        const VisualEffects::ScoreSparkle& last = fx->scoreSparkles.back();
        // Ages fall from 15 at the front to 0 at the back while growth rises from 0 to `g`, so the
        // sparkles differ in size and do not vanish together.
        EXPECT_EQ(first.age, 15);
        EXPECT_EQ(last.age, 0);
        EXPECT_FLOAT_EQ(first.widthGrowth, 0.0f);
        EXPECT_FLOAT_EQ(last.heightGrowth, g);
        EXPECT_FLOAT_EQ(first.width, 5.0f);
        EXPECT_EQ(first.colour, 0xFF00FF00u);
        const float r1 = r.NextFloat(-1.0f, 1.0f);
        const float r2 = r.NextFloat(-1.0f, 1.0f);
        // The first draw belongs to velocityY and the second to velocityX; swapping them would
        // change the look without changing the number of draws.
        EXPECT_FLOAT_EQ(first.velocityX, r2 * 0.5f);
        EXPECT_FLOAT_EQ(first.velocityY, r1 * 0.5f);
        // A sparkle starts 60 steps back along its own velocity and so travels towards the given
        // point. With a velocityX of 0.5 it begins at 70 and heads for 100.
        EXPECT_FLOAT_EQ(first.x, 100.0f - 60.0f * first.velocityX);
    }
    // The first lives 30 frames, the last 45.
    fx->Reset();
    ASSERT_TRUE(fx->EmitScoreSparkles(4, 0, 0, &green));
    // All sparkles end at age 45. The first starts at 15, so after 29 updates it is 44 and at the
    // 30th it goes; the last starts at 0 and needs all 45.
    Updates(29);
    EXPECT_EQ(fx->scoreSparkles.size(), 10u);
    fx->Update();
    EXPECT_EQ(fx->scoreSparkles.size(), 9u);
    Updates(14);
    EXPECT_EQ(fx->scoreSparkles.size(), 1u);
    fx->Update();
    EXPECT_TRUE(fx->scoreSparkles.empty());
}

TEST_F(VisualEffectsTest, TheScoreWatchAnswersGainsAndTakesOverFallsSilently) {
    FakeGameView game;
    game.player.exists = true;
    game.player.x = 200.7f;
    game.player.y = 300.2f;
    SetGameView(&game);

    fx->Update();
    EXPECT_EQ(fx->lastScore, 0);
    EXPECT_TRUE(fx->scoreSparkles.empty());

    // rate 10000 x 4e6 hundredths x 1e-10 = 4.
    game.itemScore = 4000000;
    fx->Update();
    EXPECT_EQ(fx->lastScore, 4);
    ASSERT_EQ(fx->scoreSparkles.size(), 10u);
    const VisualEffects::ScoreSparkle& s = fx->scoreSparkles.front();
    EXPECT_EQ(s.colour, 0xFFFF0000u);
    // Emitted at the player's truncated position, then stepped once.
    EXPECT_FLOAT_EQ(s.x, 200.0f - 59.0f * s.velocityX);
    EXPECT_FLOAT_EQ(s.y, 300.0f - 59.0f * s.velocityY);

    // Reset also returns lastScore to 0. The next update therefore sees a gain of 8, not 4, which
    // reaches the top step of 20 sparkles.
    fx->Reset();
    game.scoreRateB = 20000;
    fx->Update();
    EXPECT_EQ(fx->lastScore, 8);
    EXPECT_EQ(fx->scoreSparkles.size(), 20u) << "a gain of 8";

    fx->Reset();
    // 50 lies above the current score of 8, as after a restart. The watch has to adopt the lower
    // value, or gains would go unanswered until 50 was passed again.
    fx->lastScore = 50;
    fx->Update();
    EXPECT_EQ(fx->lastScore, 8) << "a new run's lower score is taken over";
    EXPECT_TRUE(fx->scoreSparkles.empty());
}

TEST_F(VisualEffectsTest, TheSceneBlendDimsTheOverlayOnlyInItsMode) {
    FakeGameView game;
    EXPECT_FLOAT_EQ(fx->AlphaFactor(), 1.0f) << "no game";
    SetGameView(&game);
    struct Case {
        std::int32_t mode;
        std::int32_t blend;
        float alpha;
    };
    // In mode 3 the factor is 1 - blend / 10000, so 2500 leaves 0.75. At 20000 this would be -1
    // and is held at 0. In another mode the blend counter has no effect.
    const Case cases[] = {
        {0, 2500, 1.0f}, {3, 0, 1.0f}, {3, 2500, 0.75f}, {3, 10000, 0.0f}, {3, 20000, 0.0f}};
    for (const Case& c : cases) {
        game.counters[Txt(txt::VisualSceneCounterMode)] = c.mode;
        game.counters[Txt(txt::VisualSceneCounterBlend)] = c.blend;
        EXPECT_FLOAT_EQ(fx->AlphaFactor(), c.alpha) << c.mode << " " << c.blend;
    }
}

// Shell states: -1 -> 0 (appearing 45 frames) -> 1 (held) -> 2 (let go) -> 3 at the next multiple
// of 45 -> removed at the one after.
TEST_F(VisualEffectsTest, TheShellAppearsHoldsAndVanishesOnFortyFiveFrameSteps) {
    const int target = gGraphicsDevice.CreateNode();
    ASSERT_TRUE(fx->ShowShell(target, 3, 0.5f));
    SceneNode* group = fx->GetShellGroup();
    ASSERT_NE(group, nullptr);
    // The shell hangs under the overlay's own camera and not under the target, so it does not
    // belong to the target's scene.
    EXPECT_EQ(group->GetParent(), fx->GetOwnCamera());
    EXPECT_FLOAT_EQ(group->GetScale().x, 0.5f);
    EXPECT_EQ(fx->shellState, 0);
    Updates(44);
    EXPECT_EQ(fx->shellState, 0);
    fx->Update();
    EXPECT_EQ(fx->shellState, 1);
    // The frame count runs on through the held phase: 45 + 5 = 50 when the shell is let go. The
    // next multiple of 45 is 90, so state 2 lasts 40 more updates, and removal follows at 135.
    Updates(5);
    fx->SetShellState(2);
    Updates(39);
    EXPECT_EQ(fx->shellState, 2);
    EXPECT_EQ(fx->shellFrame, 89);
    fx->Update();
    EXPECT_EQ(fx->shellState, 3);
    Updates(44);
    EXPECT_EQ(fx->shellState, 3);
    EXPECT_NE(fx->GetShellGroup(), nullptr);
    fx->Update();
    EXPECT_EQ(fx->shellState, -1);
    EXPECT_EQ(fx->GetShellGroup(), nullptr);
    // Without a shell there is nothing to let go.
    fx->SetShellState(2);
    EXPECT_EQ(fx->shellState, -1);
}

TEST_F(VisualEffectsTest, TheShellFollowsItsTargetAndStaysWhenTheTargetIsGone) {
    CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
    const int target = gGraphicsDevice.CreateNode();
    // The target sits under a different camera from the shell. What gets copied is its position as
    // seen from its own camera, which is why the group is compared in view space.
    gGraphicsDevice.GetNode(target)->SetParent(camera, false);
    gGraphicsDevice.GetNode(target)->SetPosition({1.0f, 2.0f, 5.0f});
    ASSERT_TRUE(fx->ShowShell(target, 2, 1.0f));
    // The draws: three angles per copy, then the three spin signs.
    fx->Update();
    SceneNode* group = fx->GetShellGroup();
    const plat::Vec3 followed = group->GetPositionVec(SceneSpace::View);
    EXPECT_NEAR(followed.x, 1.0f, 1e-5f);
    EXPECT_NEAR(followed.y, 2.0f, 1e-5f);
    EXPECT_NEAR(followed.z, 5.0f, 1e-5f);
    const plat::Quat turned = group->GetRotation();
    // The spin signs are random, but either sign turns the group away from the identity rotation.
    EXPECT_FALSE(turned == plat::Quat{}) << "spun by a thousandth of a radian about each axis";

    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(target));
    // The stored target number now refers to a destroyed node. Update must cope with that and
    // leave the shell at its last position.
    fx->Update();
    EXPECT_EQ(fx->GetShellGroup()->GetPositionVec(SceneSpace::View), followed);

    // A new shell replaces the old one.
    ASSERT_TRUE(fx->ShowShell(-1, 1, 1.0f));
    EXPECT_EQ(fx->shellState, 0);
    EXPECT_EQ(fx->shellFrame, 0);
    // -1 means the shell follows nothing; the update below must run without a target.
    EXPECT_EQ(fx->shellTarget, -1);
    fx->Update();
    gGraphicsDevice.DestroyNodeTree(camera);
}

TEST_F(VisualEffectsTest, ShellDrawsDoNotDependOnTheModel) {
    const std::uint32_t before = gEffectRandom.GetDrawCount();
    ASSERT_TRUE(fx->ShowShell(-1, 4, 1.0f));
    // Four copies with three angles each and three spin signs make 15 draws. Keeping that number
    // fixed means effects emitted later get the same random values.
    EXPECT_EQ(gEffectRandom.GetDrawCount() - before, 4u * 3u + 3u);
}

TEST_F(VisualEffectsTest, ResetEmptiesEverything) {
    // Puts something in each list, starts a shell and sets a score, so that no check after Reset
    // passes merely because its list was empty from the start.
    fx->EmitArcBurst(3, 0, 0, 0, 4, 0, 1, 1, 1);
    fx->EmitShards(3, 0, 0, 0);
    fx->AddFlash(1, 0, 0, 0, -1);
    BurstParams b;
    fx->AddBurst(&b);
    fx->EmitExplosion(2, 0, 0, 0, 0, 1);
    fx->AddRing(1, 1);
    fx->EmitScoreSparkles(9, 0, 0, nullptr);
    fx->ShowShell(-1, 1, 1.0f);
    fx->lastScore = 77;
    fx->RebuildMeshes(1.0f);
    fx->Reset();
    EXPECT_TRUE(fx->sparks.empty() && fx->shards.empty() && fx->flashes.empty() && fx->bursts.empty() &&
                fx->explosions.empty() && fx->rings.empty() && fx->scoreSparkles.empty());
    EXPECT_EQ(fx->shellState, -1);
    EXPECT_EQ(fx->GetShellGroup(), nullptr);
    EXPECT_EQ(fx->lastScore, 0);
}

TEST_F(VisualEffectsTest, ItsParticleListsAreTimedInTheProfiler) {
    // The hooks below are lambdas without captures, so they cannot hold `seen` themselves; a
    // static pointer is something they can reach. It is set to null again before `seen` goes out
    // of scope.
    static std::vector<std::string>* log = nullptr;
    std::vector<std::string> seen;
    log = &seen;
    // The hooks belong to the global manager, so the previous ones are kept and put back after the
    // single update.
    const VisualManager::FrameHooks saved = gVisualManager.hooks;
    gVisualManager.hooks.beginSection = [](const char* name) { log->push_back(std::string("+") + name); };
    gVisualManager.hooks.endSection = [](const char* name) { log->push_back(std::string("-") + name); };
    fx->Update();
    gVisualManager.hooks = saved;
    log = nullptr;
    const TextId sections[] = {txt::VisualEffectsProfileSparks,     txt::VisualEffectsProfileShards,
                               txt::VisualEffectsProfileFlashes,    txt::VisualEffectsProfileBursts,
                               txt::VisualEffectsProfileExplosions, txt::VisualEffectsProfileRings,
                               txt::VisualEffectsProfileSparkles};
    std::vector<std::string> expected;
    // Each begin is followed directly by its own end, so sections neither nest nor overlap. The
    // overlay is empty here, which shows that a list is timed even with nothing in it: seven
    // sections, fourteen entries, in this order.
    for (TextId id : sections) {
        expected.push_back(std::string("+") + Txt(id));
        expected.push_back(std::string("-") + Txt(id));
    }
    EXPECT_EQ(seen, expected);
}

} // namespace
