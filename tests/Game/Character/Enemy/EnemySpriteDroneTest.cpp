// The sprite drone's shape table (with the rows the table leaves out), its flight and bounds, and
// the sprite burst's sizes, score item and split into three bullets per size class and difficulty.
#include "Game/Character/Enemy/EnemySpriteBurst.h"
#include "Game/Character/Enemy/EnemySpriteDrone.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/TextIds.h"
#include "Game/Character/Item.h"
#include "Game/GameSession.h"

#include <cmath>
#include <numbers>

namespace {

// Checks drones and bursts that are constructed straight from command tokens, without a creator
// call. The drone tests compare what the constructor derives from type, variant and phase, then
// step drones across the bounds. The burst tests look at the score item that creation puts into
// the session, then at the bullets a killed burst hands over on its next step. Directions count in
// half turns with 0 flying left, 0.5 up, 1 right and 1.5 down, while y grows downwards.
class SpriteDroneTest : public EnemyKindTest {
protected:
    static SpawnParameters Drone(int type, int variant, int phase, int x, int y) {
        const std::string kind = Txt(txt::KindSpriteDrone);
        // The kind fills the first two tokens, and the constructor reads the rest by place: type,
        // variant, phase, then position.
        return Params(-1, {kind, kind, std::to_string(type), std::to_string(variant), std::to_string(phase),
                           std::to_string(x), std::to_string(y)});
    }
    static SpawnParameters Burst(int x, int y, int size, float direction, float speed) {
        const std::string kind = Txt(txt::KindSpriteBurst);
        // Here the position comes before the size, unlike the drone's command, and direction and
        // speed close the list.
        return Params(-1, {kind, kind, std::to_string(x), std::to_string(y), std::to_string(size),
                           std::to_string(direction), std::to_string(speed)});
    }
    void ClearItems() {
        // The session's list holds raw pointers, so the items are deleted first and the list
        // emptied after; otherwise it would keep dangling entries. Without this the check for
        // exactly one item would also count those of earlier cases.
        for (Item* item : rig->session.scoreItems)
            delete item;
        rig->session.scoreItems.clear();
    }
};

TEST_F(SpriteDroneTest, TheShapeTableGivesCellSpeedOffsetAndSegment) {
    struct Case {
        int type, variant;
        // The offset is added to the commanded position, so type 2 variant 0 asked for at (300,
        // 200) starts at (296, 204).
        float offsetX, offsetY, speed;
        std::int32_t cell, id;
        float x1, y1, x2, y2;
    };
    // Phase 0: the swept rows fly straight; the fixed-angle rows keep their angle.
    const float a23 = 0.06f * std::numbers::pi_v<float>;
    // 0.1 half turns in radians. Type 4 variant 4 turns its segment by this and cuts each
    // coordinate towards zero: -7 and 10 along the line become the ends (-6, -2) and (9, 3).
    const float a45 = 0.1f * std::numbers::pi_v<float>;
    // Columns follow the struct: type, variant, offset, speed, cell, shape id, then both segment
    // ends relative to the drone. For type 2 variant 5, at -0.08 half turns, the ends -16 and 32
    // become (-15, 3) and (30, -7).
    const Case cases[] = {
        {1, 3, 0, 0, 18, 71, 0, -18, 0, 4, 0},
        {2, 0, -4, 4, 16, 72, 0, -16, 0, 30, 0},
        {2, 1, -4, -4, 16, 72, 0, -16, 0, 30, 0},
        {2, 2, 0, -3, 16, 73, 2, -16, 0, 32, 0},
        {2, 5, 0, 3, 16, 74, 2, std::trunc(-16 * std::cos(-0.08f * std::numbers::pi_v<float>)),
         std::trunc(-16 * std::sin(-0.08f * std::numbers::pi_v<float>)),
         std::trunc(32 * std::cos(-0.08f * std::numbers::pi_v<float>)),
         std::trunc(32 * std::sin(-0.08f * std::numbers::pi_v<float>))},
        {3, 1, 4, -7, 15, 66, 0, -15, 0, 15, 0},
        {3, 2, 3, -12, 15, 65, 2, -15, 0, 15, 0},
        {4, 0, 4, 7, 12, 66, 0, -15, 0, 15, 0},
        {4, 3, 0, 0, 9, 65, 2, std::trunc(-9 * std::cos(-a23)), std::trunc(-9 * std::sin(-a23)),
         std::trunc(15 * std::cos(-a23)), std::trunc(15 * std::sin(-a23))},
        {4, 4, 0, 0, 7, 61, 2, std::trunc(-7 * std::cos(a45)), std::trunc(-7 * std::sin(a45)),
         std::trunc(10 * std::cos(a45)), std::trunc(10 * std::sin(a45))},
        // Rows the table leaves out take the row of unknown shapes.
        {0, 0, 0, 0, 20, 70, 0, -20, 0, 2, 0},
        {2, 6, 0, 0, 20, 70, 0, -20, 0, 2, 0},
        {2, -1, 0, 0, 20, 70, 0, -20, 0, 2, 0},
        {3, 4, 0, 0, 20, 70, 0, -20, 0, 2, 0},
        {4, 7, 0, 0, 20, 70, 0, -20, 0, 2, 0},
    };
    for (const Case& c : cases) {
        EnemySpriteDrone drone(Drone(c.type, c.variant, 0, 300, 200));
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.variant);
        EXPECT_EQ(drone.GetSpriteCell(), c.cell) << what;
        EXPECT_FLOAT_EQ(drone.GetX(), 300 + c.offsetX) << what;
        EXPECT_FLOAT_EQ(drone.GetY(), 200 + c.offsetY) << what;
        // The table's speed is the length of the velocity, so the check holds for the angled rows
        // as well as the straight ones.
        EXPECT_NEAR(std::hypot(drone.GetVelocityX(), drone.GetVelocityY()), c.speed, 1e-4f) << what;
        ASSERT_EQ(drone.GetHitArea().Shapes().size(), 1u) << what;
        const HitShape& shape = drone.GetHitArea().Shapes()[0];
        EXPECT_EQ(shape.id, c.id) << what;
        // The segment's quad is centred on the segment: its corner pairs average to the ends.
        const HitPoint* p = shape.localPoints;
        EXPECT_NEAR((p[0].x + p[1].x) / 2, c.x1, 1e-3f) << what;
        EXPECT_NEAR((p[0].y + p[1].y) / 2, c.y1, 1e-3f) << what;
        EXPECT_NEAR((p[2].x + p[3].x) / 2, c.x2, 1e-3f) << what;
        EXPECT_NEAR((p[2].y + p[3].y) / 2, c.y2, 1e-3f) << what;
    }
}

