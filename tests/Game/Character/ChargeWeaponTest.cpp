/*
 * Drives the charge weapon and its ball through idle, charge, release or cancel, and rest,
 * comparing levels, cues, counters and hit shapes at exact frames. SetChargeState makes a request
 * and Step advances one frame; a release is carried out by the next Step, while a cancel takes
 * effect at once. A launched ball passes from the weapon to the session, from which the tests
 * reclaim it while the weapon goes on with a new one. Session counters and the cue log last for a
 * whole test, so leftovers must be removed before a comparison. Snapshots save and restore the
 * cycle.
 */
#include "Game/Character/ChargeWeapon.h"

#include "Game/Character/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Cues = std::vector<std::string>;

// Starts with an idle weapon and the ship at (100, 200). SetChargeState takes 1 to start, 2 to
// release and 0 to cancel, whereas IsChargeState(1) means idle and IsChargeState(2) means
// charging; the two numberings must not be mixed up.
class ChargeWeaponTest : public ::testing::Test {
protected:
    void SetUp() override {
        weapon_.ResetShot();
        owner_.SetXY(100.0f, 200.0f);
        cues_.Take();
    }
    std::int32_t Counter(TextId name) const { return state_.session.counters.Get(Txt(name)); }
    void SetCounter(TextId name, std::int32_t value) { state_.session.counters.Set(Txt(name), value); }
    // Looks the ball up on each call, because a launch or a cancel gives the weapon another one.
    ChargeShot& Shot() { return *weapon_.GetShot(); }
    // Starts a charge and runs `frames` charging steps (the start step included).
    void Charge(int frames) {
        weapon_.SetChargeState(1);
        for (int i = 0; i < frames; ++i)
            weapon_.Step(&owner_);
    }
    // Steps the weapon once; a ball that this step launches is handed back to the caller.
    std::unique_ptr<AttackObject> StepAndTake() {
        // The pointer and the launch condition are both read before the step, since afterwards
        // GetShot returns the next ball. Below the launch level a release launches nothing, so
        // there is nothing to reclaim.
        ChargeShot* ball = weapon_.GetShot();
        const bool launching = ball->state == ChargeShot::kRelease && ball->level >= ChargeWeapon::kLaunchLevel;
        weapon_.Step(&owner_);
        return launching ? state_.Reclaim(ball) : nullptr;
    }
    // Asks for the release and runs its step; returns the ball when it was launched.
    std::unique_ptr<AttackObject> Release() {
        weapon_.SetChargeState(2);
        return StepAndTake();
    }
    // Steps until the weapon is idle again; the number of steps taken.
    int StepsToIdle() {
        int steps = 0;
        // The bound of 100 ends the loop for a weapon that never becomes idle; the longest rest
        // expected here is 31 steps.
        while (!weapon_.IsChargeState(1) && steps < 100) {
            weapon_.Step(&owner_);
            ++steps;
        }
        return steps;
    }

    SessionState state_;
    CueLog cues_;
    Character owner_;
    ChargeWeapon weapon_;
};

