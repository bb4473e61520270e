// The homing trail shot: speed from its track, turning toward the player inside its window, the
// trail it drags, its ending with one item, and its removal far off screen.
#include "Game/Character/HomingTrailShot.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/PolygonBatch.h"
#include "Visual/VisualEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Angles are counted in half-turns and 1.0 points along +x, so a full circle is 2.0. The shots are
// locals of each test and are destroyed before the fixture's rig and item log.
class HomingTrailShotTest : public ::testing::Test {
protected:
    // The player lies 0.9 of a half-turn from the shot's heading, farther than any window turns.
    void SetUp() override {
        float x = 0.0f;
        float y = 0.0f;
        PolarToXY(0.1f, 300.0f, &x, &y);
        rig.PlacePlayer(320.0f + x, 100.0f + y);
    }

    // A shot at (320, 100) heading +x at the given constant speed.
    static std::unique_ptr<HomingTrailShot> Make(float speed, std::int32_t start = 0, std::int32_t end = 100) {
        HomingTrailShotParams p;
        p.startAngle = 1.0f;
        p.homingStart = start;
        p.homingEnd = end;
        // At speed 0 the track gets no keys at all, and the shot then stays where SetXY puts it.
        // Otherwise two equal keys far apart give the same speed everywhere between them.
        if (speed != 0.0f) {
            p.speedTrack.AddPositionKeyAt(0.0f, {speed, 0.0f, 0.0f});
            p.speedTrack.AddPositionKeyAt(10000.0f, {speed, 0.0f, 0.0f});
        }
        auto shot = std::unique_ptr<HomingTrailShot>(HomingTrailShot::Create(p));
        // Moving the shot after Create does not rewrite the trail points filled at launch; the
        // trail test below relies on those old points.
        shot->SetXY(320.0f, 100.0f);
        return shot;
    }

    GameObjectRig rig;
    ItemLog items;
};

