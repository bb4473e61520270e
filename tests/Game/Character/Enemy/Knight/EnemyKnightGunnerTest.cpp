// The Knight's gunner: its command, the orders it takes (fans, rings) per difficulty, its
// dismissal and its destruction (the signal back to the Knight, the wreck's drift and end).
#include "Game/Character/Enemy/Knight/EnemyKnightGunner.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Data/RandomGenerator.h"

#include <string>
#include <vector>

namespace {

// Checks a mounted gun that is steered through shared counters: one carries its orders, another
// the dismissal and later the gun's own report of its end. The fixture gives it a mount to ride.
// The tests write a counter, step one frame so that the gun reads it, and then count bullets by
// type against the state's frame counter. State -1 is the wreck, and neither a new order nor a
// repeated signal leads out of it.
class KnightGunnerTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightGunner);
        mount = Mount(400.0f, 200.0f);
    }
    std::unique_ptr<EnemyKnightGunner> Make() {
        return Send<EnemyKnightGunner>(txt::KindKnightGunner, {"gunner", std::to_string(mount)});
    }
    void Order(std::int32_t value) { SetCounter(Txt(txt::KnightGunnerOrder), value); }
    // Steps until the state frame counter reads `f`.
    void StepTo(EnemyKnightGunner& gunner, std::int32_t f) {
        // The check comes before the step, so a counter already at f costs no frame. The death
        // test keeps the loop from running on with a dead gunner.
        while (gunner.GetStateFrames() < f && !gunner.IsDead())
            Frame(gunner);
    }
    std::int32_t mount = -1;
};

TEST_F(KnightGunnerTest, TheCommandNeedsTheMountAndTheGunnerRidesIt) {
    EXPECT_EQ(Send<EnemyKnightGunner>(txt::KindKnightGunner, {"gunner"}), nullptr);
    auto gunner = Make();
    ASSERT_NE(gunner, nullptr);
    EXPECT_EQ(gunner->GetMount(), mount);
    EXPECT_EQ(gunner->GetHitPoints(), 7500);
    EXPECT_TRUE(gunner->ShowsHitGauge());
    // Both of its shapes carry the harmless id, so none is left that hurts on contact.
    EXPECT_EQ(ShapesWithId(*gunner, kShapeHarmless), 2u);
    EXPECT_EQ(gunner->GetHitArea().Shapes().size(), 2u);
    Frame(*gunner);
    EXPECT_NEAR(gunner->GetX(), 400.0f, 0.5f);
    EXPECT_NEAR(gunner->GetY(), 200.0f, 0.5f);
    MoveMount(mount, 300.0f, 260.0f);
    Frame(*gunner);
    EXPECT_NEAR(gunner->GetX(), 300.0f, 0.5f);
    EXPECT_NEAR(gunner->GetY(), 260.0f, 0.5f);
    // A mount that is gone leaves it where it was: the Knight's dismissal must still reach it.
    auto lost = Send<EnemyKnightGunner>(txt::KindKnightGunner, {"gunner", "9999"});
    ASSERT_NE(lost, nullptr);
    Frame(*lost);
    SetCounter(Txt(txt::KnightGunnerSignal), 1);
    Frame(*lost);
    EXPECT_TRUE(lost->IsKilled());
}

TEST_F(KnightGunnerTest, TheFirstOrderFiresFansFromFrameEightyOnTheHarderDifficulties) {
    struct Case {
        std::int32_t difficulty;
        // Fans in 80 <= f < 200, fans in 200 <= f < 212, bullets per fan, speed.
        std::size_t early;
        std::size_t late;
        std::size_t perFan;
        float speed;
    };
    // In 120 frames, 24 fans are one per five frames and 30 are one per four. On difficulty 3 that
    // makes 30 x 7 = 210 bullets early and 6 x 7 = 42 late.
    const Case cases[] = {{0, 0, 0, 0, 0.0f}, {1, 24, 3, 1, 2.2f}, {2, 24, 4, 5, 2.5f}, {3, 30, 6, 7, 2.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        auto gunner = Make();
        Order(1);
        Frame(*gunner);
        EXPECT_EQ(gunner->GetState(), 1);
        EXPECT_EQ(Counter(txt::KnightGunnerOrder), 0);
        // The order is removed, not just set to 0; a missing counter reads 0 as well, so both
        // checks are needed to tell.
        EXPECT_FALSE(HasCounter(txt::KnightGunnerOrder));
        StepTo(*gunner, 79);
        EXPECT_EQ(Bullets().size(), 0u);
        StepTo(*gunner, 199);
        EXPECT_EQ(BulletsOf(223), c.early * c.perFan);
        // The early bullets are dropped so that the count at frame 211 covers only the last twelve
        // frames.
        ClearFired();
        StepTo(*gunner, 211);
        EXPECT_EQ(BulletsOf(223), c.late * c.perFan);
        for (const EnemyBullet* bullet : Bullets())
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
        ClearFired();
    }
}

TEST_F(KnightGunnerTest, TheSecondOrderFiresRingsAndAimedShotsBetweenFrameTwoHundredAndEightHundred) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t firstRing;
        std::size_t rings;
        std::size_t perRing;
        std::size_t aimed;
    };
    // First rings and counts fit multiples of 50, 35, 25 and 20 strictly between 200 and 800. On
    // difficulty 0 that is 250 to 750, so 11 rings of 16, or 176 bullets.
    const Case cases[] = {{0, 250, 11, 16, 0}, {1, 210, 17, 24, 0}, {2, 225, 23, 40, 30}, {3, 220, 29, 60, 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        auto gunner = Make();
        Order(2);
        Frame(*gunner);
        std::int32_t first = -1;
        // Running on to 820 would catch a ring fired at 800 or shortly after.
        while (gunner->GetStateFrames() < 820) {
            Frame(*gunner);
            if (first == -1 && BulletsOf(216) > 0)
                first = gunner->GetStateFrames();
        }
        EXPECT_EQ(first, c.firstRing);
        EXPECT_EQ(BulletsOf(216), c.rings * c.perRing);
        EXPECT_EQ(BulletsOf(315), c.aimed);
        ClearFired();
    }
}

