/*
 * Checks the player's shots from creation to drawing, with a player standing at a fixed point as
 * their origin. A type and a frame number determine a shot's offset, power, heading and hit
 * segment, and the expected values are worked out here from the same sine sway. Further tests
 * cover the sway's period, shots that lose their power or get an invalid type, and the sprites
 * queued for each scene counter setting. The drawing test writes to the shared image table and
 * sprite batch, so it clears the batch between draws and removes its cells at the end.
 */
#include "Game/Character/PlayerShot.h"

#include "Game/Character/Player.h"
#include "Game/Character/PlayerTestSupport.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// Ends and width of a thick segment from the quad it is kept as.
struct Segment {
    HitPoint from;
    HitPoint to;
    float width;
};

// Corners 0 and 1 close one end of the quad and corners 2 and 3 the other, so the midpoints give
// the ends and the first edge gives the width. Corners (30, 3) and (30, -3) give the end (30, 0)
// and width 6.
Segment SegmentOf(const HitPoint* p) {
    return {{(p[0].x + p[1].x) * 0.5f, (p[0].y + p[1].y) * 0.5f},
            {(p[2].x + p[3].x) * 0.5f, (p[2].y + p[3].y) * 0.5f},
            std::hypot(p[0].x - p[1].x, p[0].y - p[1].y)};
}

class PlayerShotTest : public ::testing::Test {
protected:
    PlayerShotTest() { player_.SetXYZ(200.0f, 150.0f, 10.0f); }

    // Declared before the player, so it is destroyed after it and the session is put back last.
    SessionState state_;
    Player player_;
};

TEST_F(PlayerShotTest, SixTypesAtTheWidestSway) {
    // Frame 12 is the widest spread: s = sin(0.48 x 2 pi) = 0.998.
    const float s = std::sin(12.0f * 2.0f * kPi / 50.0f);
    // Rows are indexed by shot type, in pairs above and below the player. Types 2 to 5 end at (C,
    // S) and start at its negative; types 0 and 1 run from -30 to 30. Type 4 has direction 0.90,
    // so C = -28.53 becomes -28 and S = 9.27 becomes 9.
    const struct {
        float offsetX, offsetY, direction;
        std::int32_t power;
        float fromX, fromY, toX, toY, width;
        std::int32_t cell;
    } cases[] = {
        {4.0f, -7.0f, 1.0f, 7, -30.0f, 0.0f, 30.0f, 0.0f, 6.0f, 53},
        {4.0f, 7.0f, 1.0f, 7, -30.0f, 0.0f, 30.0f, 0.0f, 6.0f, 53},
        // C, S = 30 cos, 30 sin of (direction x pi), truncated: -29.47 -> -29, 5.61 -> 5.
        {3.0f, -12.0f, 1.0f - 0.06f * s, 5, 29.0f, -5.0f, -29.0f, 5.0f, 5.0f, 52},
        {3.0f, 12.0f, 1.0f + 0.06f * s, 5, 29.0f, 5.0f, -29.0f, -5.0f, 5.0f, 52},
        {2.0f, -16.0f, 1.0f - (0.08f + 0.02f * s), 4, 28.0f, -9.0f, -28.0f, 9.0f, 2.0f, 51},
        {2.0f, 16.0f, 1.08f + 0.02f * s, 4, 28.0f, 9.0f, -28.0f, -9.0f, 2.0f, 51},
    };
    for (std::int32_t type = 0; type < PlayerShot::kTypes; ++type) {
        const auto& c = cases[type];
        PlayerShot shot(&player_, type, 12);
        EXPECT_EQ(shot.GetShotKind(), 0);
        EXPECT_EQ(shot.GetPower(), c.power) << type;
        EXPECT_EQ(shot.GetSpriteCell(), c.cell) << type;
        EXPECT_NEAR(shot.GetHeading(), c.direction, 1e-6f) << type;
        EXPECT_EQ(shot.GetAngle(), 0.0f);
        EXPECT_EQ(shot.GetCharge(), 1.0f);
        EXPECT_EQ(shot.GetX(), 200.0f + c.offsetX) << type;
        EXPECT_EQ(shot.GetY(), 150.0f + c.offsetY) << type;
        EXPECT_EQ(shot.GetZ(), 10.0f);

        ASSERT_EQ(shot.GetHitArea().Shapes().size(), 1u) << type;
        const HitShape& shape = shot.GetHitArea().Shapes()[0];
        EXPECT_EQ(shape.id, 0);
        EXPECT_EQ(shape.type, kHitSegment);
        const Segment local = SegmentOf(shape.localPoints);
        EXPECT_NEAR(local.from.x, c.fromX, 1e-4f) << type;
        EXPECT_NEAR(local.from.y, c.fromY, 1e-4f) << type;
        EXPECT_NEAR(local.to.x, c.toX, 1e-4f) << type;
        EXPECT_NEAR(local.to.y, c.toY, 1e-4f) << type;
        EXPECT_NEAR(local.width, c.width, 1e-4f) << type;
        // Ready to hit in the frame it is made.
        const Segment world = SegmentOf(shape.worldPoints);
        EXPECT_NEAR(world.from.x, shot.GetX() + c.fromX, 1e-3f) << type;
        EXPECT_NEAR(world.to.y, shot.GetY() + c.toY, 1e-3f) << type;

        // Thirty pixels a frame along the heading.
        EXPECT_TRUE(shot.Update());
        // Movement is half a turn from the stored heading, so heading 1 becomes 2 pi and flies to
        // the right. It is not truncated as the segment is: type 2 moves about 29.47 right and
        // 5.61 up.
        const float radians = (c.direction + 1.0f) * kPi;
        EXPECT_NEAR(shot.GetX(), 200.0f + c.offsetX + 30.0f * std::cos(radians), 1e-3f) << type;
        EXPECT_NEAR(shot.GetY(), 150.0f + c.offsetY + 30.0f * std::sin(radians), 1e-3f) << type;
    }
}

