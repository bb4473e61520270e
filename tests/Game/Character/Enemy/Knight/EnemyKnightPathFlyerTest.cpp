// The Knight's path flyers: the command, the node ids they publish, the fire of each side per
// difficulty while the Knight lets them, the recall that keeps their damage for the next flyer,
// and the wreck that tumbles away from the Knight's chest.
#include "Game/Character/Enemy/Knight/EnemyKnightPathFlyer.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Game/Character/HomingTrailShot.h"

#include <cmath>
#include <string>

namespace {

// Checks a flyer that rides a mount and fires according to its side: side B sprays bullets and
// sprite shots along its nose, the other side launches homing shots. Shared counters let it fire
// or call it back, and counters built from its own name hold its damage and the ids of its rear
// and nose parts. A recall therefore hands the damage to the next flyer of that name, while a kill
// leaves a wreck that ignores both orders. Fire is measured against the direction from the rear
// part to the nose.
class KnightPathFlyerTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightPathFlyer);
        mount = Mount(400.0f, 300.0f);
        chest = Mount(480.0f, 240.0f);
        // Sprite shots are judged by the arguments of their spawn commands, so these are recorded;
        // bullets and homing shots are looked up as objects.
        RecordSpawns(txt::KindSpriteShot);
    }
    std::unique_ptr<EnemyKnightPathFlyer> Make(const std::string& name, std::int32_t side) {
        return Send<EnemyKnightPathFlyer>(txt::KindKnightPathFlyer,
                                          {name, std::to_string(mount), std::to_string(side), std::to_string(chest)});
    }
    std::int32_t mount = -1;
    std::int32_t chest = -1;
};

TEST_F(KnightPathFlyerTest, TheCommandNeedsMountSideAndChestAndTheFlyerPublishesItsParts) {
    EXPECT_EQ(Send<EnemyKnightPathFlyer>(txt::KindKnightPathFlyer, {"flyerb", std::to_string(mount), "1"}),
              nullptr);
    auto flyer = Make("flyerb", 1);
    ASSERT_NE(flyer, nullptr);
    EXPECT_TRUE(flyer->IsSideB());
    EXPECT_FALSE(Make("flyera", 0)->IsSideB());
    // Only 1 means side B; 2 is not taken as just another nonzero value.
    EXPECT_FALSE(Make("flyera", 2)->IsSideB());
    EXPECT_EQ(flyer->GetCore(), chest);
    EXPECT_EQ(flyer->GetHitPoints(), 2500);
    EXPECT_EQ(ShapesWithId(*flyer, 0), 1u);
    const std::int32_t rear = Counter(flyer->CounterName(txt::FlyerRearSuffix));
    const std::int32_t nose = Counter(flyer->CounterName(txt::FlyerNoseSuffix));
    EXPECT_EQ(rear, flyer->FindPart(Txt(txt::KnightPodRear)));
    EXPECT_EQ(nose, flyer->FindPart(Txt(txt::KnightPodNose)));
    // Without this, a failed lookup could pass the comparison above, as -1 on both sides.
    EXPECT_NE(rear, -1);
    // With the flyer's name in front of the suffix, flyers of different names keep separate
    // counters.
    EXPECT_EQ(flyer->CounterName(txt::FlyerRearSuffix), std::string("flyerb") + Txt(txt::FlyerRearSuffix));
    Frame(*flyer);
    EXPECT_NEAR(flyer->GetX(), 400.0f, 0.5f);
}