TEST_F(ChargeWeaponTest, AChargeTakesNinetyFramesWithItsCuesAtTheirAges) {
    ASSERT_TRUE(weapon_.IsChargeState(1));
    // A step without an owner reports false and must leave the weapon able to charge.
    EXPECT_FALSE(weapon_.Step(nullptr));
    weapon_.SetChargeState(1);
    EXPECT_EQ(Shot().state, ChargeShot::kStart);
    std::int32_t previousLoop = -1;
    for (int step = 1; step <= 160; ++step) {
        weapon_.Step(&owner_);
        ASSERT_TRUE(weapon_.IsChargeState(2)) << step;
        // Step 45 gives 45 / 90 = 0.5, and from step 90 on the level stays at 1.
        EXPECT_FLOAT_EQ(Shot().level, static_cast<float>(std::min(step, 90)) / 90.0f) << step;
        const Cues cues = cues_.Take();
        if (step == 1) {
            EXPECT_EQ(cues, Cues{Txt(txt::ChargeCueStart)});
        } else if (step == 31) {
            // Charging age 30.
            EXPECT_EQ(cues, Cues{Txt(txt::ChargeCueLoop)});
        } else if (step == 91) {
            // Level 1 is reached at step 90; the cue follows on the next step, the first that
            // begins with a full ball.
            EXPECT_EQ(cues, Cues{Txt(txt::ChargeCueFull)});
        } else if (step == 92 || step == 153) {
            // The full loop starts again after 61 steps: 92 + 61 = 153.
            EXPECT_EQ(cues, Cues{Txt(txt::ChargeCueFullLoop)}) << step;
        } else {
            EXPECT_TRUE(cues.empty()) << step;
        }
        // A loop that restarts stops the one before.
        if (weapon_.loopSound != previousLoop) {
            // For the first loop previousLoop is still -1, the value for no sound, which must not
            // count as playing either.
            EXPECT_FALSE(CueLog::IsPlaying(previousLoop)) << step;
            EXPECT_TRUE(CueLog::IsPlaying(weapon_.loopSound)) << step;
            previousLoop = weapon_.loopSound;
        }
    }
    // The ball stays where the charge began while the ship flies on.
    owner_.SetXY(300.0f, 50.0f);
    weapon_.Step(&owner_);
    EXPECT_EQ(Shot().originX, 100.0f);
    EXPECT_EQ(Shot().GetX(), 100.0f);
    EXPECT_EQ(weapon_.GetX(), 300.0f);
    EXPECT_EQ(weapon_.GetChargeLevel(), 1.0f);
}

// The faster spin begins one step after level 1 is reached: ninety steps add 0.4 each, 36 in all,
// and the 91st adds 0.7 for 36.7.
TEST_F(ChargeWeaponTest, TheBallSpinsFasterOnceFull) {
    Charge(90);
    EXPECT_NEAR(Shot().spin, 90 * 0.4f, 1e-3f);
    weapon_.Step(&owner_);
    EXPECT_NEAR(Shot().spin, 90 * 0.4f + 0.7f, 1e-3f);
    EXPECT_EQ(weapon_.full, 1);
}

// 17 / 90 is about 0.189, just below the threshold, and 18 / 90 is 0.2, which reaches it. The
// guide's frame count begins on that same step.
TEST_F(ChargeWeaponTest, LevelAtTheLaunchThreshold) {
    Charge(17);
    EXPECT_LT(Shot().level, 0.2f);
    weapon_.Step(&owner_);
    EXPECT_GE(Shot().level, 0.2f);
    EXPECT_EQ(weapon_.guideFrames, 1);
}

