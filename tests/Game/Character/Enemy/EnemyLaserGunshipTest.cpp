// The laser gunship: which commands make one (difficulty tags, token count, the tracked floor it
// rides), arming near the front, the slide and the hull's turn, the gun variant's volleys and
// their range and screen limits, and the laser variant's single laser.
#include "Support/TrackedFloorStandIn.h"
#include "Game/Character/Enemy/EnemyLaserGunship.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualWorld.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const TextId kTags[5] = {txt::EnemyTagDifficulty1, txt::EnemyTagDifficulty2, txt::EnemyTagDifficultyTop,
                         txt::EnemyTagDifficulty0, txt::KindLaserGunship};

class LaserGunshipTest : public EnemyKindTest {
protected:
    // The two models differ in the name of the turret node alone. Each is registered under its own
    // kind text, and its index is kept for the spawn parameters as well.
    void SetUp() override {
        EnemyKindTest::SetUp();
        gunModel = Model(txt::LaserGunshipTurret);
        laserModel = Model(txt::LaserGunshipLaserTurret);
        RegisterModel(txt::KindLaserGunship, gunModel);
        RegisterModel(txt::KindLaserGunshipLaser, laserModel);
    }
    std::int32_t Model(TextId turret) {
        const std::int32_t root = BuildModel({{txt::LaserGunshipHitStart1, {-2, 0, 3}},
                                              {txt::LaserGunshipHitEnd1, {-2, 0, -3}},
                                              {txt::LaserGunshipHitStart2, {2, 0, 3}},
                                              {txt::LaserGunshipHitEnd2, {2, 0, -3}},
                                              {txt::LaserGunshipHitStart3, {-1.6f, 0, -2.6f}},
                                              {txt::LaserGunshipHitEnd3, {1.6f, 0, -2.6f}},
                                              {txt::LaserGunshipHitStart4, {-1.6f, 0, 2.6f}},
                                              {txt::LaserGunshipHitEnd4, {1.6f, 0, 2.6f}},
                                              {txt::LaserGunshipFrame1, {-1.2f, 0, -1.2f}},
                                              {txt::LaserGunshipFrame2, {1.2f, 0, -1.2f}},
                                              {txt::LaserGunshipFrame3, {1.2f, 0, 1.2f}},
                                              {txt::LaserGunshipFrame4, {-1.2f, 0, 1.2f}},
                                              {turret, {0, 0, 0}}});
        // The barrel hangs under the turret so that it turns with it.
        SceneNode* top = gGraphicsDevice.GetNode(root)->FindByName(Txt(turret));
        // The turret node sits at the model's origin, so these offsets read the same in turret and
        // model space: the muzzle ends up 0.9 above the origin and 4.1 along -z.
        for (const auto& [name, z] : {std::pair{txt::LaserGunshipBarrelBase, -0.6f},
                                      std::pair{txt::LaserGunshipGlow, -0.6f}, std::pair{txt::LaserGunshipMuzzle, -4.1f}}) {
            const std::int32_t id = gGraphicsDevice.CreateNode();
            SceneNode* node = gGraphicsDevice.GetNode(id);
            node->SetName(Txt(name));
            node->SetPosition({0.0f, 0.9f, z});
            node->SetParent(top, false);
        }
        return root;
    }
    // The rig takes ownership of the floor and the fixture keeps a plain pointer for changing its
    // depth. The world visual has to exist already, because the floor's node is hung under that
    // visual's camera.
    TrackedFloorStandIn* AddFloor() {
        floor = rig->AddVisual(Txt(txt::VisualTypeTrackedModels), std::make_unique<TrackedFloorStandIn>());
        const auto* world = dynamic_cast<VisualWorld*>(gVisualManager.Find(Txt(txt::VisualNameWorld)));
        // This default lies below the arming point, which the arming test brackets between 1.59
        // and 1.61, so a gunship on an untouched floor can arm at once.
        floor->depth = 1.5f;
        floor->node = gGraphicsDevice.CreateNode();
        gGraphicsDevice.GetNode(floor->node)->SetParent(gGraphicsDevice.GetCamera(world->cameraIndex), false);
        return floor;
    }
    // x, y, hull yaw, start frame, move angle, move distance, slide frames, tag.
    std::vector<std::string> Command(bool laserVariant, const std::string& x = "320", const std::string& y = "100",
                                     const std::string& start = "30", const std::string& tag = "none") {
        return {Txt(laserVariant ? txt::KindLaserGunshipLaser : txt::KindLaserGunship),
                "gunship", x, y, "0.5", start, "0", "0.5", "40", tag};
    }
    // A floor is added only when the test has none yet. A test that needs another depth calls
    // AddFloor first, and its setting is then kept.
    std::unique_ptr<EnemyLaserGunship> Gunship(std::int32_t difficulty, std::vector<std::string> tokens) {
        SetGame(4, difficulty);
        if (floor == nullptr)
            AddFloor();
        const bool laser = tokens[0] == Txt(txt::KindLaserGunshipLaser);
        return Take<EnemyLaserGunship>(EnemyLaserGunship::Create(Params(laser ? laserModel : gunModel, tokens)));
    }
    // Frames in which the gunship fired at least one bullet, over `frames` frames.
    std::vector<std::int32_t> VolleyFrames(EnemyLaserGunship& gunship, int frames) {
        // Clearing before each step means that only bullets from that step count. The frame number
        // is read after the step, so a volley on the very first step is recorded as 1.
        std::vector<std::int32_t> out;
        for (int i = 0; i < frames; ++i) {
            ClearFired();
            Step(gunship);
            if (!Bullets().empty())
                out.push_back(gunship.GetFrame());
        }
        return out;
    }