TEST_F(KnightPathFlyerTest, FlyerBSpraysAlongItsNoseWhileTheKnightLetsIt) {
    struct Case {
        std::int32_t difficulty;
        // In frames 1 to 60: bullets and sprite shots, and the spread of each.
        std::size_t bullets;
        std::size_t sprites;
        float spread;
        float spriteSpread;
    };
    // In 60 frames, 12 shots are one per five frames, 6 one per ten and 10 one per six. The
    // easiest difficulty uses sprite shots only, the two middle ones bullets only, and the hardest
    // both.
    const Case cases[] = {{0, 0, 12, 0.0f, 0.03f}, {1, 6, 0, 0.05f, 0.0f}, {2, 7, 0, 0.07f, 0.0f},
                          {3, 10, 10, 0.09f, 0.09f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        auto flyer = Make("flyerb", 1);
        for (int f = 0; f < 30; ++f)
            Frame(*flyer);
        EXPECT_EQ(Bullets().size(), 0u);
        EXPECT_TRUE(RecordedSpawns().empty());
        // The first 30 frames were quiet: start again from frame 0.
        flyer = Make("flyerb", 1);
        SetCounter(Txt(txt::KnightFlyerActive), 1);
        Step(*flyer);
        // The mount stands still, so the direction read after the first step serves for the whole
        // run. That step counts, which is why the loop starts at 1 and makes 60 in all.
        const float dir = flyer->DirectionBetweenParts(Txt(txt::KnightPodRear), Txt(txt::KnightPodNose));
        for (int f = 1; f < 60; ++f)
            Step(*flyer);
        EXPECT_EQ(BulletsOf(423), c.bullets);
        EXPECT_EQ(RecordedSpawns().size(), c.sprites);
        for (const EnemyBullet* bullet : Bullets()) {
            EXPECT_LE(std::fabs(bullet->GetHeading() - dir), c.spread + 1e-4f);
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), 4.5f);
        }
        for (const auto& spawn : RecordedSpawns()) {
            // The size is asserted before the direction is taken from index 5.
            ASSERT_EQ(spawn.size(), 9u);
            EXPECT_LE(std::fabs(std::stof(spawn[5]) - dir), c.spriteSpread + 1e-3f);
        }
        ClearFired();
        RecordedSpawns().clear();
        // Left at 1, the counter would let the next case fire during its 30 quiet frames.
        SetCounter(Txt(txt::KnightFlyerActive), 0);
    }
}

TEST_F(KnightPathFlyerTest, OnTheHardestFlyerBDrawsTheBulletsAndTheSpriteShotsSpreadApart) {
    SetGame(2, 3);
    SetCounter(Txt(txt::KnightFlyerActive), 1);
    auto flyer = Make("flyerb", 1);
    StepFor(*flyer, 6);
    ASSERT_EQ(BulletsOf(423), 1u);
    ASSERT_EQ(RecordedSpawns().size(), 1u);
    const float dir = flyer->DirectionBetweenParts(Txt(txt::KnightPodRear), Txt(txt::KnightPodNose));
    const float bullet = Bullets()[0]->GetHeading() - dir;
    const float sprite = std::stof(RecordedSpawns()[0][5]) - dir;
    EXPECT_LE(std::fabs(bullet), 0.09f);
    EXPECT_LE(std::fabs(sprite), 0.09f + 1e-3f);
    // A single draw used for both would put them at the same offset, apart from what is lost in
    // the text form.
    EXPECT_GT(std::fabs(bullet - sprite), 1e-3f);
}