// Cooldown and power are the level times 30 and times 1000. For 17 frames, 30 * 17 / 90 = 5.67 is
// cut to 5; for 27 frames, level 0.3 gives 9 and 300. Charging past ninety frames adds nothing.
// The power in the first row is not compared, as no ball leaves.
TEST_F(ChargeWeaponTest, ReleaseByLevelLaunchesRestsAndCues) {
    const struct {
        int frames;
        bool launched;
        std::int32_t cooldown;
        std::int32_t power;
        TextId cue;
    } cases[] = {
        {17, false, 5, 0, 0},
        {18, true, 6, 200, txt::ChargeCueLaunchSmall},
        {27, true, 9, 300, txt::ChargeCueLaunchMedium},
        {45, true, 15, 500, txt::ChargeCueLaunchMedium},
        {72, true, 24, 800, txt::ChargeCueLaunchLarge},
        {90, true, 30, 1000, txt::ChargeCueLaunchLarge},
        {200, true, 30, 1000, txt::ChargeCueLaunchLarge},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(weapon_.IsChargeState(1)) << c.frames;
        SetCounter(txt::CounterHeldBonus, 500);
        SetCounter(txt::CounterHeldItems, 3);
        Charge(c.frames);
        // Read before the release, since the weapon's next ball starts at level 0.
        const float level = Shot().level;
        cues_.Take();
        // Erased so that a release without a launch reads as 0 and not as a size left from before.
        state_.session.counters.Erase(Txt(txt::CounterChargeShotSize));
        const std::unique_ptr<AttackObject> ball = Release();
        auto* shot = static_cast<ChargeShot*>(ball.get());
        ASSERT_EQ(shot != nullptr, c.launched) << c.frames;
        // The counter holds the radius cut to a whole number: level 0.3 gives 13.5, stored as 13,
        // while the hit circle checked below keeps 13.5.
        EXPECT_EQ(Counter(txt::CounterChargeShotSize), c.launched ? static_cast<std::int32_t>(level * 45.0f) : 0);
        EXPECT_EQ(weapon_.cooldown, c.cooldown) << c.frames;
        // The held bonus leaves at every release.
        EXPECT_EQ(Counter(txt::CounterHeldBonus), 0) << c.frames;
        EXPECT_EQ(Counter(txt::CounterHeldItems), 0) << c.frames;
        EXPECT_EQ(Shot().state, ChargeShot::kCooldown) << c.frames;
        EXPECT_EQ(Shot().level, 0.0f);
        if (c.launched) {
            EXPECT_EQ(shot->launched, 1);
            EXPECT_EQ(shot->GetPower(), c.power) << c.frames;
            EXPECT_EQ(shot->GetShotKind(), 1);
            EXPECT_EQ(shot->GetCharge(), level);
            ASSERT_EQ(shot->GetHitArea().Shapes().size(), 1u);
            EXPECT_EQ(shot->GetHitArea().Shapes()[0].type, kHitCircle);
            EXPECT_FLOAT_EQ(shot->GetHitArea().Shapes()[0].localPoints[1].x, level * 45.0f);
            EXPECT_EQ(cues_.Take(), Cues{Txt(c.cue)}) << c.frames;
        } else {
            EXPECT_TRUE(cues_.Take().empty()) << c.frames;
        }
        // The release frame counts as the first frame of the rest.
        EXPECT_EQ(StepsToIdle(), c.cooldown) << c.frames;
    }
}

// The direction is the ship's offset from the charge point brought to length 1: (30, 40) has
// length 50 and gives (0.6, 0.8). Option 1 turns it around. The order of the rows matters, because
// the second has no movement and reuses the direction the first one left behind.
TEST_F(ChargeWeaponTest, LaunchDirectionFollowsTheShipsMovementSinceTheChargeBegan) {
    const struct {
        float moveX, moveY;
        std::uint8_t option;
        float ux, uy;
    } cases[] = {
        {30.0f, 40.0f, 0, 0.6f, 0.8f},
        // Without movement the last launch's direction is used again.
        {0.0f, 0.0f, 0, 0.6f, 0.8f},
        {30.0f, 40.0f, 1, -0.6f, -0.8f},
        {-5.0f, 0.0f, 0, -1.0f, 0.0f},
    };
    // A weapon that never launched goes right.
    {
        Charge(30);
        const std::unique_ptr<AttackObject> ball = Release();
        auto* shot = static_cast<ChargeShot*>(ball.get());
        ASSERT_NE(shot, nullptr);
        // Thirty-one updates run the ages 0 to 30, so the ball has flown for half a second: 60 +
        // 540 - 135 = 465 pixels.
        for (int i = 0; i <= 30; ++i)
            shot->Update();
        EXPECT_NEAR(shot->GetX(), 100.0f + 465.0f, 1e-2f);
        EXPECT_NEAR(shot->GetY(), 200.0f, 1e-2f);
        EXPECT_EQ(weapon_.lastLaunchX, 15.0f);
        StepsToIdle();
    }
    for (const auto& c : cases) {
        state_.session.weaponOption = c.option;
        owner_.SetXY(100.0f, 200.0f);
        Charge(30);
        // Moved without a step in between: the release step itself passes the new position to the
        // weapon.
        owner_.SetXY(100.0f + c.moveX, 200.0f + c.moveY);
        const std::unique_ptr<AttackObject> ball = Release();
        auto* shot = static_cast<ChargeShot*>(ball.get());
        ASSERT_NE(shot, nullptr);
        // The launch line: start, ten pixels ahead, radius.
        EXPECT_EQ(Counter(txt::CounterChargeShotStartX), 1000000);
        EXPECT_EQ(Counter(txt::CounterChargeShotStartY), 2000000);
        // Positions are stored in ten-thousandths of a pixel: 100 + 10 * 0.6 = 106 becomes
        // 1060000. The tolerance of 2 absorbs float rounding.
        EXPECT_NEAR(Counter(txt::CounterChargeShotAheadX), (100.0f + 10.0f * c.ux) * 10000.0f, 2.0f) << c.moveX;
        EXPECT_NEAR(Counter(txt::CounterChargeShotAheadY), (200.0f + 10.0f * c.uy) * 10000.0f, 2.0f) << c.moveX;
        EXPECT_EQ(Counter(txt::CounterChargeShotSize), 15);
        for (int i = 0; i <= 30; ++i)
            shot->Update();
        EXPECT_NEAR(shot->GetX(), 100.0f + 465.0f * c.ux, 1e-2f) << c.moveX << " " << int(c.option);
        EXPECT_NEAR(shot->GetY(), 200.0f + 465.0f * c.uy, 1e-2f) << c.moveX << " " << int(c.option);
        StepsToIdle();
    }
}