TEST_F(KnightGunnerTest, OnlyTheDismissalSignalKillsItAndTheKnightHearsOfItsEnd) {
    SetGame(2, 1);
    auto gunner = Make();
    // 2 is the value the gunner itself writes when it ends, so it must not work as a dismissal.
    for (const std::int32_t ignored : {0, 2, 3, -1}) {
        SetCounter(Txt(txt::KnightGunnerSignal), ignored);
        Frame(*gunner);
        EXPECT_FALSE(gunner->IsKilled()) << ignored;
    }
    SetCounter(Txt(txt::KnightGunnerSignal), 1);
    Frame(*gunner);
    EXPECT_TRUE(gunner->IsKilled());
    EXPECT_EQ(gunner->GetState(), -1);
    EXPECT_EQ(Counter(txt::KnightGunnerSignal), 2);
    EXPECT_EQ(Counter("gunner"), 1);
    EXPECT_TRUE(gunner->GetHitArea().Shapes().empty());
    // A wreck is not killed again, even while the signal reads 1 once more.
    SetCounter(Txt(txt::KnightGunnerSignal), 1);
    const int lived = StepFor(*gunner, 200);
    EXPECT_EQ(lived, EnemyKnightGunner::kWreckFrames);
    EXPECT_EQ(Counter("gunner"), 1);
}

TEST_F(KnightGunnerTest, AnOrderThatReachesTheWreckDoesNotBringItBack) {
    SetGame(2, 3);
    auto gunner = Make();
    Order(1);
    Frame(*gunner);
    gunner->Die();
    Order(2);
    Frame(*gunner);
    EXPECT_EQ(gunner->GetState(), -1);
    EXPECT_EQ(Counter(txt::KnightGunnerOrder), 0);
    // One frame of the wreck's life already passed in the Frame call above, hence one less than
    // the full count.
    EXPECT_EQ(StepFor(*gunner, 200), EnemyKnightGunner::kWreckFrames - 1);
    EXPECT_EQ(BulletsOf(216), 0u);
}

TEST_F(KnightGunnerTest, TheWreckDriftsLeftTowardTheMiddleAndAwayFromTheViewerByTheGameGenerator) {
    struct Case {
        float y;
        float side;
    };
    // The wreck heads for the middle height: from 120 it sinks, from 360 it rises.
    for (const Case& c : {Case{120.0f, 1.0f}, Case{360.0f, -1.0f}}) {
        SCOPED_TRACE(c.y);
        SetGame(2, 2);
        MoveMount(mount, 400.0f, c.y);
        auto gunner = Make();
        Frame(*gunner);
        gGameRandom.Seed(33);
        RandomGenerator expected = gGameRandom;
        // Die draws three other values before the two distances, so the copy skips them to stay in
        // step. A next draw of 30 then means dx = 130. The equal draw counts below show that Die
        // makes five draws in all.
        for (int i = 0; i < 3; ++i)
            expected.NextUpTo(100);
        const float dx = 100.0f + static_cast<float>(expected.NextUpTo(50));
        const float dy = 100.0f + static_cast<float>(expected.NextUpTo(50));
        const plat::Vec3 from = gunner->GetPosition();
        gunner->Die();
        EXPECT_EQ(gGameRandom.GetDrawCount(), expected.GetDrawCount());
        const plat::Vec3 end = gunner->Track().GetPositionAt(120.0f);
        EXPECT_NEAR(end.x, from.x - dx, 1e-3f);
        EXPECT_NEAR(end.y, from.y + c.side * dy, 1e-3f);
        EXPECT_GT(end.z, from.z);
        Frame(*gunner);
        EXPECT_LT(gunner->GetX(), from.x);
        // The wreck no longer follows the arm.
        MoveMount(mount, 100.0f, 100.0f);
        Frame(*gunner);
        // Two frames into a drift that takes 120 frames to cover dx, the wreck is still far right
        // of 300, while a gunner riding the mount would be near 100.
        EXPECT_GT(gunner->GetX(), 300.0f);
    }
}

} // namespace