TEST_F(HomingTrailShotTest, TurnsTowardThePlayerOnlyInsideItsWindow) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t start;
        std::int32_t end;
        // Frames (1-based) on which the heading changed.
        int first;
        int last;
        float step;
    };
    // The heading changes on frame f while start <= f < end, so a window of 10 to 20 turns on
    // frames 10 to 19. The step is 0.003 x (difficulty + 1): difficulty 3 gives 0.012. The largest
    // total is 59 x 0.012 = 0.708, below the 0.9 to the player, so no case reaches the player's
    // direction and stops early.
    const Case cases[] = {{0, 0, 100, 1, 99, 0.003f}, {3, 0, 60, 1, 59, 0.012f}, {2, 10, 20, 10, 19, 0.009f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        rig.session.difficulty = c.difficulty;
        // Speed 0 keeps the shot in place, so the direction to the player does not drift while the
        // frames run.
        auto shot = Make(0.0f, c.start, c.end);
        // Stays -1 if the shot never turns, which matches no expected frame.
        int first = -1;
        int last = -1;
        for (int f = 1; f <= 150; ++f) {
            const float before = shot->GetHeading();
            shot->Step();
            const float turn = shot->GetHeading() - before;
            if (turn != 0.0f) {
                if (first < 0)
                    first = f;
                last = f;
                EXPECT_NEAR(std::fabs(turn), c.step, 1e-6f) << f;
            }
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(HomingTrailShotTest, SpeedComesFromTheTrackAndTheTrailFollows) {
    auto still = Make(0.0f, 0, 0);
    for (int i = 0; i < 10; ++i)
        still->Step();
    EXPECT_FLOAT_EQ(still->GetX(), 320.0f);
    EXPECT_FLOAT_EQ(still->GetY(), 100.0f);
    // The shot never moved, so its newest trail points coincide and give no direction to derive.
    EXPECT_TRUE(still->GetTrailPoint(0).degenerate);

    auto shot = Make(4.0f, 0, 0);
    for (int i = 0; i < 3; ++i)
        shot->Step();
    EXPECT_NEAR(shot->GetX(), 332.0f, 1e-3f);
    // Index 0 is the newest point: three steps of 4 leave 332, 328, 324. The direction points back
    // along the trail, hence -1 for a shot flying toward +x.
    const HomingTrailShot::TrailPoint& head = shot->GetTrailPoint(0);
    EXPECT_FALSE(head.degenerate);
    EXPECT_NEAR(head.directionX, -1.0f, 1e-5f);
    EXPECT_NEAR(head.normalY, 1.0f, 1e-5f);
    EXPECT_NEAR(shot->GetTrailPoint(2).x, 324.0f, 1e-3f);
    // Older entries still hold the launch point: the origin, as there is no source node.
    EXPECT_FLOAT_EQ(shot->GetTrailPoint(19).x, 0.0f);
    EXPECT_FLOAT_EQ(shot->GetTrailPoint(19).y, 0.0f);
}

TEST_F(HomingTrailShotTest, EndLeavesOneItemFadesAndFinishes) {
    auto shot = Make(0.0f, 0, 0);
    shot->Step();
    // The player stays on the shot from here on, so the false results during the fade come from
    // the state and not from distance.
    rig.PlacePlayer(320.0f, 100.0f);
    EXPECT_TRUE(shot->Step());
    // Only the first of these three calls may leave an item; the other two find the shot already
    // ending.
    shot->End();
    shot->End();
    shot->Vanish();
    const std::vector<AttackItemDrop> dropped = items.Take();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].worth, 100);
    EXPECT_EQ(shot->GetState(), HomingTrailShot::kEnding);
    struct Frame {
        int update;
        std::int32_t state;
        float alpha;
    };
    // Alpha after update n is (31 - n) / 30: 1 at the first, 1/30 at the 30th and 0 at the 31st,
    // where the state moves on. Death takes one more Step.
    const Frame frames[] = {{1, 1, 1.0f}, {2, 1, 29.0f / 30.0f}, {30, 1, 1.0f / 30.0f}, {31, 2, 0.0f}};
    int at = 0;
    for (const Frame& f : frames) {
        while (at < f.update) {
            EXPECT_FALSE(shot->Step());
            ++at;
        }
        EXPECT_EQ(shot->GetState(), f.state) << f.update;
        EXPECT_NEAR(shot->GetAlpha(), f.alpha, 1e-6f) << f.update;
        EXPECT_FALSE(shot->IsDead());
    }
    shot->Step();
    EXPECT_TRUE(shot->IsDead());
    EXPECT_TRUE(items.Take().empty());
}

TEST_F(HomingTrailShotTest, FarOffScreenAfterItsWindowTheShotIsRemovedWithoutItem) {
    auto shot = Make(20.0f, 0, 10);
    int frames = 0;
    // The cap of 100 ends the loop if the shot is never removed. At 20 pixels a frame from x = 320
    // it needs at least 22 steps to get beyond 740.
    while (!shot->IsDead() && frames < 100) {
        shot->Step();
        ++frames;
    }
    EXPECT_TRUE(shot->IsDead());
    EXPECT_GT(shot->GetX(), 740.0f);
    EXPECT_TRUE(items.Take().empty());
    // Inside its window it is not removed however far it flies.
    auto early = Make(2000.0f, 0, 50);
    early->Step();
    EXPECT_FALSE(early->IsDead());
}

TEST_F(HomingTrailShotTest, LaunchBurstAndDrawing) {
    // The effects visual has to be there before Create, because the burst is started by the launch
    // and not by a later Step.
    VisualEffects* effects = rig.AddVisual<VisualEffects>(Txt(txt::VisualNameEffects));
    ASSERT_NE(effects, nullptr);
    HomingTrailShotParams p;
    p.colour = 0xFF20C0FFu;
    p.startAngle = 0.25f;
    std::unique_ptr<HomingTrailShot> shot(HomingTrailShot::Create(p));
    ASSERT_EQ(effects->bursts.size(), 1u);
    EXPECT_EQ(effects->bursts[0].colour, 0xFF20C0FFu);
    EXPECT_FLOAT_EQ(effects->bursts[0].size, 90.0f);
    EXPECT_EQ(effects->bursts[0].life, 25);
    EXPECT_FLOAT_EQ(effects->bursts[0].angle, 0.25f);
    ClearSpriteLayers({16});
    shot->Draw2D();
    EXPECT_EQ(QueuedSprites(16).size(), 1u);
    // The batches belong to the global device and outlive this test, so they are emptied for
    // whichever test draws next.
    gGraphicsDevice.GetPolygonBatch(18)->Clear();
    ClearSpriteLayers({16});
}

} // namespace