TEST_F(ChargeWeaponTest, CancelReturnsTheHeldBonusAndRests) {
    // Fifty steps are well past step 31, where the loop starts, so there is a sound for the cancel
    // to stop.
    Charge(50);
    ASSERT_GT(Shot().level, 0.0f);
    // The handle is kept because the cancel sets loopSound back to -1.
    const std::int32_t loop = weapon_.loopSound;
    ASSERT_TRUE(CueLog::IsPlaying(loop));
    SetCounter(txt::CounterHeldBonus, 700);
    SetCounter(txt::CounterHeldItems, 2);
    weapon_.SetChargeState(0);
    // A fresh ball (its address may be the old one's): the charge is gone.
    EXPECT_EQ(Shot().level, 0.0f);
    EXPECT_EQ(Shot().state, ChargeShot::kCooldown);
    EXPECT_EQ(Counter(txt::CounterHeldBonus), 0);
    EXPECT_EQ(Counter(txt::CounterHeldItems), 0);
    EXPECT_FALSE(CueLog::IsPlaying(loop));
    EXPECT_EQ(weapon_.loopSound, -1);
    EXPECT_EQ(weapon_.guideFrames, 0);
    // The rest is the cooldown of the last launch (30 at first).
    EXPECT_EQ(StepsToIdle(), 31);

    // A release that is not charging, or a start without a charge, changes nothing but the start.
    weapon_.SetChargeState(2);
    EXPECT_TRUE(weapon_.IsChargeState(1));
    weapon_.SetChargeState(1);
    EXPECT_EQ(Shot().state, ChargeShot::kStart);
}

