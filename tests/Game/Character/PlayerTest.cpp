/*
 * Drives a player through whole frames and direct calls, and checks the effects on its own fields,
 * a recording model, the cue log and the session. Each test starts from a reset player with 300000
 * hit points, and input reaches it through the session's input port when it is stepped. The tests
 * cover damage and protection, movement, banking, death and respawn, snapshots, the stage marker
 * and the charge weapon. Many expectations depend on exact frame counts, such as the weapon's
 * first rest and the 19 steps of the death drift.
 */
#include "Game/Character/Player.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/PlayerTestSupport.h"
#include "Visual/VisualSceneCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Cues = std::vector<std::string>;

// The members are built in order: session state, cue log, model, then player. They are destroyed
// in reverse, so the model and the session outlast the player that uses them.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the reset, which takes the starting hit points from the session.
        state_.session.startHitPoints = 300000;
        player_.Reset();
        // Drops any cues the reset started, so a test sees just its own.
        cues_.Take();
    }
    // Steps the player `frames` times.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            player_.Step();
    }
    // Writes the field directly because SetInvulnerable keeps a longer protection and could not
    // shorten it to 0.
    void ClearInvulnerability() { player_.invulnerableFrames = 0; }

    SessionState state_;
    CueLog cues_;
    Registered<RecordingPlayerModel> model_{txt::VisualNamePlayerModel};
    Player player_;
};

