// The Knight's launcher: the command, the damage it brings back, the start order, the shockwave
// schedule by difficulty and cycle (with the alternating speeds), the recall, and the wreck.
#include "Game/Character/Enemy/Knight/EnemyKnightLauncher.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Game/Character/Shockwave.h"

#include <cmath>
#include <string>

namespace {

// Checks a mounted launcher that waits for a start order, sends out shockwaves on a schedule and
// leaves either by recall or as a wreck. The fixture supplies two nodes, the mount it rides and
// the chest its wreck flies away from. Orders and the damage carried from one launcher to the next
// travel through shared counters, which the launcher reads when it is made or stepped. The tests
// compare the shockwaves gathered so far before and after a frame to learn when one was launched.
class KnightLauncherTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightLauncher);
        mount = Mount(400.0f, 240.0f);
        chest = Mount(460.0f, 240.0f);
    }
    std::unique_ptr<EnemyKnightLauncher> Make(std::int32_t cycle) {
        return Send<EnemyKnightLauncher>(txt::KindKnightLauncher, {"launcher", std::to_string(mount),
                                                                   std::to_string(cycle), std::to_string(chest)});
    }
    void Start() { SetCounter(Txt(txt::KnightLauncherStart), 1); }
    std::int32_t mount = -1;
    std::int32_t chest = -1;
};

TEST_F(KnightLauncherTest, TheCommandNeedsMountCycleAndChestAndTheLauncherBringsBackItsDamage) {
    EXPECT_EQ(Send<EnemyKnightLauncher>(txt::KindKnightLauncher, {"launcher", std::to_string(mount), "0"}), nullptr);
    auto launcher = Make(1);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetCycle(), 1);
    EXPECT_EQ(launcher->GetCore(), chest);
    EXPECT_EQ(launcher->GetHitPoints(), 5000);
    EXPECT_EQ(ShapesWithId(*launcher, 0), 2u);
    // The stored damage is taken off when a launcher is made: 5000 - 1234 = 3766.
    SetCounter(Txt(txt::KnightLauncherDamage), 1234);
    EXPECT_EQ(Make(0)->GetHitPoints(), 3766);
}

TEST_F(KnightLauncherTest, ItWaitsOnTheArmUntilTheStartOrderAndTakesTheOrderOnce) {
    SetGame(2, 3);
    auto launcher = Make(0);
    for (int f = 0; f < 100; ++f)
        Frame(*launcher);
    EXPECT_EQ(launcher->GetState(), 0);
    EXPECT_TRUE(FiredOf<Shockwave>().empty());
    EXPECT_NEAR(launcher->GetX(), 400.0f, 0.5f);
    Start();
    Frame(*launcher);
    EXPECT_EQ(launcher->GetState(), 1);
    // The order is used up on being taken, so it cannot start the next launcher as well.
    EXPECT_EQ(Counter(txt::KnightLauncherStart), 0);
}

TEST_F(KnightLauncherTest, ShockwavesComeFromFrameTwentyFiveToOneHundredSixtyHalfAPeriodApartByCycle) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t cycle;
        std::vector<std::int32_t> frames;
    };
    // The periods are 80, 60, 40 and 30 frames. Cycle 1 fires on whole multiples, cycle 0 half a
    // period off them. On difficulty 2, cycle 0 would begin at 20, but that is before frame 25, so
    // 60 is the first; cycle 1 still fires at 160, the last frame allowed.
    const Case cases[] = {
        {0, 0, {40, 120}},
        {0, 1, {80, 160}},
        {1, 0, {30, 90, 150}},
        {1, 1, {60, 120}},
        {2, 0, {60, 100, 140}},
        {2, 1, {40, 80, 120, 160}},
        {3, 0, {45, 75, 105, 135}},
        {3, 1, {30, 60, 90, 120, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.cycle);
        SetGame(2, c.difficulty);
        auto launcher = Make(c.cycle);
        Start();
        Frame(*launcher);
        std::vector<std::int32_t> frames;
        std::size_t seen = 0;
        while (launcher->GetStateFrames() < 250) {
            Frame(*launcher);
            if (FiredOf<Shockwave>().size() > seen) {
                seen = FiredOf<Shockwave>().size();
                frames.push_back(launcher->GetStateFrames());
            }
        }
        EXPECT_EQ(frames, c.frames);
        // Two shockwaves in one frame would add only one entry to the list, so the launcher's own
        // count is compared too.
        EXPECT_EQ(launcher->GetShots(), static_cast<std::int32_t>(c.frames.size()));
        ClearFired();
    }
}