// The shot is used without a weapon here, so the test fills in the charge point and level that
// Launch works from.
TEST_F(ChargeWeaponTest, TheLaunchedShotFollowsItsPathSweepsAndLivesSixtyOneSteps) {
    ChargeShot shot;
    shot.originX = 10.0f;
    shot.originY = 240.0f;
    shot.level = 1.0f;
    shot.Launch(1.0f, 0.0f);
    EXPECT_EQ(shot.GetPower(), 1000);
    for (int age = 0; age <= 60; ++age) {
        const float before = shot.GetX();
        shot.Step();
        // 120 t + 2160 t^2 - 1080 t^3 with t in seconds: 465 at half a second, 1200 at one.
        const float t = static_cast<float>(age) / 60.0f;
        EXPECT_NEAR(shot.GetX(), 10.0f + 120.0f * t + 2160.0f * t * t - 1080.0f * t * t * t, 2e-2f) << age;
        EXPECT_EQ(shot.GetY(), 240.0f);
        const HitArea& area = shot.GetHitArea();
        if (age == 0) {
            // At age 0 the path formula gives 0: the ball has not moved yet and has neither circle
            // nor sweep.
            EXPECT_TRUE(area.Shapes().empty());
            continue;
        }
        ASSERT_EQ(area.Shapes().size(), 2u) << age;
        EXPECT_EQ(area.Shapes()[0].type, kHitCircle);
        EXPECT_EQ(area.Shapes()[0].localPoints[1].x, 45.0f);
        EXPECT_EQ(area.Shapes()[1].type, kHitSegment);
        // The sweep covers the way flown this frame, 90 wide.
        EXPECT_NEAR(area.Shapes()[1].worldPoints[0].x, before, 1e-3f) << age;
        EXPECT_NEAR(area.Shapes()[1].worldPoints[2].x, shot.GetX(), 1e-3f) << age;
        EXPECT_NEAR(area.Shapes()[1].worldPoints[0].y - area.Shapes()[1].worldPoints[1].y, 90.0f, 1e-3f);
    }
    EXPECT_EQ(shot.trail.size(), 10u);
    EXPECT_EQ(shot.trail.front().first, shot.GetX());
    // After a second it flies on at 20 pixels a frame.
    EXPECT_NEAR(shot.GetX(), 1210.0f, 1e-2f);
    shot.Step();
    EXPECT_NEAR(shot.GetX(), 1230.0f, 1e-2f);
    EXPECT_TRUE(shot.IsOffScreen());
    // On screen, only the age ends it.
    shot.SetXY(320.0f, 240.0f);
    // The age is written by hand to test its limit apart from the position: 60 still lives and 61
    // ends, which makes 61 steps counted from age 0.
    shot.age = 60;
    EXPECT_FALSE(shot.IsOffScreen());
    shot.age = 61;
    EXPECT_TRUE(shot.IsOffScreen());
}

// Update checks the counter during the flight: the power of 1000 * 0.5 = 500 stays until the
// counter is set and is 0 after the next update.
TEST_F(ChargeWeaponTest, TheShotDisabledCounterTakesThePowerAndVanishEndsTheShot) {
    ChargeShot shot;
    shot.level = 0.5f;
    shot.Launch(0.0f, 1.0f);
    EXPECT_EQ(shot.GetPower(), 500);
    shot.Update();
    EXPECT_EQ(shot.GetPower(), 500);
    SetCounter(txt::CounterChargeShotDisabled, 1);
    shot.Update();
    EXPECT_EQ(shot.GetPower(), 0);
    SetCounter(txt::CounterChargeShotDisabled, 0);

    shot.Vanish();
    EXPECT_TRUE(shot.IsDead());
    EXPECT_EQ(shot.launched, 0);
    EXPECT_TRUE(shot.GetHitArea().Shapes().empty());
    // Not launched any more: it no longer moves.
    const float y = shot.GetY();
    shot.Update();
    EXPECT_EQ(shot.GetY(), y);
}

TEST_F(ChargeWeaponTest, SnapshotRoundTripRestoresTheCycleExactly) {
    owner_.SetXY(150.0f, 120.0f);
    Charge(40);
    owner_.SetXY(180.0f, 100.0f);
    // This step makes the weapon's position (180, 100) differ from the charge point (150, 120), so
    // that mixed-up fields would show. It is also the 41st charging step, hence the age below.
    weapon_.Step(&owner_);
    const ChargeWeaponSnapshot saved = weapon_.SaveState();
    EXPECT_EQ(saved.x, 180.0f);
    EXPECT_EQ(saved.y, 100.0f);
    EXPECT_EQ(saved.state, ChargeShot::kCharging);
    EXPECT_EQ(saved.age, 41);
    EXPECT_EQ(saved.originX, 150.0f);
    EXPECT_EQ(saved.originY, 120.0f);
    EXPECT_EQ(saved.lastLaunchX, 15.0f);
    EXPECT_EQ(saved.cooldown, 30);

    ChargeWeapon copy;
    copy.ResetShot();
    EXPECT_TRUE(copy.RestoreState(saved));
    const ChargeWeaponSnapshot restored = copy.SaveState();
    // memcmp compares raw bytes, so a field added to the snapshot later is covered without a
    // change here; padding bytes would be compared too.
    EXPECT_EQ(std::memcmp(&restored, &saved, sizeof saved), 0);
    EXPECT_EQ(copy.GetShot()->GetX(), 150.0f);

    // Both go on alike: release, launch, rest.
    for (ChargeWeapon* w : {&weapon_, &copy}) {
        for (int i = 0; i < 10; ++i)
            w->Step(&owner_);
        // The ball is remembered before the step, because launching hands it to the session and
        // gives the weapon a new one.
        ChargeShot* ball = w->GetShot();
        w->SetChargeState(2);
        w->Step(&owner_);
        ASSERT_EQ(ball->launched, 1);
        state_.Reclaim(ball);
    }
    const ChargeWeaponSnapshot a = weapon_.SaveState();
    const ChargeWeaponSnapshot b = copy.SaveState();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(a.state, ChargeShot::kCooldown);
    // The release comes after 41 + 10 = 51 charging steps, and 30 * 51 / 90 = 17. The launch
    // vector is stored unscaled: (180 - 150, 100 - 120) = (30, -20).
    EXPECT_EQ(a.cooldown, 17);
    EXPECT_EQ(a.lastLaunchX, 30.0f);
    EXPECT_EQ(a.lastLaunchY, -20.0f);
}