TEST_F(PlayerTest, ResetStartsAtTheRunsHitPointsWithAWeaponInItsFirstRest) {
    EXPECT_EQ(player_.GetHitPoints(), 300000);
    EXPECT_EQ(player_.GetMaxHitPoints(), Player::kMaxHitPoints);
    EXPECT_EQ(player_.GetX(), 40.0f);
    EXPECT_EQ(player_.GetY(), 240.0f);
    EXPECT_EQ(model_->screenX, 40.0f);
    EXPECT_TRUE(model_->shown);
    EXPECT_EQ(model_->resets, 1);
    ASSERT_NE(player_.Weapon(), nullptr);
    // The weapon's start-up cancel leaves it resting for its initial 30 frames.
    EXPECT_EQ(player_.Weapon()->GetShot()->state, ChargeShot::kCooldown);
    ASSERT_EQ(player_.GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(player_.GetHitArea().Shapes()[0].type, kHitBox);
    // With no model node the box is centred on the ship at (40, 240) and reaches 2 pixels each
    // way: 40 - 2 = 38 and 240 + 2 = 242.
    EXPECT_EQ(player_.GetHitArea().Shapes()[0].worldPoints[0].x, 38.0f);
    EXPECT_EQ(player_.GetHitArea().Shapes()[0].worldPoints[2].y, 242.0f);
}

TEST_F(PlayerTest, ThreeHitsAreSurvivedAndTheFourthKills) {
    // Each hit takes 100000. The third leaves exactly 0, which is still alive; the fourth goes
    // below zero and is stored as -1, not -100000.
    const std::int32_t after[] = {200000, 100000, 0, -1};
    for (int hit = 0; hit < 4; ++hit) {
        // Without this the second hit would be ignored, since each hit protects the player for 180
        // frames.
        ClearInvulnerability();
        model_->effectModes.clear();
        EXPECT_TRUE(player_.OnHit(false, 1.0f)) << hit;
        EXPECT_EQ(player_.GetHitPoints(), after[hit]) << hit;
        EXPECT_EQ(player_.IsDead(), hit == 3) << hit;
        EXPECT_EQ(player_.invulnerableFrames, 180);
        EXPECT_EQ(player_.hitFlag, 1);
        if (hit < 3) {
            EXPECT_EQ(model_->effectModes, std::vector<std::int32_t>{2}) << hit;
            // The aura's colour index is the number of whole life units left: 200000 gives 2, and
            // 0 gives 0.
            EXPECT_EQ(model_->effectColor, after[hit] / Player::kLife);
            EXPECT_EQ(cues_.Take(), Cues{Txt(txt::PlayerCueHit)}) << hit;
        } else {
            // The fatal hit leaves the aura and the cue to the death.
            EXPECT_TRUE(model_->effectModes.empty());
            EXPECT_TRUE(cues_.Take().empty());
        }
    }
}

TEST_F(PlayerTest, InvulnerabilityIgnoresHitsAndRunsOutIntoTheAurasBreakUp) {
    EXPECT_TRUE(player_.OnHit(false, 0.5f));
    // The refused hit returns false, takes nothing and does not restart the 180 frames.
    EXPECT_FALSE(player_.OnHit(false, 0.5f));
    EXPECT_EQ(player_.GetHitPoints(), 200000);
    EXPECT_EQ(player_.invulnerableFrames, 180);

    // Stops one frame short of the end, so that the change of flag and aura can be pinned to the
    // very last frame.
    Run(179);
    EXPECT_EQ(player_.invulnerableFrames, 1);
    EXPECT_EQ(player_.hitFlag, 1);
    model_->effectModes.clear();
    Run(1);
    EXPECT_EQ(player_.invulnerableFrames, 0);
    EXPECT_EQ(player_.hitFlag, 0);
    EXPECT_EQ(model_->effectModes, std::vector<std::int32_t>{4});

    // A hit without damage still protects and marks the player.
    EXPECT_TRUE(player_.OnHit(true, 0.5f));
    EXPECT_EQ(player_.GetHitPoints(), 200000);
    EXPECT_EQ(player_.invulnerableFrames, 180);
    EXPECT_EQ(player_.hitFlag, 1);

    // A longer protection already running is kept.
    EXPECT_TRUE(player_.SetInvulnerable(250));
    EXPECT_TRUE(player_.SetInvulnerable(10));
    EXPECT_EQ(player_.invulnerableFrames, 250);
}

TEST_F(PlayerTest, MoveClampsEachAxisOnItsOwn) {
    // The ship is kept within x 20 to 620 and y 15 to 465. From (30, 240) a move of (-15, 4) stops
    // at x 20 yet still reaches y 244, and returns false. Landing exactly on 620 counts as inside.
    const struct {
        float x, y, dx, dy;
        float endX, endY;
        bool inside;
    } cases[] = {
        {600.0f, 240.0f, 30.0f, 0.0f, 620.0f, 240.0f, false},
        {600.0f, 240.0f, 20.0f, 0.0f, 620.0f, 240.0f, true},
        {30.0f, 240.0f, -15.0f, 4.0f, 20.0f, 244.0f, false},
        {320.0f, 20.0f, 3.0f, -10.0f, 323.0f, 15.0f, false},
        {320.0f, 460.0f, -2.0f, 7.5f, 318.0f, 465.0f, false},
        {610.0f, 460.0f, 50.0f, 50.0f, 620.0f, 465.0f, false},
        {320.0f, 240.0f, 5.0f, -5.0f, 325.0f, 235.0f, true},
    };
    for (const auto& c : cases) {
        player_.SetXY(c.x, c.y);
        EXPECT_EQ(player_.Move(c.dx, c.dy, true), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(player_.GetX(), c.endX) << c.x << "," << c.y;
        EXPECT_EQ(player_.GetY(), c.endY) << c.x << "," << c.y;
    }
    player_.SetXY(320.0f, 240.0f);
    // With the last argument false, the move is only tested: the call returns true and the ship
    // stays at 320, although 820 lies beyond the edge.
    EXPECT_TRUE(player_.Move(500.0f, 0.0f, false));
    EXPECT_EQ(player_.GetX(), 320.0f);
}

TEST_F(PlayerTest, ChargingSlowsToAThirdAndTheTrapHalvesAgain) {
    // The rest lasts 30 frames, and one more step makes the weapon ready. Only then can the next
    // lines put it into its charging state, 2.
    Run(31); // the weapon's first rest
    player_.weapon->SetChargeState(1);
    player_.weapon->Step(&player_);
    ASSERT_TRUE(player_.weapon->IsChargeState(2));
    const std::string trap = Txt(txt::KindSlowTrap);
    // From a move of 60, charging leaves 60 / 3 = 20, the trap 60 / 2 = 30, and both together 10.
    // A trap counter of 2 does not slow the ship, so only the value 1 counts.
    const struct {
        bool charging;
        std::int32_t trap;
        float moved;
    } cases[] = {{false, 0, 60.0f}, {true, 0, 20.0f}, {false, 1, 30.0f}, {true, 1, 10.0f}, {false, 2, 60.0f}};
    for (const auto& c : cases) {
        // The weapon stays in its charging state throughout; suspending it is what switches the
        // slowdown off for a row.
        player_.weaponSuspended = c.charging ? 0 : 1;
        state_.session.counters.Set(trap, c.trap);
        player_.SetXY(100.0f, 100.0f);
        player_.Move(60.0f, 0.0f, true);
        EXPECT_NEAR(player_.GetX() - 100.0f, c.moved, 1e-4f) << c.charging << " " << c.trap;
    }
}

TEST_F(PlayerTest, StickDeadZoneAndSteps) {
    // Up to 8192 either way gives no movement. Beyond that the step is (axis - 8192) / 4096,
    // limited to 5: 18432 gives 10240 / 4096 = 2.5, and 32767 would give almost 6 but is held at
    // 5.
    const struct {
        std::int16_t axis;
        float step;
    } cases[] = {{0, 0.0f},        {8192, 0.0f},      {-8192, 0.0f},       {8193, 1.0f / 4096.0f},
                 {18432, 2.5f},    {-18432, -2.5f},   {28672, 5.0f},       {32767, 5.0f},
                 {-32768, -5.0f}};
    for (const auto& c : cases) {
        player_.SetXY(320.0f, 240.0f);
        SessionState::SetStick(c.axis, 0);
        Run(1);
        EXPECT_EQ(player_.GetX() - 320.0f, c.step) << c.axis;
        EXPECT_EQ(player_.GetY(), 240.0f) << c.axis;
        // Each axis is tried alone from the same point, so a stick value leaking into the other
        // axis would show.
        player_.SetXY(320.0f, 240.0f);
        SessionState::SetStick(0, c.axis);
        Run(1);
        EXPECT_EQ(player_.GetY() - 240.0f, c.step) << c.axis;
        EXPECT_EQ(player_.GetX(), 320.0f) << c.axis;
    }
    // Without a usable weapon the stick does nothing.
    player_.SetWeaponSuspended(true);
    player_.SetXY(320.0f, 240.0f);
    SessionState::SetStick(28672, 28672);
    Run(1);
    EXPECT_EQ(player_.GetX(), 320.0f);
    EXPECT_EQ(player_.GetY(), 240.0f);
}

TEST_F(PlayerTest, BankFollowsTheVerticalStickAndDecays) {
    // A push adds 1 up to a limit of 15 either way, but a push against the current bank starts
    // again from 0, so 10 goes straight to -1. With no push the bank is divided by 5 and
    // truncated: 14 becomes 2 and -9 becomes -1.
    const struct {
        std::int32_t bank;
        std::int32_t direction;
        std::int32_t after;
    } cases[] = {{10, -1, -1}, {-10, 1, 1}, {0, 1, 1}, {0, -1, -1}, {14, 1, 15},
                 {15, 1, 15},  {-15, -1, -15}, {-4, -1, -5}, {14, 0, 2}, {-9, 0, -1}};
    for (const auto& c : cases) {
        player_.bank = c.bank;
        player_.UpdateBank(c.direction);
        EXPECT_EQ(player_.bank, c.after) << c.bank << " " << c.direction;
    }

    player_.bank = 0;
    SessionState::SetStick(0, 20000);
    // More frames than the 15 needed, to show that the bank stays at its limit. Released, it then
    // falls from 15 to 3 and from 3 to 0.
    Run(20);
    EXPECT_EQ(player_.bank, 15);
    EXPECT_EQ(model_->bank, 15);
    SessionState::SetStick(0, 0);
    Run(1);
    EXPECT_EQ(player_.bank, 3);
    Run(1);
    EXPECT_EQ(player_.bank, 0);
    SessionState::SetStick(0, -20000);
    player_.bank = 10;
    Run(1);
    EXPECT_EQ(player_.bank, -1);
}

TEST_F(PlayerTest, AddHitPointsMarksACompletedLifeUnit) {
    // A unit is completed when the whole count of 100000s rises: 190000 to 210000 goes from 1 to
    // 2, while 200000 to 220000 stays at 2. The sum is capped at 500000 first, so a full player
    // gains nothing and gets no effect.
    const struct {
        std::int32_t before;
        std::int32_t amount;
        std::int32_t after;
        bool completed;
    } cases[] = {{190000, 20000, 210000, true},   {200000, 20000, 220000, false},
                 {99999, 1, 100000, true},        {490000, 20000, 500000, true},
                 {500000, 100000, 500000, false}, {0, 99999, 99999, false}};
    for (const auto& c : cases) {
        // Restoring a snapshot sets the hit points directly, without the aura or cue that adding
        // them may bring.
        player_.RestoreSnapshot({c.before, 0, 0, 320.0f, 240.0f});
        model_->effectModes.clear();
        model_->effectColor = -1;
        player_.AddHitPoints(c.amount);
        EXPECT_EQ(player_.GetHitPoints(), c.after) << c.before << " + " << c.amount;
        if (c.completed) {
            EXPECT_EQ(model_->effectModes, std::vector<std::int32_t>{1}) << c.before;
            EXPECT_EQ(model_->effectColor, c.after / Player::kLife) << c.before;
            EXPECT_EQ(cues_.Take(), Cues{Txt(txt::PlayerCueLife)}) << c.before;
        } else {
            EXPECT_TRUE(model_->effectModes.empty()) << c.before;
            EXPECT_TRUE(cues_.Take().empty()) << c.before;
        }
    }
}

TEST_F(PlayerTest, DeathDriftsSixtyPixelsEasedOutThenTheShipIsGone) {
    Registered<VisualSceneCamera> view1(txt::PlayerSceneView1, VisualScriptLine{});
    Registered<VisualSceneCamera> view3(txt::PlayerSceneView3, VisualScriptLine{});
    player_.SetXY(300.0f, 200.0f);
    gGameRandom.Seed(1234);
    // A second generator with the same seed predicts the one draw that the death takes from the
    // game generator.
    RandomGenerator expected;
    expected.Seed(1234);
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    const std::uint32_t effectDraws = gEffectRandom.GetDrawCount();

    EXPECT_TRUE(player_.Die(777));
    EXPECT_TRUE(player_.IsDead());
    EXPECT_EQ(player_.deathFrame, 777);
    EXPECT_EQ(player_.weaponEnabled, 0);
    EXPECT_EQ(cues_.Take(), Cues{Txt(txt::PlayerCueDeath)});
    // The drift shapes play and comes from the game generator; the tumble is only looks.
    EXPECT_EQ(gGameRandom.GetDrawCount() - gameDraws, 1u);
    EXPECT_EQ(gEffectRandom.GetDrawCount() - effectDraws, 3u);
    const plat::Vec3 drift = PolarToVec3(expected.NextFloat(0.0f, 2.0f), 60.0f);
    EXPECT_EQ(player_.driftVector, drift);

    float travelled = 0.0f;
    // Larger than any possible step, so the first comparison passes.
    float lastStep = 1000.0f;
    for (int k = 1; k <= 19; ++k) {
        Run(1);
        // The first step already stands at 0.10 and the nineteenth reaches 1. With e = 1 - (1 -
        // p)^2, step 1 covers 0.19 x 60 = 11.4 pixels and step 2 adds 5.25, so each step is
        // shorter than the last.
        const float p = static_cast<float>(k + 1) * 0.05f;
        const float e = 1.0f - (1.0f - p) * (1.0f - p);
        EXPECT_NEAR(player_.GetX(), 300.0f + e * drift.x, 1e-3f) << k;
        EXPECT_NEAR(player_.GetY(), 200.0f + e * drift.y, 1e-3f) << k;
        const float now = std::hypot(player_.GetX() - 300.0f, player_.GetY() - 200.0f);
        EXPECT_LT(now - travelled, lastStep) << "eased out at " << k;
        lastStep = now - travelled;
        travelled = now;
        // On the last step the ship is hidden, so its visibility and fade are checked only before
        // that.
        if (k < 19) {
            EXPECT_TRUE(model_->shown) << k;
            EXPECT_TRUE(model_->hasExtraRotation) << k;
            EXPECT_NEAR(model_->markerFade, p, 1e-6f) << k;
        }
    }
    EXPECT_NEAR(travelled, 60.0f, 1e-3f);
    EXPECT_EQ(player_.driftFrame, 0);
    EXPECT_FALSE(model_->shown);
    EXPECT_EQ(view1->showStandIn, 0);
    EXPECT_EQ(view3->showStandIn, 0);
    // The cue from the moment of death was already taken above; this is a second one, started by
    // the end of the drift.
    EXPECT_EQ(cues_.Take(), Cues{Txt(txt::PlayerCueDeath)});
    // The drift is over: the ship stays where it ended.
    Run(5);
    EXPECT_NEAR(std::hypot(player_.GetX() - 300.0f, player_.GetY() - 200.0f), 60.0f, 1e-3f);
}

TEST_F(PlayerTest, RespawnRestartsTheScoreWithTheRespawnCountInItsLastDigits) {
    Registered<VisualSceneCamera> view(txt::PlayerSceneView4, VisualScriptLine{});
    player_.Score().Add(123400, 0);
    for (int respawn = 1; respawn <= 2; ++respawn) {
        // A different x for each round shows that the ship returns to where it died, not to the
        // end of its drift or the start position.
        player_.SetXY(200.0f + static_cast<float>(respawn), 100.0f);
        player_.Die(0);
        Run(19);
        ASSERT_EQ(view->showStandIn, 0);
        player_.Respawn();
        EXPECT_EQ(player_.respawnCount, respawn);
        // The 123400 points are lost and the total becomes the respawn count, 1 and then 2.
        EXPECT_EQ(player_.Score().total, respawn);
        EXPECT_EQ(player_.GetHitPoints(), 300000);
        EXPECT_FALSE(player_.IsDead());
        EXPECT_EQ(player_.GetX(), 200.0f + static_cast<float>(respawn));
        EXPECT_EQ(player_.GetY(), 100.0f);
        EXPECT_EQ(player_.invulnerableFrames, 300);
        EXPECT_EQ(player_.weaponEnabled, 1);
        EXPECT_TRUE(model_->shown);
        EXPECT_EQ(model_->effectModes.back(), 2);
        EXPECT_EQ(model_->effectColor, 3);
        EXPECT_EQ(view->showStandIn, 1);
    }
    // The count stops at 99, which keeps it within two digits of the score.
    player_.respawnCount = 99;
    player_.Respawn();
    EXPECT_EQ(player_.respawnCount, 99);
    EXPECT_EQ(player_.Score().total, 99);

    // Respawning while a scene holds the player keeps the hold and gives no protection.
    player_.SetWeaponSuspended(true);
    player_.Respawn();
    EXPECT_EQ(player_.weaponSuspended, 1);
    // The 300 frames left by the previous respawn are cleared too, not merely left unextended.
    EXPECT_EQ(player_.invulnerableFrames, 0);
}

TEST_F(PlayerTest, HitBoxSizesWithoutAModelNodeSitOnTheShip) {
    player_.PlaceAt(100.0f, 50.0f);
    // Mode 0 reaches 2 pixels and mode 1 reaches 15. Other modes leave no shape at all; as they
    // come after the valid ones, they also show that the earlier box is removed.
    const struct {
        std::int32_t mode;
        std::size_t shapes;
        float half;
    } cases[] = {{1, 1, 15.0f}, {0, 1, 2.0f}, {7, 0, 0.0f}, {-1, 0, 0.0f}};
    for (const auto& c : cases) {
        player_.SetHitBoxSize(c.mode);
        const HitArea& area = player_.GetHitArea();
        ASSERT_EQ(area.Shapes().size(), c.shapes) << c.mode;
        if (c.shapes == 0)
            continue;
        EXPECT_EQ(area.Shapes()[0].id, 0);
        EXPECT_EQ(area.Shapes()[0].worldPoints[0].x, 100.0f - c.half) << c.mode;
        EXPECT_EQ(area.Shapes()[0].worldPoints[0].y, 50.0f - c.half) << c.mode;
        EXPECT_EQ(area.Shapes()[0].worldPoints[2].x, 100.0f + c.half) << c.mode;
        EXPECT_EQ(area.Shapes()[0].worldPoints[2].y, 50.0f + c.half) << c.mode;
    }
}

TEST_F(PlayerTest, SnapshotRoundTripKeepsHitPointsUnclamped) {
    player_.countdown = 12;
    player_.invulnerableFrames = 34;
    player_.PlaceAt(123.5f, 321.25f);
    const PlayerSnapshot s = player_.TakeSnapshot();
    EXPECT_EQ(s.hitPoints, 300000);
    EXPECT_EQ(s.countdown, 12);
    EXPECT_EQ(s.invulnerableFrames, 34);
    EXPECT_EQ(s.x, 123.5f);
    EXPECT_EQ(s.y, 321.25f);

    Player other;
    // 700000 is above the maximum of 500000 and must survive as it is. This second player uses the
    // same registered model, so its position shows up there too.
    other.RestoreSnapshot({700000, 5, 6, 10.0f, 20.0f});
    EXPECT_EQ(other.GetHitPoints(), 700000);
    EXPECT_EQ(other.countdown, 5);
    EXPECT_EQ(other.invulnerableFrames, 6);
    EXPECT_EQ(other.GetX(), 10.0f);
    EXPECT_EQ(model_->screenX, 10.0f);
    other.RestoreSnapshot(s);
    EXPECT_EQ(other.TakeSnapshot().x, s.x);
    EXPECT_EQ(other.TakeSnapshot().hitPoints, s.hitPoints);

    // The countdown runs down to 0 and stays there.
    player_.countdown = 2;
    // One step more than the countdown holds, to catch it running below 0.
    Run(3);
    EXPECT_EQ(player_.countdown, 0);
}

TEST_F(PlayerTest, MarkerOnTheFourthStageOncePerLife) {
    Registered<RecordingNodeMarkers> markers(txt::MarkerVisualName);
    model_->node = 42;
    // Stages count from 0, so 2 is the third stage and must not add a marker.
    state_.session.stage = 2;
    Run(3);
    EXPECT_TRUE(markers->added.empty());

    state_.session.stage = 3;
    // Three frames on the fourth stage must add one marker, not three.
    Run(3);
    ASSERT_EQ(markers->added, std::vector<std::int32_t>{42});
    EXPECT_EQ(markers->lastSize, 0.8f);
    // The placement scales by 0.015 on the diagonal and shifts by 0.005 along y in its last row.
    EXPECT_NEAR(markers->lastPlacement.m[0][0], 0.015f, 1e-9f);
    EXPECT_NEAR(markers->lastPlacement.m[1][1], 0.015f, 1e-9f);
    EXPECT_NEAR(markers->lastPlacement.m[3][1], 0.005f, 1e-9f);
    EXPECT_EQ(markers->lastPlacement.m[3][0], 0.0f);

    player_.Die(0);
    // By the end of the drift the marker has been taken off. The respawn makes the next step add
    // it again, which gives the second 42.
    Run(19);
    EXPECT_EQ(markers->removed, std::vector<std::int32_t>{42});
    player_.Respawn();
    Run(1);
    EXPECT_EQ(markers->added, (std::vector<std::int32_t>{42, 42}));
}

TEST_F(PlayerTest, TheChargeButtonChargesAndItsReleaseLaunches) {
    Run(31);
    ASSERT_TRUE(player_.weapon->IsChargeState(1));
    SessionState::HoldCharge(true);
    Run(1);
    EXPECT_TRUE(player_.weapon->IsChargeState(2));
    EXPECT_EQ(model_->glowUps.back(), true);
    // With the frame that began the charge this makes 30 charging frames, a third of the 90 for a
    // full charge.
    Run(29);
    ChargeShot* ball = player_.weapon->GetShot();
    EXPECT_NEAR(ball->level, 30.0f / 90.0f, 1e-6f);

    // Letting go asks for the release; the next frame launches.
    SessionState::HoldCharge(false);
    Run(1);
    EXPECT_EQ(player_.weapon->GetShot(), ball);
    EXPECT_EQ(ball->state, ChargeShot::kRelease);
    Run(1);
    // After the launch the weapon holds a new shot, so the old pointer no longer belongs to it.
    EXPECT_NE(player_.weapon->GetShot(), ball);
    // Taking the shot off the session's list leaves one owner. Otherwise the session state would
    // delete it a second time at the end of the test.
    std::unique_ptr<AttackObject> launched = state_.Reclaim(ball);
    EXPECT_EQ(static_cast<ChargeShot*>(launched.get())->launched, 1);
    EXPECT_EQ(model_->glowUps.back(), false);
    // Gives the weapon time to recover from the launch and be ready again, so the check below
    // tests the suspension and not a rest.
    Run(20);
    ASSERT_TRUE(player_.weapon->IsChargeState(1));
    // A suspended weapon does not start a charge.
    player_.SetWeaponSuspended(true);
    SessionState::HoldCharge(true);
    Run(20);
    EXPECT_TRUE(player_.weapon->IsChargeState(1));
}

} // namespace