TEST_F(KnightPathFlyerTest, FlyerALaunchesHomingShotsOnTheHarderDifficulties) {
    struct Case {
        std::int32_t difficulty;
        // The first frame with shots (0: none by frame 110) and how many it launches.
        std::int32_t first;
        std::size_t shots;
    };
    const Case cases[] = {{0, 0, 0}, {1, 110, 1}, {2, 90, 1}, {3, 75, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        SetCounter(Txt(txt::KnightFlyerActive), 1);
        auto flyer = Make("flyera", 0);
        std::int32_t first = 0;
        // The loop ends at the first launch, so the count below is that of one launch, not of
        // several.
        while (flyer->GetFrame() < 110 && first == 0) {
            Step(*flyer);
            if (!FiredOf<HomingTrailShot>().empty())
                first = flyer->GetFrame();
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(FiredOf<HomingTrailShot>().size(), c.shots);
        EXPECT_TRUE(Bullets().empty());
        ClearFired();
    }
}

TEST_F(KnightPathFlyerTest, ThreeHomingShotsFanOutAroundTheNoseOnTheHardest) {
    SetGame(2, 3);
    SetCounter(Txt(txt::KnightFlyerActive), 1);
    auto flyer = Make("flyera", 0);
    while (FiredOf<HomingTrailShot>().empty())
        Step(*flyer);
    EXPECT_EQ(flyer->GetFrame(), 75);
    const float dir = flyer->DirectionBetweenParts(Txt(txt::KnightPodRear), Txt(txt::KnightPodNose));
    const auto shots = FiredOf<HomingTrailShot>();
    ASSERT_EQ(shots.size(), 3u);
    // The fan starts on the plus side and steps down by 0.05, with the middle shot exactly along
    // the nose.
    EXPECT_NEAR(shots[0]->GetHeading(), dir + 0.05f, 1e-5f);
    EXPECT_NEAR(shots[1]->GetHeading(), dir, 1e-5f);
    EXPECT_NEAR(shots[2]->GetHeading(), dir - 0.05f, 1e-5f);
}

TEST_F(KnightPathFlyerTest, ARecalledFlyerKeepsItsDamageForTheNextOfItsNameWithoutAKill) {
    auto flyer = Make("flyerb", 1);
    flyer->Damage(700);
    Frame(*flyer);
    SetCounter(Txt(txt::KnightFlyerRecall), 1);
    Frame(*flyer);
    EXPECT_TRUE(flyer->IsDead());
    EXPECT_FALSE(flyer->IsKilled());
    EXPECT_EQ(Counter("flyerb"), 0);
    EXPECT_EQ(Counter(flyer->CounterName(txt::FlyerDamageSuffix)), 700);
    // The recall is cleared before the next flyers are made, so that it does not stand against
    // them.
    SetCounter(Txt(txt::KnightFlyerRecall), 0);
    // Flyer B comes back with 2500 - 700 = 1800, while flyer A has a damage counter of its own and
    // starts at full strength.
    EXPECT_EQ(Make("flyerb", 1)->GetHitPoints(), 1800);
    EXPECT_EQ(Make("flyera", 0)->GetHitPoints(), 2500);
}

TEST_F(KnightPathFlyerTest, ADestroyedFlyerTumblesAwayFromTheChestAndItsNodeIdsAreTakenBack) {
    auto flyer = Make("flyerb", 1);
    Frame(*flyer);
    const std::string rear = flyer->CounterName(txt::FlyerRearSuffix);
    flyer->Die();
    EXPECT_EQ(Counter("flyerb"), 1);
    const plat::Vec3 v = flyer->GetWreckVelocity();
    // The chest is to the upper right: away from it is down and to the left.
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.5f, 1e-3f);
    // Away from the chest is (-80, 60), so the ratio is -80 / 60, about -1.33. The opposite
    // direction has the same ratio, and only the sign check on v.x below tells them apart.
    EXPECT_NEAR(v.x / v.y, (400.0f - 480.0f) / (300.0f - 240.0f), 1e-2f);
    EXPECT_LT(v.x, 0.0f);
    // Recalls and fire orders do not reach the wreck.
    SetCounter(Txt(txt::KnightFlyerRecall), 1);
    SetCounter(Txt(txt::KnightFlyerActive), 1);
    const float x0 = flyer->GetX();
    EXPECT_EQ(StepFor(*flyer, 100), EnemyKnightPathFlyer::kWreckFrames);
    EXPECT_LT(flyer->GetX(), x0 - 100.0f);
    EXPECT_TRUE(Bullets().empty());
    // The recall stored nothing, so the next flyer of this name does not inherit damage from a
    // destroyed one.
    EXPECT_EQ(Counter(flyer->CounterName(txt::FlyerDamageSuffix)), 0);
    flyer.reset();
    // The name was saved before the flyer went, because its destruction is what sets the id to -1.
    EXPECT_EQ(Counter(rear), -1);

    // Ids a newer flyer of the name published stay.
    auto first = Make("flyerb", 1);
    auto second = Make("flyerb", 1);
    // The second flyer was made last, so the counter holds its id. Destroying the first must not
    // overwrite that with -1.
    const std::int32_t published = Counter(rear);
    first.reset();
    EXPECT_EQ(Counter(rear), published);
}

TEST_F(KnightPathFlyerTest, AWreckWithNoWayAwayFromTheChestStaysWhereItIs) {
    auto flyer = Make("flyera", 0);
    Frame(*flyer);
    // The chest's node is the wreck's own node, or gone.
    for (const std::int32_t core : {flyer->GetNodeId(), -1}) {
        knight::Wreck wreck;
        wreck.Start(*flyer, core, 5.5f, 0.0f, 0.0f, 0.0f);
        const plat::Vec3 v = wreck.Velocity();
        // Scaling a zero-length direction to speed 5.5 would divide by zero and yield NaN, which
        // fails an equality check, so these lines demand a true zero.
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
}

} // namespace
