// Owners and their attack objects in the session's lists: a test enemy fires each kind, the
// session steps both, and either side may go first (a stage clear deleting the objects while
// their owner stays, the owner dying while its objects fly on, the cancel of every enemy-side
// object); nobody touches what is gone. Meant for the sanitizer runs as much as for the checks.
#include "Game/Character/AttackRig.h"
#include "Game/Character/AttackTestEnemy.h"

#include "Game/Character/Enemy/EnemyBeamWheel.h"
#include "Game/CharacterFactory.h"
#include "Game/ModelTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const AttackKind kKinds[] = {AttackKind::Shockwave,  AttackKind::LightningLink, AttackKind::BulletChain,
                             AttackKind::TrackLaser, AttackKind::LinkBeam,      AttackKind::TimedBeam};

class AttackOwnershipTest : public ::testing::TestWithParam<AttackKind> {
protected:
    void SetUp() override {
        rig.PlacePlayer(600.0f, 20.0f, false);
    }

    // An owner at (320, 240) with parts at (200, 240) and (440, 240), in the enemy list.
    AttackTestEnemy* AddOwner(bool keepOnStage) {
        const std::int32_t node = rig.AddNode(320.0f, 240.0f, "owner");
        rig.AddNode(200.0f, 240.0f, "a", node);
        rig.AddNode(440.0f, 240.0f, "b", node);
        auto* owner = new AttackTestEnemy(GetParam(), node);
        if (keepOnStage)
            owner->SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
        rig.session.enemies.push_back(owner);
        return owner;
    }
    // One frame of the session's list passes, drawing included.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            std::vector<Enemy*> removed;
            rig.session.UpdateEnemies(removed, false);
            rig.session.DeleteRemoved(removed);
            rig.session.UpdateEnemyObjects();
            rig.session.DrawEnemyObjects();
        }
    }

    AttackRig rig;
};

TEST_P(AttackOwnershipTest, AnOwnerOutlivesItsObjectsAcrossAStageClear) {
    AttackTestEnemy* owner = AddOwner(true);
    Frames(30);
    ASSERT_TRUE(owner->Fired());
    ASSERT_NE(owner->Shot(), nullptr);
    EXPECT_EQ(rig.session.enemyObjects.size(), 1u);
    rig.session.ClearObjects(true);
    EXPECT_TRUE(rig.session.enemyObjects.empty());
    EXPECT_EQ(owner->Shot(), nullptr);
    // The owner goes on steering nothing.
    Frames(100);
    EXPECT_EQ(rig.session.enemies.size(), 1u);
}

TEST_P(AttackOwnershipTest, ObjectsFlyOnSafelyAfterTheirOwnerAndItsNodesAreGone) {
    AttackTestEnemy* owner = AddOwner(false);
    Frames(30);
    ASSERT_NE(owner->Shot(), nullptr);
    owner->SetDead();
    Frames(1);
    EXPECT_TRUE(rig.session.enemies.empty());
    // No node of the owner is left for the objects to read; they keep running, harmless.
    Frames(200);
    rig.session.CancelObjects(-1, true);
    Frames(50);
    rig.session.ClearObjects(true);
    EXPECT_TRUE(rig.session.enemyObjects.empty());
}

TEST_P(AttackOwnershipTest, TheOwnerEndsAndKillsItsObjectOrItEndsItself) {
    AttackTestEnemy* owner = AddOwner(false);
    Frames(400);
    EXPECT_EQ(owner->Shot(), nullptr);
    EXPECT_TRUE(rig.session.enemyObjects.empty());
}

TEST_P(AttackOwnershipTest, CancellingTheEnemySideEndsTheObject) {
    AttackTestEnemy* owner = AddOwner(false);
    Frames(30);
    ASSERT_NE(owner->Shot(), nullptr);
    rig.session.CancelObjects(-1, true);
    Frames(400);
    EXPECT_EQ(owner->Shot(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AttackOwnershipTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<AttackKind>& info) {
                             return AttackKindName(info.param);
                         });

// A wheel whose spokes the session cancels and deletes goes on and ends without touching them.
TEST(AttackOwnershipWheelTest, AWheelWhoseSpokesWereCancelledAndDeleted) {
    AttackRig rig(3);
    rig.PlacePlayer(600.0f, 20.0f, false);
    const std::int32_t model = gGraphicsDevice.CreateNode();
    for (const TextId part : {txt::BeamWheelHubPart, txt::BeamWheelSpokePart}) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        gGraphicsDevice.GetNode(id)->SetName(Txt(part));
        gGraphicsDevice.GetNode(id)->SetParent(gGraphicsDevice.GetNode(model), false);
    }
    rig.session.models->entries[Txt(txt::KindBeamWheel)] = model;
    Character* made = CharacterFactory::Create(
        {Txt(txt::KindBeamWheel), "wheel", "240", "6", "100", "0", "0.01", Txt(txt::EnemyTagDifficulty3)},
        *rig.session.models);
    auto* wheel = dynamic_cast<EnemyBeamWheel*>(made);
    ASSERT_NE(wheel, nullptr);
    rig.session.enemies.push_back(wheel);
    const auto frames = [&rig](int n) {
        for (int i = 0; i < n; ++i) {
            std::vector<Enemy*> removed;
            rig.session.UpdateEnemies(removed, false);
            rig.session.DeleteRemoved(removed);
            rig.session.UpdateEnemyObjects();
        }
    };
    frames(10);
    EXPECT_EQ(rig.session.enemyObjects.size(), 6u);
    rig.session.CancelObjects(-1, true);
    frames(5);
    rig.session.ClearObjects(true);
    for (const ObjectRef<LinkBeam>& spoke : wheel->GetSpokes())
        EXPECT_EQ(spoke.Get(), nullptr);
    frames(60);
    EXPECT_EQ(rig.session.enemyObjects.size(), 6u);
    wheel->SetDead();
    frames(1);
    EXPECT_TRUE(rig.session.enemies.empty());
    rig.session.ClearObjects(true);
    rig.session.models->entries.clear();
}

} // namespace
