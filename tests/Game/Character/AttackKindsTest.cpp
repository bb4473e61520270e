// A test enemy fires every attack kind of this family from its model node, the objects run in the
// enemy-side list, and each ends as it should when told to vanish (as the list does when the
// owner dies or the script cancels), with the owner ending the ones that never end themselves.
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/GameObjectRig.h"
#include "Game/Character/HomingTrailShot.h"
#include "Game/Character/PatternBullet.h"
#include "Game/Character/SparkBeam.h"
#include "Game/Character/SplittingShot.h"

#include "Data/ObjectRef.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace {

// Fires one of each kind and ends the beams it keeps once they have finished.
class Battery : public TestShooter {
public:
    explicit Battery(std::int32_t muzzle) : muzzle_(muzzle) {}

    void FireAll() {
        AddChild(new PatternBullet(this, 0.0f, 20.0f, 13, 0, 1.5f, 2.0f, 0.0f, 0.0f, 32.0f, 9, 0));
        BendingLaserParams laser;
        laser.startAngle = 1.5f;
        laser.chargeFrames = 5;
        laserRef = BendingLaser::Create(muzzle_, laser);
        AddChild(laserRef.Get());
        SparkBeamParams spark;
        spark.sourceNode = muzzle_;
        spark.angle = 1.5f;
        spark.appearFrames = 5.0f;
        sparkRef = SparkBeam::Create(spark);
        AddChild(sparkRef.Get());
        EnergyOrbParams orb;
        orb.sourceNode = muzzle_;
        orb.growFrames = 5;
        AddChild(EnergyOrb::Create(orb));
        HomingTrailShotParams homing;
        homing.sourceNode = muzzle_;
        AddChild(HomingTrailShot::Create(homing));
        SplittingShotParams split;
        split.sourceNode = muzzle_;
        split.maySplit = 1;
        split.speed = 1.0f;
        split.angle = 1.5f;
        AddChild(SplittingShot::Create(split));
    }

    bool Update() override {
        if (BendingLaser* l = laserRef.Get()) {
            if (l->GetState() == BendingLaser::kCharged)
                l->Fire();
            if (l->GetState() == BendingLaser::kFinished)
                l->Kill();
        }
        if (SparkBeam* s = sparkRef.Get()) {
            if (s->GetState() == SparkBeam::kReady)
                s->Fire();
            if (s->GetState() == SparkBeam::kFinished)
                s->Kill();
        }
        return false;
    }

    ObjectRef<BendingLaser> laserRef;
    ObjectRef<SparkBeam> sparkRef;

private:
    std::int32_t muzzle_;
};

class AttackKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scene_.Open());
        muzzle_ = scene_.AddNode(320.0f, 100.0f);
        rig.PlacePlayer(40.0f, 440.0f);
        rig.session.difficulty = 2;
    }
    void TearDown() override { AttackScene::Close(); }

    // One object pass: every object steps, children join the list, dead ones are deleted.
    void ObjectPass() {
        auto& list = rig.session.enemyObjects;
        for (auto it = list.begin(); it != list.end(); ++it) {
            (*it)->Step();
            for (Character* child : (*it)->Children())
                list.push_back(child);
            (*it)->Children().clear();
        }
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->IsDead()) {
                delete *it;
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }

    AttackScene scene_;
    std::int32_t muzzle_ = -1;
    GameObjectRig rig;
    ItemLog items;
};

TEST_F(AttackKindsTest, EveryKindRunsAndEndsGracefullyWhenTheListIsCancelled) {
    auto battery = std::make_unique<Battery>(muzzle_);
    battery->FireAll();
    battery->HandOver(rig.session.enemyObjects);
    EXPECT_EQ(rig.session.enemyObjects.size(), 6u);
    for (int f = 0; f < 40; ++f) {
        battery->Step();
        ObjectPass();
    }
    ASSERT_NE(battery->laserRef.Get(), nullptr);
    EXPECT_EQ(battery->laserRef->GetState(), BendingLaser::kFiring);
    ASSERT_NE(battery->sparkRef.Get(), nullptr);
    EXPECT_EQ(battery->sparkRef->GetState(), SparkBeam::kFiring);
    // The splitting shot has thrown off copies by now.
    EXPECT_GT(rig.session.enemyObjects.size(), 6u);

    // The cancel: every object is told to vanish and leaves its items.
    items.Take();
    for (Character* object : rig.session.enemyObjects)
        static_cast<AttackObject*>(object)->Vanish();
    EXPECT_FALSE(items.Take().empty());
    for (int f = 0; f < 200 && !rig.session.enemyObjects.empty(); ++f) {
        battery->Step();
        ObjectPass();
    }
    // Every kind has ended: the beams through their owner, the rest by themselves.
    EXPECT_TRUE(rig.session.enemyObjects.empty());
    EXPECT_EQ(battery->laserRef.Get(), nullptr);
    EXPECT_EQ(battery->sparkRef.Get(), nullptr);
    battery->Step();
}

TEST_F(AttackKindsTest, AnOwnerDyingFirstLeavesItsObjectsSafeToRunAndDelete) {
    auto battery = std::make_unique<Battery>(muzzle_);
    battery->FireAll();
    battery->HandOver(rig.session.enemyObjects);
    for (int f = 0; f < 10; ++f) {
        battery->Step();
        ObjectPass();
    }
    // The owner and its model go; the objects stay in the list and run on.
    const std::size_t before = rig.session.enemyObjects.size();
    battery.reset();
    AttackScene::RemoveNode(muzzle_);
    EXPECT_EQ(rig.session.enemyObjects.size(), before) << "the owner took objects with it";
    std::map<const Character*, std::pair<float, float>> was;
    for (const Character* object : rig.session.enemyObjects)
        was[object] = {object->GetX(), object->GetY()};
    ObjectPass();
    // Within one pass an address in the list still names the object it named before.
    int movedOn = 0;
    for (const Character* object : rig.session.enemyObjects) {
        const auto it = was.find(object);
        if (it != was.end() && it->second != std::make_pair(object->GetX(), object->GetY()))
            ++movedOn;
    }
    EXPECT_GT(movedOn, 0) << "nothing moved on after its owner died";
    for (int f = 1; f < 30; ++f)
        ObjectPass();
    for (Character* object : rig.session.enemyObjects)
        object->Draw2D();
    rig.session.NextStage();
    DeleteObjects(rig.session.enemyObjects);
}

} // namespace