TEST_F(PlayerShotTest, TheSwayRepeatsEveryFiftyFramesAndPeaksAtTwelve) {
    float widest = 1.0f;
    std::int32_t widestFrame = -1;
    for (std::int32_t frame = 0; frame < 50; ++frame) {
        const PlayerShot shot(&player_, 2, frame);
        // Type 2 has heading 1 - 0.06 s, so the smallest heading marks the peak. The sine tops out
        // at 12.5, midway between frames 12 and 13; the strict comparison keeps the earlier one on
        // a tie.
        if (shot.GetHeading() < widest) {
            widest = shot.GetHeading();
            widestFrame = frame;
        }
    }
    EXPECT_EQ(widestFrame, 12);
    // These frames are whole multiples of half the period, where the sine is zero and the heading
    // falls back to 1.
    for (const std::int32_t frame : {0, 25, 50, 100}) {
        const PlayerShot shot(&player_, 3, frame);
        EXPECT_NEAR(shot.GetHeading(), 1.0f, 1e-6f) << frame;
    }
    // Frames 7 and 57 are one period apart and must agree bit for bit, not just closely.
    EXPECT_EQ(PlayerShot(&player_, 4, 7).GetHeading(), PlayerShot(&player_, 4, 57).GetHeading());
}

TEST_F(PlayerShotTest, VanishLeavesAHarmlessShotFlying) {
    PlayerShot shot(&player_, 0, 0);
    shot.Vanish();
    EXPECT_EQ(shot.GetPower(), 0);
    EXPECT_FALSE(shot.IsDead());
    EXPECT_EQ(shot.GetHitArea().Shapes().size(), 1u);
    shot.Step();
    // The shot still moves after losing its power: 200 + 4 for the offset + 30 for one step = 234.
    EXPECT_EQ(shot.GetX(), 234.0f);
}

TEST_F(PlayerShotTest, AnUnknownTypeMakesADeadHarmlessShot) {
    // Valid types are 0 to 5, so -1 and 6 test the values just outside each end.
    for (const std::int32_t type : {-1, 6, 1000}) {
        const PlayerShot shot(&player_, type, 0);
        EXPECT_TRUE(shot.IsDead()) << type;
        EXPECT_EQ(shot.GetPower(), 0) << type;
        EXPECT_TRUE(shot.GetHitArea().Shapes().empty()) << type;
    }
}

TEST_F(PlayerShotTest, DrawnOnLayerZeroCrossFadingToTheAlternativeCell) {
    ImageTable& images = gGraphicsDevice.GetImageTable();
    // The two cells differ in their left edge, 10 against 20, which is how the queued sprites are
    // told apart below.
    images[53] = TextureRegion(-1, 10.0f, 0.0f, 24.0f, 24.0f);
    images[58] = TextureRegion(-1, 20.0f, 0.0f, 24.0f, 24.0f);
    SpriteBatch& batch = *gGraphicsDevice.GetSpriteBatch(0);
    batch.Clear();
    // Alpha byte and source of each sprite queued.
    const auto drawn = [&batch]() {
        std::vector<std::pair<std::uint32_t, float>> out;
        for (int g = 0; g < batch.GroupCount(); ++g) {
            for (const Sprite& s : batch.Group(g))
                out.emplace_back(s.colour >> 24, s.source.left);
        }
        // Emptying the batch after reading makes each call report one draw only.
        batch.Clear();
        return out;
    };
    using Drawn = std::vector<std::pair<std::uint32_t, float>>;

    PlayerShot shot(&player_, 1, 0);
    shot.Draw2D();
    EXPECT_EQ(drawn(), (Drawn{{153u, 10.0f}}));

    const std::string mode = Txt(txt::VisualSceneCounterMode);
    const std::string blend = Txt(txt::VisualSceneCounterBlend);
    // Mode 3 splits the alpha of 153 by blend / 10000: at 2500 the cells get 114.75 and 38.25,
    // rounded to 115 and 38. Both are queued even when one has alpha 0. Mode 2 ignores the blend.
    const struct {
        std::int32_t mode;
        std::int32_t blend;
        Drawn sprites;
    } cases[] = {
        {3, 10000, {{0u, 10.0f}, {153u, 20.0f}}},
        {3, 2500, {{115u, 10.0f}, {38u, 20.0f}}},
        {3, 0, {{153u, 10.0f}, {0u, 20.0f}}},
        {2, 10000, {{153u, 10.0f}}},
    };
    for (const auto& c : cases) {
        state_.session.counters.Set(mode, c.mode);
        state_.session.counters.Set(blend, c.blend);
        shot.Draw2D();
        EXPECT_EQ(drawn(), c.sprites) << c.mode << " " << c.blend;
    }
    // Without the cell nothing is queued.
    images.erase(53);
    images.erase(58);
    shot.Draw2D();
    EXPECT_TRUE(drawn().empty());
}

} // namespace