    std::int32_t gunModel = -1;
    std::int32_t laserModel = -1;
    TrackedFloorStandIn* floor = nullptr;
};

TEST_F(LaserGunshipTest, CreatorDecisions) {
    // Without the floor it has nothing to ride.
    SetGame(4, 3);
    // This calls Create directly and comes before AddFloor, since the Gunship helper would add the
    // missing floor by itself.
    EXPECT_EQ(Take<EnemyLaserGunship>(EnemyLaserGunship::Create(Params(gunModel, Command(false)))), nullptr);
    AddFloor();
    // Minimum sense: tag 1 from 1, tag 2 from 2, the top tag on 3 only, anything else always.
    const std::int32_t lowest[5] = {1, 2, 3, 0, 0};
    for (std::int32_t difficulty = 0; difficulty < 4; ++difficulty) {
        for (std::size_t t = 0; t < 5; ++t) {
            // Entry t of the tag table pairs with entry t of the lowest difficulties: tag 1 on
            // difficulty 1 needs 2 and is refused, on difficulty 2 it is placed. Even entries use
            // the laser variant and odd ones the gun, so both go through the tag check. The last
            // entry is a kind's text, standing for a tag without meaning here.
            auto made = Gunship(difficulty, Command(t % 2 == 0, "320", "100", "30", Txt(kTags[t])));
            EXPECT_EQ(made != nullptr, difficulty >= lowest[t]) << difficulty << " " << t;
            if (made != nullptr) {
                EXPECT_EQ(made->IsLaserVariant(), t % 2 == 0);
                // Both variants report the same name, so code that needs to tell them apart has to
                // ask IsLaserVariant.
                EXPECT_EQ(made->GetName(), Txt(txt::KindLaserGunship));
                EXPECT_EQ(made->GetMaxHitPoints(), 400);
                EXPECT_EQ(made->GetScoreValue(), 800 * 100);
            }
        }
    }
    std::vector<std::string> shortCommand = Command(false);
    // Eight tokens end with the move distance; the slide frames and the tag are cut off. The top
    // difficulty is used so that difficulty cannot be the reason for the refusal.
    shortCommand.resize(8);
    EXPECT_EQ(Gunship(3, shortCommand), nullptr);
}