// Each row spoils a valid snapshot in one respect. The limits are 0 to 640 for x, 0 to 480 for y,
// 0 to 1 for the level, 0 to 30 for the cooldown and no negative age; state 4 is refused although
// 3 and 5 are accepted. A last launch of (0, 0) is refused too: it has no direction to reuse.
TEST_F(ChargeWeaponTest, BadSnapshotsAreRefusedAndLeaveAFreshIdleWeapon) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ChargeWeaponSnapshot good;
    good.x = 320.0f;
    good.y = 240.0f;
    good.lastLaunchX = 3.0f;
    good.lastLaunchY = -4.0f;
    good.level = 0.5f;
    good.state = ChargeShot::kCharging;
    good.age = 45;
    good.cooldown = 12;
    good.originX = 300.0f;
    good.originY = 250.0f;
    // Shows that the base is valid, so that a refusal below comes from the spoiled value.
    ASSERT_TRUE(ChargeWeapon::IsValidState(good));

    const struct {
        const char* what;
        // A plain function pointer accepts lambdas without captures, so NaN and infinity come in
        // as arguments.
        void (*spoil)(ChargeWeaponSnapshot&, float nan, float inf);
    } bad[] = {
        {"state 4", [](ChargeWeaponSnapshot& s, float, float) { s.state = 4; }},
        {"state -1", [](ChargeWeaponSnapshot& s, float, float) { s.state = -1; }},
        {"state 6", [](ChargeWeaponSnapshot& s, float, float) { s.state = 6; }},
        {"level NaN", [](ChargeWeaponSnapshot& s, float n, float) { s.level = n; }},
        {"level inf", [](ChargeWeaponSnapshot& s, float, float i) { s.level = i; }},
        {"level -0.01", [](ChargeWeaponSnapshot& s, float, float) { s.level = -0.01f; }},
        {"level 1.01", [](ChargeWeaponSnapshot& s, float, float) { s.level = 1.01f; }},
        {"level 3e9", [](ChargeWeaponSnapshot& s, float, float) { s.level = 3e9f; }},
        {"age -1", [](ChargeWeaponSnapshot& s, float, float) { s.age = -1; }},
        {"cooldown -1", [](ChargeWeaponSnapshot& s, float, float) { s.cooldown = -1; }},
        {"cooldown 31", [](ChargeWeaponSnapshot& s, float, float) { s.cooldown = 31; }},
        {"x NaN", [](ChargeWeaponSnapshot& s, float n, float) { s.x = n; }},
        {"x -1", [](ChargeWeaponSnapshot& s, float, float) { s.x = -1.0f; }},
        {"y 481", [](ChargeWeaponSnapshot& s, float, float) { s.y = 481.0f; }},
        {"origin x inf", [](ChargeWeaponSnapshot& s, float, float i) { s.originX = i; }},
        {"origin y -0.5", [](ChargeWeaponSnapshot& s, float, float) { s.originY = -0.5f; }},
        {"origin x 640.5", [](ChargeWeaponSnapshot& s, float, float) { s.originX = 640.5f; }},
        {"last launch NaN", [](ChargeWeaponSnapshot& s, float n, float) { s.lastLaunchY = n; }},
        {"last launch -inf", [](ChargeWeaponSnapshot& s, float, float i) { s.lastLaunchX = -i; }},
        {"last launch zero", [](ChargeWeaponSnapshot& s, float, float) { s.lastLaunchX = s.lastLaunchY = 0.0f; }},
    };
    for (const auto& c : bad) {
        ChargeWeaponSnapshot s = good;
        c.spoil(s, nan, inf);
        SetCounter(txt::CounterHeldBonus, 40);
        Charge(40);
        const std::int32_t loop = weapon_.loopSound;
        // Values unlike the fresh ones, so that the checks below prove a refused restore resets
        // them to 30 and (15, 0) and does not merely leave them alone.
        weapon_.cooldown = 7;
        weapon_.lastLaunchX = -2.0f;
        EXPECT_FALSE(ChargeWeapon::IsValidState(s)) << c.what;
        EXPECT_FALSE(weapon_.RestoreState(s)) << c.what;
        EXPECT_TRUE(weapon_.IsChargeState(1)) << c.what;
        EXPECT_EQ(weapon_.GetChargeLevel(), 0.0f) << c.what;
        EXPECT_EQ(weapon_.cooldown, 30) << c.what;
        EXPECT_EQ(weapon_.lastLaunchX, 15.0f) << c.what;
        EXPECT_EQ(weapon_.lastLaunchY, 0.0f) << c.what;
        EXPECT_EQ(weapon_.full, 0) << c.what;
        EXPECT_FALSE(CueLog::IsPlaying(loop)) << c.what;
        // The counters are the session's; a refused state leaves them alone.
        EXPECT_EQ(Counter(txt::CounterHeldBonus), 40) << c.what;
        // A refused weapon charges as a fresh one would.
        Charge(18);
        EXPECT_GE(weapon_.GetChargeLevel(), 0.2f) << c.what;
        // Cancelled and rested out, so that the next row starts its charge from an idle weapon.
        weapon_.SetChargeState(0);
        StepsToIdle();
    }

    // The edges of every range are accepted.
    const struct {
        const char* what;
        void (*edge)(ChargeWeaponSnapshot&);
    } edges[] = {
        {"idle", [](ChargeWeaponSnapshot& s) { s.state = 0; }},
        {"start", [](ChargeWeaponSnapshot& s) { s.state = 1; }},
        {"release", [](ChargeWeaponSnapshot& s) { s.state = 3; }},
        {"cooldown state", [](ChargeWeaponSnapshot& s) { s.state = 5; }},
        {"level 0 and cooldown 0", [](ChargeWeaponSnapshot& s) { s.level = 0.0f, s.cooldown = 0; }},
        {"level 1 and cooldown 30", [](ChargeWeaponSnapshot& s) { s.level = 1.0f, s.cooldown = 30; }},
        {"corner 0, 0", [](ChargeWeaponSnapshot& s) { s.x = s.y = s.originX = s.originY = 0.0f; }},
        {"corner 640, 480", [](ChargeWeaponSnapshot& s) { s.x = s.originX = 640.0f, s.y = s.originY = 480.0f; }},
        {"huge age", [](ChargeWeaponSnapshot& s) { s.age = std::numeric_limits<std::int32_t>::max(); }},
    };
    // The release row launches on its first step, as its level of 0.5 is above the threshold; that
    // is why the steps go through StepAndTake, which takes the ball back from the session.
    for (const auto& c : edges) {
        ChargeWeaponSnapshot s = good;
        c.edge(s);
        EXPECT_TRUE(weapon_.RestoreState(s)) << c.what;
        const ChargeWeaponSnapshot back = weapon_.SaveState();
        EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0) << c.what;
        // Whatever it holds, the next steps neither overflow nor stick.
        for (int i = 0; i < 3; ++i)
            StepAndTake();
        weapon_.SetChargeState(0);
        // The highest accepted cooldown of 30 needs 31 steps after a cancel, so no restored state
        // may take longer.
        EXPECT_EQ(StepsToIdle() <= 31, true) << c.what;
    }
}

} // namespace