TEST_F(SpriteDroneTest, ThePhaseSweepsTheAngledRows) {
    struct Case {
        int phase;
        float direction;
    };
    // The sweep is a sine with a period of 50 phases and a peak of 0.05 half turns. Phase 12 gives
    // sin(86.4 degrees), about 0.998, and so about 0.0499.
    const float steep = 0.05f * std::sin(2.0f * std::numbers::pi_v<float> * 12.0f / 50.0f);
    // Phase 62 is 12 plus a full period and repeats its angle; 37 is 12 plus half a period and
    // flips the sign. At 0, 25 and 50 the sine crosses zero.
    const Case cases[] = {{0, 0.0f}, {25, 0.0f}, {50, 0.0f}, {12, steep}, {62, steep}, {37, -steep}};
    for (const Case& c : cases) {
        EnemySpriteDrone drone(Drone(2, 2, c.phase, 300, 200));
        EXPECT_NEAR(drone.GetDirection(), c.direction, 1e-5f) << c.phase;
        // Variant 3 sweeps as the mirror image of variant 2, so the same phase gives the opposite
        // angle.
        EnemySpriteDrone odd(Drone(2, 3, c.phase, 300, 200));
        EXPECT_NEAR(odd.GetDirection(), -c.direction, 1e-5f) << c.phase;
    }
    // Guards the test itself: phase 12 must lie near the peak, or the sign checks would compare
    // angles close to zero.
    EXPECT_GT(steep, 0.0499f);
}

TEST_F(SpriteDroneTest, DronesFlyLeftAndLeaveOnlyPastTheLeftTopAndBottomBounds) {
    EnemySpriteDrone drone(Drone(1, 0, 0, -80, 200));
    EXPECT_FLOAT_EQ(drone.GetVelocityX(), -18.0f);
    EXPECT_FLOAT_EQ(drone.DrawAlpha(), 0.9f);
    // At 18 pixels a frame the drone goes from -80 to -98, still inside the bound at -100, and the
    // next step takes it to -116.
    Step(drone);
    EXPECT_FALSE(drone.IsDead());
    EXPECT_FLOAT_EQ(drone.GetX(), -98.0f);
    Step(drone);
    EXPECT_TRUE(drone.IsDead());

    EnemySpriteDrone angled(Drone(4, 4, 0, 300, 200));
    EXPECT_FLOAT_EQ(angled.DrawAlpha(), 0.6f);
    // A positive angle climbs, because direction 0.5 is straight up and y grows downwards.
    EXPECT_LT(angled.GetVelocityY(), 0.0f);
    StepFor(angled, 1000);
    EXPECT_TRUE(angled.IsDead());
    // It covers about 6.7 pixels left and 2.2 up per frame, so it passes x -100 after some 61
    // frames while y is still near 68. The left bound therefore ends it, not the top.
    EXPECT_LT(angled.GetX(), -100.0f);

    CueLog cues({txt::CueSpriteDroneBurst});
    EnemySpriteDrone shot(Drone(1, 0, 0, 300, 200));
    shot.Die();
    EXPECT_TRUE(shot.IsDead());
    // A killed drone sounds its burst cue exactly once.
    EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::CueSpriteDroneBurst)});
}

