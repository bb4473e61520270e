// The shockwave: its glide, swell, hold and collapse by frame, the hit circle, the items it
// scatters within its radius, the sphere mesh it draws with, and its shrink on Vanish.
#include "Game/Character/Shockwave.h"
#include "Game/Character/AttackRig.h"

#include "Graphics/MeshNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The tests step a wave frame by frame and compare its position, hit circle and scale with
// TrackAt, which gives the centre in x and y and the radius in z for a frame. A wave starts at the
// source node at (100, 100), reaches (320, 240) at frame 30 and dies at frame 170. Tests not about
// contact keep the player far off at (600, 20). Vanish takes away the hit circle and the items but
// leaves the end frame as it is. This tolerance is in pixels.
constexpr float kTolerance = 0.05f;

// A circle keeps its radius in the x of its second point. With no shape the result is -1, which
// cannot pass for a real radius, not even for the zero radius of the last frame.
float HitRadius(const Shockwave& wave) {
    const auto& shapes = wave.GetHitArea().Shapes();
    return shapes.empty() ? -1.0f : shapes[0].worldPoints[1].x;
}

class ShockwaveTest : public ::testing::Test {
protected:
    // The parameters are taken by value, so setting the source node does not touch the caller's
    // copy. The caller owns the wave.
    std::unique_ptr<Shockwave> Make(ShockwaveParams params = ShockwaveParams()) {
        params.sourceNode = source;
        return std::unique_ptr<Shockwave>(Shockwave::Create(params));
    }

    AttackRig rig;
    // Must stay below the rig: members are initialised in the order they are declared, and AddNode
    // needs a finished rig.
    std::int32_t source = rig.AddNode(100.0f, 100.0f);
};

