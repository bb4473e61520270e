// The laser battleship: the commands its creator takes, its place on the course and removal, its
// turrets' bursts per difficulty, its lasers (one per muzzle slot, once each, on the side the
// command names), the stage script's attack and retreat counters, and its sinking wreck.
#include "Game/Character/Enemy/EnemyLaserBattleship.h"

#include "Game/Character/Enemy/EnemyBattleshipRig.h"

#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Each test builds one battleship on a movable course node, steps it frame by frame and reads what
// it did from the ship's getters and the fixture's list of fired objects. Control enters through
// two script counters: setting the attack counter starts the turrets and lasers, setting the
// retreat counter stops them. Bullets and lasers stay in the fired list until ClearFired, so
// totals cover the whole run since the last clear. Loops that run several cases in one test
// therefore clear the fired list and the counters before building the next ship.
class LaserBattleshipTest : public BattleshipTest {
protected:
    // The fixed angle token "0.5" is what the laser test reads back as the start angle, so the two
    // must change together.
    std::unique_ptr<EnemyLaserBattleship> Make(std::int32_t difficulty, const std::string& side = "1") {
        SetGame(1, difficulty);
        // Far enough left for the aft turrets to be on the field too.
        if (courseCamera == nullptr)
            MakeCourse(450.0f, 400.0f);
        // The course node survives from an earlier ship in the same test and may have been moved
        // since, so it is put back before the new ship is created on it.
        MoveCourse(450.0f, 400.0f);
        return Take<EnemyLaserBattleship>(
            EnemyLaserBattleship::Create(Params(model, Command(txt::KindLaserBattleship, {"course", side, "0.5"}))));
    }
    // The pointers are borrowed from the fired list and die with ClearFired. Finished lasers are
    // returned too, which the laser test needs: it checks their parameters after they are dead.
    std::vector<BendingLaser*> Lasers() const {
        std::vector<BendingLaser*> out;
        for (const auto& object : fired)
            if (auto* laser = dynamic_cast<BendingLaser*>(object.get()))
                out.push_back(laser);
        return out;
    }
    // The ship moves first and its shots and lasers after it, so a laser's state read after a
    // frame already includes that frame's own step.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
};

TEST_F(LaserBattleshipTest, CreatorDecisions) {
    struct Case {
        const char* what;
        bool camera;
        std::vector<std::string> more;
        bool made;
    } const cases[] = {
        {"course, side and angle", true, {"course", "0", "1.5"}, true},
        {"no scene camera", false, {"course", "0", "1.5"}, false},
        {"no such node", true, {"elsewhere", "0", "1.5"}, false},
        {"no angle", true, {"course", "0"}, false},
        {"nothing", true, {}, false},
    };
    // The case order exercises the camera handling: the first case builds the course, the second
    // destroys it, and the third builds it again. That way "no such node" is refused for its name
    // and not for a missing camera.
    for (const Case& c : cases) {
        SetGame(1, 2);
        if (c.camera && courseCamera == nullptr)
            MakeCourse(500.0f, 400.0f);
        if (!c.camera && courseCamera != nullptr) {
            gGraphicsDevice.DestroyNodeTree(courseCamera);
            // Resetting the index is what makes the next case with a camera build a new course
            // instead of using the destroyed node.
            courseCamera = nullptr;
        }
        auto ship = Take<EnemyLaserBattleship>(
            EnemyLaserBattleship::Create(Params(model, Command(txt::KindLaserBattleship, c.more))));
        ASSERT_EQ(ship != nullptr, c.made) << c.what;
        if (ship != nullptr) {
            EXPECT_FLOAT_EQ(ship->GetLaserAngle(), 1.5f);
            EXPECT_NEAR(ship->GetX(), 500.0f, 0.01f);
            EXPECT_NEAR(ship->GetY(), 400.0f, 0.01f);
            // The hull's polygon and its axis segment.
            EXPECT_EQ(ship->GetHitArea().Shapes().size(), 2u);
            EXPECT_EQ(ship->GetHitPoints(), 2500);
        }
    }
}