TEST_F(SpriteDroneTest, ABurstOfEachSizeHasItsBoxScaleAndItemAtOnce) {
    struct Case {
        int size;
        float half, scale;
        std::int32_t item;
    };
    // An unknown size class reads as the large one.
    const Case cases[] = {{0, 5, 1.0f, 37}, {1, 3, 0.75f, 27}, {2, 1, 0.5f, 19}, {3, 5, 1.0f, 37}, {-1, 5, 1.0f, 37}};
    for (const Case& c : cases) {
        // Every burst made adds an item to the session, so the list has to be empty before the
        // next one is constructed.
        ClearItems();
        EnemySpriteBurst burst(Burst(300, 200, c.size, 1.0f, 2.0f));
        EXPECT_FLOAT_EQ(burst.GetScale(), c.scale) << c.size;
        ASSERT_EQ(burst.GetHitArea().Shapes().size(), 1u);
        const HitShape& box = burst.GetHitArea().Shapes()[0];
        EXPECT_EQ(box.id, 0);
        // Points 0 and 2 are opposite corners, so together they show that the box is centred and
        // reaches half a side each way.
        EXPECT_FLOAT_EQ(box.localPoints[0].x, -c.half) << c.size;
        EXPECT_FLOAT_EQ(box.localPoints[2].y, c.half) << c.size;
        ASSERT_EQ(rig->session.scoreItems.size(), 1u) << c.size;
    }
    // The item is worth the table's value at the session's rates; only its existence at creation
    // is the burst's part.
    EnemySpriteBurst burst(Burst(-49, 200, 0, 1.0f, 2.0f));
    Step(burst);
    EXPECT_FALSE(burst.IsDead()) << "x -47 flying right is inside";
    EnemySpriteBurst leaving(Burst(689, 200, 0, 1.0f, 2.0f));
    // Moving right by 2 takes it from 689 to 691, beyond the right bound, so unlike the drones a
    // burst also ends on that side.
    Step(leaving);
    EXPECT_TRUE(leaving.IsDead());
}

TEST_F(SpriteDroneTest, AShotBurstSplitsIntoThreeBulletsKeepingItsMomentum) {
    struct Case {
        int size, difficulty;
        std::array<std::int32_t, 3> types;
        float lo, hi;
    };
    // The last two columns bound each bullet's speed relative to the burst: none on difficulty 0,
    // exactly 0.5 on 1, a range on 2 and 3. Size 7 is unknown and takes the bullet types of size
    // 0.
    const Case cases[] = {
        {0, 0, {39, 43, 34}, 0.0f, 0.0f},        {1, 1, {359, 363, 354}, 0.5f, 0.5f},
        {2, 2, {339, 343, 334}, 0.75f, 1.0f},    {2, 3, {339, 343, 334}, 1.0f, 1.2f},
        {7, 3, {39, 43, 34}, 1.0f, 1.2f},
    };
    for (const Case& c : cases) {
        SetGame(6, c.difficulty);
        ClearFired();
        // Flying straight down at 2 pixels a frame.
        EnemySpriteBurst burst(Burst(300, 200, c.size, 1.5f, 2.0f));
        burst.Die();
        EXPECT_TRUE(burst.IsDead());
        // The session's step hands over what the dead burst fired.
        Step(burst);
        const std::vector<EnemyBullet*> bullets = Bullets();
        // The loop below indexes three bullets, so any other number has to end the test here.
        ASSERT_EQ(bullets.size(), 3u) << c.size << " " << c.difficulty;
        for (std::size_t i = 0; i < 3; ++i) {
            const EnemyBullet& b = *bullets[i];
            EXPECT_EQ(b.GetType(), c.types[i]) << i;
            EXPECT_EQ(b.GetMode(), 2);
            const float rx = b.GetVelocityX();
            // The burst flew at (0, 2), so removing 2 from y leaves only the push the split added.
            // On difficulty 1 that remainder must be 0.5 long, whatever its direction.
            const float ry = b.GetVelocityY() - 2.0f;
            const float r = std::hypot(rx, ry);
            EXPECT_GE(r, c.lo - 1e-4f) << c.difficulty;
            EXPECT_LE(r, c.hi + 1e-4f) << c.difficulty;
        }
        if (c.difficulty == 0) {
            // All three fly on as one.
            EXPECT_FLOAT_EQ(bullets[0]->GetVelocityX(), bullets[2]->GetVelocityX());
            EXPECT_FLOAT_EQ(bullets[0]->GetVelocityY(), bullets[1]->GetVelocityY());
        }
    }
}

} // namespace