TEST_F(LaserGunshipTest, ItArmsOnlyOnceTheFloorsFrontIsBelow1Point3) {
    AddFloor()->depth = 1.7f;
    // The player stands 360 below the gunship, beyond the gun's 280 limit, so the missing volleys
    // can only come from the gunship not being armed.
    rig->player->SetXY(320.0f, 460.0f);
    auto gunship = Gunship(3, Command(false));
    ASSERT_NE(gunship, nullptr);
    EXPECT_NEAR(gunship->GetX(), 320.0f, 0.05f);
    EXPECT_NEAR(gunship->GetY(), 100.0f, 0.05f);
    EXPECT_FALSE(gunship->IsArmed());
    EXPECT_TRUE(VolleyFrames(*gunship, 60).empty());
    EXPECT_TRUE(gunship->GetHitArea().Shapes().empty());
    // The two depths bracket the arming point: 1.61 is still too far and 1.59 is near enough. The
    // hit shapes, absent until then, appear with the arming.
    floor->depth = 1.61f;
    Step(*gunship);
    EXPECT_FALSE(gunship->IsArmed());
    floor->depth = 1.59f;
    Step(*gunship);
    EXPECT_TRUE(gunship->IsArmed());
    ASSERT_EQ(gunship->GetHitArea().Shapes().size(), 8u);
    for (const HitShape& shape : gunship->GetHitArea().Shapes())
        EXPECT_EQ(shape.id, kShapeHarmless);
    EXPECT_FALSE(VolleyFrames(*gunship, 60).empty());
}

TEST_F(LaserGunshipTest, ItSlidesAtItsStartFrameWhileItsHullTurnsTowardTheSlide) {
    // A start frame of zero or below means no slide at all, not a slide at once: after 120 frames
    // the gunship is still in state 0 at its first position.
    for (const char* start : {"0", "-5"}) {
        auto still = Gunship(1, Command(false, "320", "100", start));
        StepFor(*still, 120);
        EXPECT_EQ(still->GetState(), 0) << start;
        EXPECT_NEAR(still->GetX(), 320.0f, 0.05f);
    }
    // Move angle 0 with distance 0.5 in the floor's space: toward -x on the screen.
    auto gunship = Gunship(1, Command(false, "320", "100", "30"));
    // State 0 waits, state 1 slides and state 2 is done. With start frame 30, 29 steps leave it
    // waiting, the 30th starts the slide, and 40 more use up the command's slide frames.
    StepFor(*gunship, 29);
    EXPECT_EQ(gunship->GetState(), 0);
    const float x0 = gunship->GetX();
    Step(*gunship);
    EXPECT_EQ(gunship->GetState(), 1);
    StepFor(*gunship, 40);
    EXPECT_EQ(gunship->GetState(), 2);
    EXPECT_LT(gunship->GetX(), x0 - 10.0f);
    EXPECT_NEAR(gunship->GetY(), 100.0f, 0.5f);
    // From yaw 0.5 toward 0: eased in over 20 frames, then 0.01 a frame.
    EXPECT_NEAR(gunship->GetHullYaw(), 0.5f - (0.01f * 0.05f * 190.0f + 0.01f * 21.0f), 1e-3f);
}

TEST_F(LaserGunshipTest, TheGunFiresOnlyAtAPlayerFartherThan280WhileOnTheField) {
    struct Case {
        const char* what;
        std::string x;
        float playerX, playerY;
        bool fires;
    } const cases[] = {
        {"280 away", "320", 320.0f, 380.0f, false},
        {"281 away", "320", 320.0f, 381.0f, true},
        {"inside the right border", "639", 40.0f, 100.0f, true},
        {"past the right border", "641", 40.0f, 100.0f, false},
    };
    // The first two cases differ by one pixel of distance, 280 against 281. In the border cases
    // the player is about 600 away, so range is no obstacle there and only the crossing of x 640
    // decides.
    for (const Case& c : cases) {
        rig->player->SetXY(c.playerX, c.playerY);
        auto gunship = Gunship(0, Command(false, c.x, "100", "5000"));
        ASSERT_NE(gunship, nullptr) << c.what;
        const std::vector<std::int32_t> frames = VolleyFrames(*gunship, 61);
        EXPECT_EQ(!frames.empty(), c.fires) << c.what;
        if (c.fires) {
            // The first volley comes on the first step and the next ones 30 frames apart; 61 steps
            // are just enough to include the third.
            EXPECT_EQ(frames, (std::vector<std::int32_t>{1, 31, 61})) << c.what;
        }
    }
}