TEST_F(ShockwaveTest, GlidesSwellsHoldsCollapsesAndDiesAtTheEndFrame) {
    rig.PlacePlayer(600.0f, 20.0f);
    auto wave = Make();
    EXPECT_NEAR(wave->GetX(), 100.0f, kTolerance);
    EXPECT_NEAR(wave->GetY(), 100.0f, kTolerance);
    ASSERT_EQ(wave->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(wave->GetHitArea().Shapes()[0].type, kHitCircle);

    struct Row {
        std::int32_t frame;
        // Negative: only checked to lie between start radius and full radius.
        float radius;
        bool atTarget;
        bool dead;
    };
    // The frames must rise, since one wave is stepped through all rows. The radius is 6 up to
    // frame 30, full at 100 from 50 to 150, and back to 0 at 170.
    const Row rows[] = {
        {1, 6.0f, false, false},    {15, 6.0f, false, false},  {30, 6.0f, true, false},
        {40, -1.0f, true, false},   {50, 100.0f, true, false}, {100, 100.0f, true, false},
        {150, 100.0f, true, false}, {160, -1.0f, true, false}, {169, -1.0f, true, false},
        {170, 0.0f, true, true},
    };
    for (const Row& row : rows) {
        while (wave->GetFrame() < row.frame)
            AttackRig::Step(*wave);
        SCOPED_TRACE(::testing::Message() << "frame " << row.frame);
        const plat::Vec3 track = wave->TrackAt(static_cast<float>(row.frame));
        EXPECT_NEAR(wave->GetX(), track.x, kTolerance);
        EXPECT_NEAR(HitRadius(*wave), track.z, kTolerance);
        if (row.radius >= 0.0f)
            EXPECT_NEAR(track.z, row.radius, kTolerance);
        else
            EXPECT_TRUE(track.z > 0.0f && track.z < 100.0f) << track.z;
        if (row.atTarget) {
            EXPECT_NEAR(wave->GetX(), 320.0f, kTolerance);
            EXPECT_NEAR(wave->GetY(), 240.0f, kTolerance);
        } else {
            EXPECT_LT(wave->GetX(), 320.0f);
        }
        // The drawn scale follows the radius at 0.012 per pixel, so the full 100 gives 1.2.
        EXPECT_NEAR(wave->GetScale().x, track.z * 0.012f, 1e-4f);
        EXPECT_EQ(wave->IsDead(), row.dead);
    }
}

TEST_F(ShockwaveTest, ScattersItemsOfFortyWithinItsRadiusEveryThirdFrameFromArrival) {
    rig.PlacePlayer(600.0f, 20.0f);
    auto wave = Make();
    // Each item place is the update's first two draws from the game generator, in the order u1,
    // u2 (whatever the item itself draws afterwards).
    std::vector<DroppedItem> want;
    while (!wave->IsDead()) {
        // Copied anew before each step, so that the copy replays this step's draws however many
        // the previous item took.
        RandomGenerator expected = gGameRandom;
        const std::size_t before = rig.ItemCount();
        AttackRig::Step(*wave);
        const std::int32_t f = wave->GetFrame();
        SCOPED_TRACE(::testing::Message() << "frame " << f);
        // Frame 31 is the first after arrival, and 31 % 3 is 1, so the rhythm starts there.
        const bool itemFrame = f >= 31 && f % 3 == 1;
        ASSERT_EQ(rig.ItemCount(), before + (itemFrame ? 1u : 0u));
        if (itemFrame) {
            const plat::Vec3 p = wave->TrackAt(static_cast<float>(f));
            const float u1 = expected.NextFloat(-1.0f, 1.0f);
            const float u2 = expected.NextFloat(-1.0f, 1.0f);
            // The first draw moves the item along y and the second along x, each by up to one
            // radius on its own axis.
            want.push_back({p.x + u2 * p.z, p.y + u1 * p.z, 40});
            const DroppedItem got = rig.Items().back();
            EXPECT_EQ(got.value, 40);
            EXPECT_NEAR(got.x, want.back().x, 1e-3f);
            EXPECT_NEAR(got.y, want.back().y, 1e-3f);
        }
    }
    EXPECT_EQ(wave->GetFrame(), 170);
    // Frames 31, 34, ... 169.
    EXPECT_EQ(want.size(), 47u);
}

TEST_F(ShockwaveTest, TouchesThePlayerInsideItsRadiusUntilCancelled) {
    // The player's box reaches to 58 pixels below the target; the swell passes that radius.
    rig.PlacePlayer(320.0f, 300.0f);
    auto wave = Make();
    while (wave->GetFrame() < 60) {
        const bool touched = AttackRig::Step(*wave);
        const float r = wave->TrackAt(static_cast<float>(wave->GetFrame())).z;
        SCOPED_TRACE(::testing::Message() << "frame " << wave->GetFrame() << " radius " << r);
        // Radii between 57 and 59 are left unchecked, because contact at about 58 depends on
        // rounding.
        if (r < 57.0f) {
            EXPECT_FALSE(touched);
        } else if (r > 59.0f) {
            EXPECT_TRUE(touched);
        }
    }
    EXPECT_TRUE(AttackRig::Step(*wave));
    // The step before this one still touches at full radius, so the miss that follows is due to
    // Vanish alone.
    wave->Vanish();
    EXPECT_FALSE(AttackRig::Step(*wave));
}

TEST_F(ShockwaveTest, VanishShrinksItAwayInThirtyFramesWithoutItemsOrHitShape) {
    rig.PlacePlayer(600.0f, 20.0f);
    auto wave = Make();
    while (wave->GetFrame() < 60)
        AttackRig::Step(*wave);
    // Counted before Vanish, so an item dropped by Vanish itself would show up as well.
    const std::size_t items = rig.ItemCount();
    wave->Vanish();
    EXPECT_TRUE(wave->IsCancelled());
    EXPECT_TRUE(wave->GetHitArea().Shapes().empty());
    AttackRig::Step(*wave);
    EXPECT_LT(wave->GetScale().x, 100.0f * 0.012f);
    while (wave->GetFrame() < 90)
        AttackRig::Step(*wave);
    // Thirty frames after the call at frame 60 the scale is zero, yet the wave stays at its target
    // and lives on to frame 170.
    EXPECT_NEAR(wave->GetScale().x, 0.0f, 1e-5f);
    EXPECT_NEAR(wave->GetX(), 320.0f, kTolerance);
    while (wave->GetFrame() < 169)
        AttackRig::Step(*wave);
    EXPECT_FALSE(wave->IsDead());
    EXPECT_EQ(rig.ItemCount(), items);
    AttackRig::Step(*wave);
    EXPECT_TRUE(wave->IsDead());
}

TEST_F(ShockwaveTest, BuildsATwentySixBySixteenSphereUnderTheBulletsLayerAndFreesIt) {
    // The ids are kept outside the block so the nodes can be looked up again after the wave is
    // destroyed.
    std::int32_t own = -1, sphere = -1, copy = -1;
    {
        auto wave = Make();
        own = wave->GetNodeId();
        sphere = wave->GetSphereNode(0);
        copy = wave->GetSphereNode(1);
        SceneNode* ownNode = gGraphicsDevice.GetNode(own);
        ASSERT_NE(ownNode, nullptr);
        EXPECT_EQ(ownNode->GetParent(), rig.Camera());
        ASSERT_NE(gGraphicsDevice.GetNode(sphere), nullptr);
        ASSERT_NE(gGraphicsDevice.GetNode(copy), nullptr);
        EXPECT_EQ(gGraphicsDevice.GetNode(sphere)->GetParent(), ownNode);
        EXPECT_EQ(gGraphicsDevice.GetNode(copy)->GetParent(), ownNode);

        MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(sphere));
        ASSERT_NE(mesh, nullptr);
        // The mesh has to be built before its groups hold any counts.
        ASSERT_TRUE(mesh->Rebuild());
        int triangles = 0, lastVertex = 0;
        for (const MeshGroup& g : mesh->Groups()) {
            triangles += g.triangleCount;
            // The highest vertex end over all groups gives the number of vertices, also when
            // groups share some of them.
            lastVertex = std::max(lastVertex, g.firstVertex + g.vertexCount);
        }
        // 26 x 26 vertices, two triangles for each of the 25 x 25 quads.
        EXPECT_EQ(lastVertex, 676);
        EXPECT_EQ(triangles, 1250);

        // The second sphere turns twice as fast and is scaled down once the wave has arrived.
        while (wave->GetFrame() < 31)
            AttackRig::Step(*wave);
        EXPECT_FLOAT_EQ(gGraphicsDevice.GetNode(copy)->GetScale().x, 0.8f);
    }
    // A freed id looks up as null, so this shows that the wave took its own node and both spheres
    // with it.
    EXPECT_EQ(gGraphicsDevice.GetNode(own), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(sphere), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(copy), nullptr);
}

} // namespace