TEST_F(LaserBattleshipTest, ItFollowsItsCourseAndLeavesOncePastTheLeftEdge) {
    auto ship = Make(1);
    MoveCourse(300.0f, 420.0f);
    Frame(*ship);
    EXPECT_NEAR(ship->GetX(), 300.0f, 0.01f);
    EXPECT_NEAR(ship->GetY(), 420.0f, 0.01f);
    // The stern (hull part 4) is about 181 pixels right of the centre at this size.
    MoveCourse(-60.0f, 420.0f);
    Frame(*ship);
    EXPECT_FALSE(ship->IsDead());
    // With the stern about 181 pixels to the right, a centre at -60 leaves it near x 121, still on
    // the field, while -440 puts it near -259. The test brackets the removal edge and does not pin
    // its exact place.
    MoveCourse(-440.0f, 420.0f);
    Frame(*ship);
    EXPECT_TRUE(ship->IsDead());
}

// On difficulty 0 a burst holds no bullets, yet the turrets must still count their bursts and end
// in phase 3. On difficulty 3 one burst from each of the four turrets gives 4 * 7 = 28 bullets.
TEST_F(LaserBattleshipTest, EachTurretFiresThreeAimedBurstsOnceAttacking) {
    struct Case {
        std::int32_t difficulty;
        std::size_t perBurst;
        float speed;
    } const cases[] = {{0, 0, 0.0f}, {1, 3, 3.5f}, {2, 4, 4.5f}, {3, 7, 4.8f}};
    for (const Case& c : cases) {
        ClearFired();
        // An attack counter left at 1 by the previous case would let the new ship open fire during
        // the 60 frames that must stay quiet.
        rig->session.counters.Clear();
        auto ship = Make(c.difficulty);
        for (int f = 0; f < 60; ++f)
            Frame(*ship);
        EXPECT_TRUE(Bullets().empty()) << "no attack before the script allows it";
        SetCounter(Txt(txt::BattleshipAttack), 1);
        for (int f = 0; f < 400; ++f)
            Frame(*ship);
        const auto bullets = Bullets();
        EXPECT_EQ(bullets.size(), 4 * EnemyLaserBattleship::kBursts * c.perBurst) << c.difficulty;
        for (EnemyBullet* bullet : bullets) {
            EXPECT_EQ(bullet->GetType(), 222);
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ship->GetTurret(i).phase, 3) << c.difficulty;
            EXPECT_EQ(ship->GetTurret(i).bursts, EnemyLaserBattleship::kBursts);
        }
    }
}

TEST_F(LaserBattleshipTest, ItMakesOneLaserPerSlotUpToTheDifficultyEachOnceFromItsSide) {
    struct Case {
        std::int32_t difficulty;
        std::string side;
        std::size_t lasers;
        std::int32_t bends;
        float width;
    } const cases[] = {
        {0, "0", 1, 0, 5.0f}, {1, "1", 2, 1, 5.0f}, {2, "0", 3, 1, 10.0f}, {3, "1", 4, 1, 10.0f}};
    for (const Case& c : cases) {
        ClearFired();
        rig->session.counters.Clear();
        auto ship = Make(c.difficulty, c.side);
        SetCounter(Txt(txt::BattleshipAttack), 1);
        // A laser stays in its firing state for several frames, so a set counts it once. It has to
        // be sampled during the run, because at the end the lasers are dead.
        std::set<BendingLaser*> firing;
        for (int f = 0; f < 500; ++f) {
            Frame(*ship);
            for (BendingLaser* laser : Lasers())
                if (laser->GetState() == BendingLaser::kFiring)
                    firing.insert(laser);
        }
        const auto lasers = Lasers();
        ASSERT_EQ(lasers.size(), c.lasers) << c.difficulty;
        EXPECT_EQ(firing.size(), c.lasers);
        const float s = c.side == "0" ? -1.0f : 1.0f;
        for (std::size_t j = 0; j < lasers.size(); ++j) {
            const BendingLaserParams& p = lasers[j]->GetParams();
            EXPECT_FLOAT_EQ(p.startAngle, 0.5f);
            EXPECT_FLOAT_EQ(p.width, c.width);
            EXPECT_EQ(p.chargeFrames, 20);
            EXPECT_EQ(p.bendCount, c.bends);
            ASSERT_EQ(p.bendDistances.size(), 1u);
            // The distance grows with the slot: 40, 60, 80 and 100 for slots 0 to 3. One distance
            // is present even on difficulty 0, where the bend count is 0.
            EXPECT_FLOAT_EQ(p.bendDistances[0], 40.0f + 20.0f * static_cast<float>(j));
            // The axis runs from the stern to the bow: straight left (0, or 2 the other way round).
            EXPECT_NEAR(std::remainder(p.bendAngles[0] - 0.1f * s, 2.0f), 0.0f, 1e-4f);
            EXPECT_TRUE(ship->GetSlot(j).used);
            EXPECT_EQ(ship->GetSlot(j).laser.Get(), nullptr) << "let go once done";
            EXPECT_TRUE(lasers[j]->IsDead());
        }
        for (std::size_t j = lasers.size(); j < 4; ++j)
            EXPECT_FALSE(ship->GetSlot(j).used);
    }
}