TEST_F(LaserGunshipTest, TheLaserVariantFiresOneLaserOnceItsTurretHasHeldThePlayer) {
    rig->player->SetXY(320.0f, 400.0f);
    auto gunship = Gunship(2, Command(true, "320", "100", "5000"));
    int made = 0;
    BendingLaser* first = nullptr;
    for (int f = 0; f < 900; ++f) {
        Step(*gunship);
        StepFired();
        // A laser counts as new when its pointer differs from the last one seen. The pointer going
        // back to null after the laser is let go adds nothing, so a second laser within the 900
        // frames would raise the count to 2.
        if (gunship->GetLaser() != nullptr && gunship->GetLaser() != first) {
            first = gunship->GetLaser();
            ++made;
            EXPECT_EQ(first->GetParams().chargeFrames, 40);
            EXPECT_GE(gunship->GetFrame(), EnemyLaserGunship::kSightFrames);
            EXPECT_TRUE(gunship->LaserSpent());
        }
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(gunship->GetLaser(), nullptr);
    // The turret held the player straight below: the aim is the negated direction to it.
    EXPECT_NEAR(gunship->GetAim(), -1.5f + 2.0f, 0.05f);
}

TEST_F(LaserGunshipTest, WithoutItsTurretTheGunFiresAlongZeroAndTheLaserNeverCharges) {
    // This model has a muzzle but no turret node. Create is called directly because the Gunship
    // helper would substitute one of the fixture's complete models.
    const std::int32_t bare = BuildModel({{txt::LaserGunshipMuzzle, {0, 0, -3}}});
    rig->player->SetXY(320.0f, 460.0f);
    SetGame(2, 2);
    AddFloor();
    auto gun = Take<EnemyLaserGunship>(EnemyLaserGunship::Create(
        Params(bare, {Txt(txt::KindLaserGunship), "g", "320", "100", "0", "5000", "0", "0", "10", "x"})));
    ASSERT_NE(gun, nullptr);
    ClearFired();
    Step(*gun);
    ASSERT_FALSE(Bullets().empty());
    EXPECT_EQ(Bullets()[0]->GetType(), 401);
    EXPECT_NEAR(Bullets()[0]->GetAngle(), 0.0f, 1e-6f);
    auto laser = Take<EnemyLaserGunship>(EnemyLaserGunship::Create(
        Params(bare, {Txt(txt::KindLaserGunshipLaser), "l", "320", "100", "0", "5000", "0", "0", "10", "x"})));
    ASSERT_NE(laser, nullptr);
    StepFor(*laser, 200);
    // The aim counter staying at 0 shows that sight of the player is never built up without a
    // turret, so the charge cannot begin.
    EXPECT_EQ(laser->GetAimCounter(), 0);
    EXPECT_FALSE(laser->LaserSpent());
}

TEST_F(LaserGunshipTest, KilledWhileItsLaserChargesTheLaserGoesWithIt) {
    rig->player->SetXY(320.0f, 400.0f);
    auto gunship = Gunship(3, Command(true, "320", "100", "5000"));
    // The frame limit ends the loop if no laser appears, and the assertion below then reports it.
    while (gunship->GetLaser() == nullptr && gunship->GetFrame() < 600) {
        Step(*gunship);
        StepFired();
    }
    // The pointer is saved before the kill because the gunship drops its own reference then. The
    // laser can still be asked whether it is dead, as the fired list keeps it.
    BendingLaser* laser = gunship->GetLaser();
    ASSERT_NE(laser, nullptr);
    gunship->Kill();
    EXPECT_TRUE(gunship->IsDead());
    EXPECT_TRUE(laser->IsDead());
    EXPECT_EQ(gunship->GetLaser(), nullptr);
}

} // namespace