TEST_F(KnightLauncherTest, OnTheHarderDifficultiesFastAndSlowShockwavesAlternate) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t cycle;
        std::vector<float> speeds;
    };
    // The slow speed is half the fast one. On difficulty 2 the cycle decides which comes first:
    // cycle 0 opens with 7, cycle 1 with 3.5.
    const Case cases[] = {{1, 0, {4.5f, 4.5f, 4.5f}},
                          {2, 0, {7.0f, 3.5f, 7.0f}},
                          {2, 1, {3.5f, 7.0f, 3.5f, 7.0f}},
                          {3, 0, {9.0f, 4.5f, 9.0f, 4.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.cycle);
        SetGame(2, c.difficulty);
        auto launcher = Make(c.cycle);
        Start();
        std::vector<float> speeds;
        std::size_t seen = 0;
        float x = 0.0f, y = 0.0f;
        // State 0 is included so that the loop cannot end before the start order has been taken.
        while (launcher->GetStateFrames() < 170 || launcher->GetState() == 0) {
            // The muzzle is read before the step, so x and y are where it stood when the step
            // launched a shockwave.
            launcher->GetPartXY(Txt(txt::LauncherMuzzle), &x, &y);
            Frame(*launcher);
            const auto waves = FiredOf<Shockwave>();
            if (waves.size() > seen) {
                seen = waves.size();
                // It swells 30 frames' glide away from the muzzle, where it arrives.
                const float arrive = static_cast<float>(60 - 10 * c.difficulty);
                const plat::Vec3 at = waves.back()->TrackAt(arrive);
                speeds.push_back(std::hypot(at.x - x, at.y - y) / 30.0f);
            }
        }
        // This stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(speeds.size(), c.speeds.size());
        for (std::size_t i = 0; i < speeds.size(); ++i)
            EXPECT_NEAR(speeds[i], c.speeds[i], 1e-2f) << i;
        ClearFired();
    }
}

TEST_F(KnightLauncherTest, ARecallKeepsTheDamageAndWithdrawsWithoutAKill) {
    auto launcher = Make(0);
    launcher->Damage(900);
    SetCounter(Txt(txt::KnightLauncherRecall), 1);
    Frame(*launcher);
    EXPECT_TRUE(launcher->IsDead());
    EXPECT_FALSE(launcher->IsKilled());
    EXPECT_EQ(Counter(txt::KnightLauncherDamage), 900);
    EXPECT_EQ(Counter(txt::KnightLauncherRecall), 0);
    EXPECT_EQ(Counter("launcher"), 0);
    // The next launcher starts with 5000 - 900 = 4100, even though its cycle differs.
    EXPECT_EQ(Make(1)->GetHitPoints(), 4100);
}

TEST_F(KnightLauncherTest, ADestroyedLauncherTumblesAwayAndAStartOrderDoesNotBringItBack) {
    SetGame(2, 2);
    auto launcher = Make(0);
    Frame(*launcher);
    launcher->Die();
    EXPECT_EQ(Counter("launcher"), 1);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    const plat::Vec3 v = launcher->GetWreckVelocity();
    // The chest is level with the launcher and to its right, so the whole speed of 5.5 points
    // left.
    EXPECT_NEAR(v.x, -5.5f, 1e-2f);
    Start();
    const float x0 = launcher->GetX();
    // No frame was stepped since Die, so the wreck's full life is counted, and the start order
    // given meanwhile neither shortens nor extends it.
    EXPECT_EQ(StepFor(*launcher, 200), EnemyKnightLauncher::kWreckFrames);
    EXPECT_EQ(launcher->GetState(), -1);
    EXPECT_TRUE(FiredOf<Shockwave>().empty());
    EXPECT_LT(launcher->GetX(), x0 - 100.0f);
}

} // namespace