TEST_F(LaserBattleshipTest, RetreatEndsTheFiringLasersAndTakesTheHitShapesAway) {
    auto ship = Make(3);
    SetCounter(Txt(txt::BattleshipAttack), 1);
    // The empty check must come first, since there is no first laser to ask until the ship has
    // made one.
    while (Lasers().empty() || Lasers()[0]->GetState() != BendingLaser::kFiring)
        Frame(*ship);
    SetCounter(Txt(txt::BattleshipRetreat), 1);
    // The count is taken before the first step that sees the retreat counter, so a bullet fired on
    // that very frame would also fail the final comparison.
    const std::size_t bullets = Bullets().size();
    Frame(*ship);
    EXPECT_TRUE(ship->GetHitArea().Shapes().empty());
    for (BendingLaser* laser : Lasers())
        EXPECT_NE(laser->GetState(), BendingLaser::kFiring);
    for (int f = 0; f < 100; ++f)
        Frame(*ship);
    EXPECT_EQ(Bullets().size(), bullets);
}

TEST_F(LaserBattleshipTest, ItsWreckSinksFor240FramesWithTenBlastsAtShuffledPoints) {
    auto ship = Make(2);
    SetCounter(Txt(txt::BattleshipAttack), 1);
    for (int f = 0; f < 30; ++f)
        Frame(*ship);
    ship->Die();
    EXPECT_FALSE(ship->IsDead());
    EXPECT_TRUE(ship->GetHitArea().Shapes().empty());
    std::set<std::int32_t> nodes;
    const auto& blasts = ship->GetBlasts();
    for (std::size_t n = 0; n < blasts.size(); ++n) {
        // The windows do not overlap: blast 0 falls on frames 5 to 20, blast 1 on 30 to 45. The
        // blasts thus stay in order whatever the random part gives.
        EXPECT_GE(blasts[n].frame, 25 * static_cast<std::int32_t>(n) + 5);
        EXPECT_LE(blasts[n].frame, 25 * static_cast<std::int32_t>(n) + 20);
        EXPECT_NE(blasts[n].node, -1);
        nodes.insert(blasts[n].node);
    }
    // The set drops repeats, so equal sizes mean no two blasts share a node.
    EXPECT_EQ(nodes.size(), blasts.size());
    const std::size_t bullets = Bullets().size();
    // The limit of 1000 lies far above the expected count, so a result equal to kSinkFrames shows
    // that the wreck ended by itself.
    EXPECT_EQ(StepFor(*ship, 1000), EnemyLaserBattleship::kSinkFrames);
    EXPECT_EQ(Bullets().size(), bullets) << "a wreck does not attack";
}

} // namespace
