// The common enemy bullet: its type-code table, the four motion modes, the items it leaves, its
// fade after Vanish and the layer it draws in.
#include "Game/Character/EnemyBullet.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Lies outside the display angles the table uses (0.0 to 1.5), so an exact float comparison can
// tell it from a real angle.
constexpr float kTurnsWithHeading = -99.0f;
// Angles count in half turns: 0 points left, 0.5 up, 1 right and 1.5 down, with y growing
// downwards. 0.25 equals no fixed angle in the table, so a bullet that turns with its heading
// cannot be mistaken for one that keeps a fixed angle.
constexpr float kHeading = 0.25f;

// The last digit of a type is its variant and the digits before it are its family, so 1003 is
// variant 3 of family 100. A row holds what one type must show at birth, before any update.
struct FamilyCase {
    std::int32_t type;
    // At frame counters 1, 3, 5 and 15.
    std::int32_t cells[4];
    float extentX;
    float extentY;
    float scale;
    // Speed 1 (factor 1.5) and speed 12 (factor 0.5).
    std::int64_t worthSlow;
    // Both worths are a base value times the speed factor, cut to a whole number. Type 3 has the
    // base 15: 15 x 1.5 = 22.5 gives 22, and 15 x 0.5 = 7.5 gives 7.
    std::int64_t worthFast;
    // Two opposite corners as x, y, x, y around the bullet's own position, with the scale already
    // applied: type 313 has the box of type 23 times 0.75, so 3 becomes 2.25. The extents need not
    // follow the scale; both of those rows keep 23.
    float box[4];
    // Display angle at birth, or kTurnsWithHeading.
    float orientation;
    std::int32_t layer;
};

// Colour variant 3 of every family (variants 0 and 2 of family 100 lie flat).
const FamilyCase kFamilyCases[] = {
    {3, {115, 116, 116, 118}, 12, 12, 1, 22, 7, {0, 0, 0, 0}, 0.0f, 15},
    {13, {155, 156, 156, 158}, 18, 18, 1, 30, 10, {-2, -2, 2, 2}, 0.0f, 15},
    {23, {356, 356, 357, 357}, 23, 23, 1, 43, 14, {-3, -3, 3, 3}, 0.0f, 15},
    {33, {423, 423, 423, 423}, 29, 29, 1, 34, 11, {-3, -3, 3, 3}, 0.0f, 16},
    {43, {433, 433, 433, 433}, 29, 29, 1, 34, 11, {-3, -3, 3, 3}, 0.0f, 16},
    {203, {189, 190, 190, 191}, 40, 10, 1, 27, 9, {-4, -2, 4, 2}, kTurnsWithHeading, 15},
    {213, {273, 273, 273, 273}, 21, 9, 1, 22, 7, {0, 0, 0, 0}, kTurnsWithHeading, 15},
    {223, {293, 293, 293, 293}, 25, 5, 1, 22, 7, {-6, 0, 6, 0}, kTurnsWithHeading, 15},
    {233, {313, 313, 313, 313}, 27, 7, 1, 30, 10, {-6, 0, 6, 0}, kTurnsWithHeading, 15},
    {243, {401, 400, 400, 396}, 74, 5, 1, 52, 17, {0, 0, 0, 0}, kTurnsWithHeading, 15},
    {313, {356, 356, 357, 357}, 23, 23, 0.75f, 37, 12, {-2.25f, -2.25f, 2.25f, 2.25f}, 0.0f, 15},
    {323, {356, 356, 357, 357}, 23, 23, 1.25f, 48, 16, {-3.75f, -3.75f, 3.75f, 3.75f}, 0.0f, 15},
    {333, {423, 423, 423, 423}, 29, 29, 0.5f, 22, 7, {-1.5f, -1.5f, 1.5f, 1.5f}, 0.0f, 16},
    {343, {433, 433, 433, 433}, 29, 29, 0.5f, 22, 7, {-1.5f, -1.5f, 1.5f, 1.5f}, 0.0f, 16},
    {353, {423, 423, 423, 423}, 29, 29, 0.75f, 28, 9, {-2.25f, -2.25f, 2.25f, 2.25f}, 0.0f, 16},
    {363, {433, 433, 433, 433}, 29, 29, 0.75f, 28, 9, {-2.25f, -2.25f, 2.25f, 2.25f}, 0.0f, 16},
    {373, {423, 423, 423, 423}, 42, 42, 1.5f, 39, 13, {-4.5f, -4.5f, 4.5f, 4.5f}, 0.0f, 16},
    {383, {433, 433, 433, 433}, 42, 42, 1.5f, 39, 13, {-4.5f, -4.5f, 4.5f, 4.5f}, 0.0f, 16},
    {403, {293, 293, 293, 293}, 30, 6, 1.25f, 27, 9, {-7.5f, 0, 7.5f, 0}, kTurnsWithHeading, 15},
    {413, {313, 313, 313, 313}, 27, 7, 0.8f, 27, 9, {-4.8f, 0, 4.8f, 0}, kTurnsWithHeading, 15},
    {423, {313, 313, 313, 313}, 40, 10, 1.5f, 33, 11, {-9, 0, 9, 0}, kTurnsWithHeading, 15},
    {453, {293, 293, 293, 293}, 20, 4, 0.75f, 19, 6, {-4.5f, 0, 4.5f, 0}, kTurnsWithHeading, 15},
    {1000, {291, 291, 291, 291}, 25, 5, 1, 22, 7, {-6, 0, 6, 0}, 0.0f, 15},
    {1002, {291, 291, 291, 291}, 25, 5, 1, 22, 7, {-6, 0, 6, 0}, 1.0f, 15},
    {1003, {291, 291, 291, 291}, 25, 5, 1, 22, 7, {0, -6, 0, 6}, 1.5f, 15},
    {1013, {249, 249, 250, 250}, 11, 11, 1, 19, 6, {-1, -1, 1, 1}, kTurnsWithHeading, 15},
    {1023, {249, 249, 250, 250}, 11, 11, 1, 19, 6, {-1, -1, 1, 1}, 0.0f, 15},
    {1033, {223, 223, 223, 223}, 21, 21, 1, 31, 10, {-2, -2, 2, 2}, 0.0f, 15},
    {1043, {233, 233, 233, 233}, 22, 4, 1, 28, 9, {-8, 0, 8, 0}, kTurnsWithHeading, 15},
    {1053, {249, 249, 250, 250}, 16, 16, 1.5f, 25, 8, {-2, -2, 2, 2}, kTurnsWithHeading, 15},
};

// The sprites queued in a layer since the batches were last cleared.
std::vector<Sprite> Queued(std::int32_t layer) {
    // The sprites are copied out group by group, so the result stays valid after the layer is
    // cleared for the next draw.
    std::vector<Sprite> out;
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(layer);
    for (int g = 0; g < batch->GroupCount(); ++g)
        out.insert(out.end(), batch->Group(g).begin(), batch->Group(g).end());
    return out;
}

// The batches belong to the global device and outlive a test. Drawing adds to them, so without
// this a count of one sprite would also include what earlier draws queued.
void ClearBulletLayers() {
    gGraphicsDevice.GetSpriteBatch(15)->Clear();
    gGraphicsDevice.GetSpriteBatch(16)->Clear();
}

// Alpha is the top byte of the packed colour, so 0xFFFFFF00 still gives 255.
std::uint32_t AlphaOf(const Sprite& s) {
    return s.colour >> 24;
}

class EnemyBulletTest : public ::testing::Test {
protected:
    // Clearing on both sides keeps the counts right whatever ran before, and leaves no sprites
    // behind for the tests that follow. The rig is a member, so it exists before this runs and is
    // still there in TearDown.
    void SetUp() override { ClearBulletLayers(); }
    void TearDown() override { ClearBulletLayers(); }

    // A bullet at (x, y), owned by nobody.
    static std::unique_ptr<EnemyBullet> Make(std::int32_t type, std::int32_t mode, float angle, float speed,
                                             float x = 320.0f, float y = 100.0f, float acceleration = 0.0f,
                                             float limit = 0.0f, float margin = 32.0f) {
        // The null first argument means no parent holds the bullet, so the returned pointer is its
        // only owner. The default position is on the field, so a listed type also goes through its
        // birth item here and draws from the game generator.
        return std::make_unique<EnemyBullet>(nullptr, x, y, type, mode, angle, speed, acceleration, limit,
                                             margin);
    }

    GameObjectRig rig;
};

// Two bullets of each type pin both ends of the speed factor. The slow one then serves for the
// checks of geometry, drawing and first update, in that order, because an update changes the hit
// area and starts the birth flash.
TEST_F(EnemyBulletTest, TheTypeCodeTableGivesCellExtentScaleWorthBoxAngleAndLayer) {
    for (const FamilyCase& c : kFamilyCases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type);
        const std::int32_t frames[4] = {1, 3, 5, 15};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(BulletSpriteCell(frames[i], c.type), c.cells[i]) << "frame " << frames[i];

        auto slow = Make(c.type, 0, kHeading, 1.0f);
        auto fast = Make(c.type, 0, kHeading, 12.0f);
        EXPECT_EQ(slow->GetScoreValue(), c.worthSlow);
        EXPECT_EQ(fast->GetScoreValue(), c.worthFast);
        EXPECT_EQ(slow->GetExtentX(), c.extentX);
        EXPECT_EQ(slow->GetExtentY(), c.extentY);
        EXPECT_EQ(slow->GetBulletScale(), c.scale);
        // The sentinel is replaced by the heading the bullet was made with. Exact equality is
        // meant: the angle must arrive unchanged.
        EXPECT_EQ(slow->GetDisplayAngle(), c.orientation == kTurnsWithHeading ? kHeading : c.orientation);

        // Read before the first Step. At birth each listed type, long ones included, has a single
        // unturned box; the update is what turns a long bullet's shape.
        const HitArea::ShapeList& shapes = slow->GetHitArea().Shapes();
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].id, 0);
        EXPECT_EQ(shapes[0].type, kHitBox);
        EXPECT_FLOAT_EQ(shapes[0].localPoints[0].x, c.box[0]);
        EXPECT_FLOAT_EQ(shapes[0].localPoints[0].y, c.box[1]);
        EXPECT_FLOAT_EQ(shapes[0].localPoints[2].x, c.box[2]);
        EXPECT_FLOAT_EQ(shapes[0].localPoints[2].y, c.box[3]);

        // Drawn before any update, the bullet is fully opaque and at its plain scale. The flash of
        // the first frames begins with the first Step.
        slow->Draw2D();
        const std::vector<Sprite> drawn = Queued(c.layer);
        ASSERT_EQ(drawn.size(), 1u);
        // The other of the two bullet layers must stay empty, so a sprite queued in both would
        // fail here.
        EXPECT_EQ(Queued(c.layer == 15 ? 16 : 15).size(), 0u);
        EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(drawn[0].scaleY, c.scale);
        ClearBulletLayers();

        // An update shows the cell of the bullet's frame.
        slow->Step();
        EXPECT_EQ(slow->GetSpriteCell(), c.cells[0]);
    }
}

// A code without a table entry must be harmless from birth: no random draw, no worth, no hit
// shape, nothing drawn. It reports itself off screen although (320, 100) is on the field, and the
// first Step ends it. In C++ -5 / 10 is 0, so -5 also checks that a negative code does not slip
// into family 0.
TEST_F(EnemyBulletTest, UnlistedFamiliesLeaveNothingAndDieAtOnce) {
    for (const std::int32_t type : {50, 390, 1100, -5}) {
        const std::uint32_t draws = gGameRandom.GetDrawCount();
        auto bullet = Make(type, 0, 1.0f, 1.0f);
        EXPECT_EQ(gGameRandom.GetDrawCount(), draws) << type;
        EXPECT_EQ(bullet->GetScoreValue(), 0);
        EXPECT_TRUE(bullet->GetHitArea().Shapes().empty());
        EXPECT_EQ(BulletSpriteCell(7, type), 290);
        EXPECT_TRUE(bullet->IsOffScreen());
        bullet->Draw2D();
        EXPECT_TRUE(Queued(15).empty());
        EXPECT_TRUE(Queued(16).empty());
        bullet->Step();
        EXPECT_TRUE(bullet->IsDead()) << type;
    }
}

TEST_F(EnemyBulletTest, LettersAndDigitsTakeARandomOffsetFromTheGameGenerator) {
    for (const std::int32_t variant : {0, 9}) {
        // The copy is taken before the bullet is made and so yields the same next number. That
        // works only while the offset is the first thing the constructor draws.
        RandomGenerator copy = gGameRandom;
        auto bullet = Make(1060 + variant, 0, 1.0f, 1.0f);
        const std::int32_t expected = 1060 + variant + copy.NextInt(0, 35);
        EXPECT_EQ(bullet->GetType(), expected);
        EXPECT_EQ(bullet->GetBulletScale(), 3.0f);
        EXPECT_EQ(bullet->GetScoreValue(), 19);
    }
    // An offset that carries the code to 1100 or beyond makes an unlisted bullet: no birth item.
    std::uint32_t seed = 1;
    // Looks for a seed whose first draw is at least 31, since 1069 + 31 = 1100 is the first code
    // past the listed range. The probe is a separate generator, so the search leaves the game's
    // own untouched.
    for (;; ++seed) {
        RandomGenerator probe;
        probe.Seed(seed);
        if (probe.NextInt(0, 35) >= 31)
            break;
    }
    gGameRandom.Seed(seed);
    auto bullet = Make(1069, 0, 1.0f, 1.0f);
    EXPECT_GE(bullet->GetType(), 1100);
    // The single draw is the offset itself. A birth item would have added two more, so this shows
    // that the changed code, not the one asked for, decides about the item.
    EXPECT_EQ(gGameRandom.GetDrawCount(), 1u);
    bullet->Step();
    EXPECT_TRUE(bullet->IsDead());

    // The families reached only through the offset have no setup when made directly.
    auto letter = Make(1073, 0, 1.0f, 1.0f);
    EXPECT_EQ(letter->GetScoreValue(), 0);
    EXPECT_TRUE(letter->GetHitArea().Shapes().empty());
    // Cells follow the code here: 1073 - 360 = 713 and 1083 - 360 = 723. Type 1093 does not go on
    // to 733 but shares cell 723.
    EXPECT_EQ(BulletSpriteCell(1, 1073), 713);
    EXPECT_EQ(BulletSpriteCell(1, 1083), 723);
    EXPECT_EQ(BulletSpriteCell(1, 1093), 723);
    letter->Draw2D();
    const std::vector<Sprite> drawn = Queued(15);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].colour, 0xFFFFFF00u);
}

TEST_F(EnemyBulletTest, ABulletOnTheFieldDrawsTwiceForItsBirthItemAndNoneOutside) {
    // The item itself is not made: its own draws belong to the score item.
    rig.session.spawningEnabled = 0;
    // Counts are compared as differences, because making any earlier bullet may already have
    // advanced the generator.
    std::uint32_t draws = gGameRandom.GetDrawCount();
    auto inside = Make(3, 0, 1.0f, 2.0f, 320.0f, 240.0f);
    EXPECT_EQ(gGameRandom.GetDrawCount() - draws, 2u);

    // Outside the area its margin draws: no item, no draws, gone at the first update.
    draws = gGameRandom.GetDrawCount();
    // The larger margin of 50 still does not reach x = 700, so the bullet is born outside and
    // skips its item.
    auto outside = Make(3, 0, 1.0f, 2.0f, 700.0f, 240.0f, 0.0f, 0.0f, 50.0f);
    EXPECT_EQ(gGameRandom.GetDrawCount(), draws);
    outside->Step();
    EXPECT_TRUE(outside->IsDead());
    // The extent counts on the low sides: x + 12 <= -32 is outside, x + 12 > -32 inside.
    EXPECT_TRUE(Make(3, 0, 1.0f, 2.0f, -44.0f, 240.0f)->IsOffScreen());
    EXPECT_FALSE(Make(3, 0, 1.0f, 2.0f, -43.0f, 240.0f)->IsOffScreen());
    // The low side of the screen gets no such allowance: at y = 512 the edge at y - 12 = 500 would
    // still be inside, yet the bullet counts as gone.
    EXPECT_TRUE(Make(3, 0, 1.0f, 2.0f, 100.0f, 512.0f)->IsOffScreen());
}

TEST_F(EnemyBulletTest, BirthItemsAreHalvedByOneRulePerStage) {
    TestTimeline* timeline = rig.AddVisual<TestTimeline>(Txt(txt::StageTimelineVisualName));
    ASSERT_NE(timeline, nullptr);
    // A timeline state of -1 matches none of the rules. The cases show one rule for each of three
    // stages: type 44 on stage 3, timeline state exactly 14 on stage 5, and a counter of 1 on
    // stage 6. A condition met on another stage changes nothing.
    struct Case {
        std::int32_t stage;
        std::int32_t type;
        std::int32_t timelineState;
        std::int32_t counter;
        bool halved;
    };
    const Case cases[] = {
        {3, 44, -1, 0, true},  {3, 43, -1, 0, false}, {0, 44, -1, 0, false}, {5, 3, 14, 0, true},
        {5, 3, 15, 0, false},  {5, 3, 13, 0, false},  {6, 3, -1, 1, true},   {6, 3, -1, 0, false},
        {5, 44, -1, 1, false}, {4, 3, 14, 1, false},
    };
    // Each pass sets stage, state and counter together, so nothing carries over from the case
    // before.
    for (const Case& c : cases) {
        rig.session.stage = c.stage;
        timeline->state = c.timelineState;
        rig.session.counters.Set(Txt(txt::BulletHalfWorthCounter), c.counter);
        auto bullet = Make(c.type, 0, 1.0f, 2.0f);
        // Halving is a whole-number division of a worth already cut down: type 3 at speed 2 is
        // worth 22, and its item 11.
        const auto worth = static_cast<std::int32_t>(bullet->GetScoreValue());
        EXPECT_EQ(bullet->BirthItemWorth(), c.halved ? worth / 2 : worth)
            << "stage " << c.stage << " type " << c.type << " state " << c.timelineState;
    }
    // Without the timeline visual the dark stage halves nothing.
    rig.session.stage = 5;
    timeline->state = 14;
    // The state that would halve is set first, so only the missing visual can explain the full
    // worth. The pointer is not used after this.
    gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
    auto bullet = Make(3, 0, 1.0f, 2.0f);
    EXPECT_EQ(bullet->BirthItemWorth(), bullet->GetScoreValue());
}

TEST_F(EnemyBulletTest, StraightAndVectorBulletsKeepTheirVelocity) {
    auto straight = Make(3, 0, 1.5f, 2.0f, 320.0f, 100.0f);
    // In mode 2 the angle and speed arguments are the x and y velocity. 3 and -4 give speed 5 and
    // a heading of about 0.705, up and to the right.
    auto vector = Make(3, 2, 3.0f, -4.0f, 320.0f, 300.0f);
    EXPECT_FLOAT_EQ(vector->GetSpeed(), 5.0f);
    EXPECT_NEAR(vector->GetHeading(), std::atan2(-4.0f, 3.0f) / 3.14159265f + 1.0f, 1e-6f);
    // Speed 5 gives the factor 3/5 of 15.
    EXPECT_EQ(vector->GetScoreValue(), 9);
    for (int i = 1; i <= 10; ++i) {
        straight->Step();
        vector->Step();
        EXPECT_NEAR(straight->GetX(), 320.0f, 1e-3f);
        EXPECT_NEAR(straight->GetY(), 100.0f + 2.0f * static_cast<float>(i), 1e-3f);
        EXPECT_NEAR(vector->GetX(), 320.0f + 3.0f * static_cast<float>(i), 1e-3f);
        EXPECT_NEAR(vector->GetY(), 300.0f - 4.0f * static_cast<float>(i), 1e-3f);
    }
}

TEST_F(EnemyBulletTest, TheSpeedRampStopsAtTheLimitOnlyFromTheSideItStarted) {
    struct Case {
        float start;
        float acceleration;
        float limit;
        // The speed after each of four updates. The acceleration is added before the move, so the
        // first entry is already start plus acceleration.
        std::vector<float> speeds;
        std::int64_t worth;
    };
    // In these cases m is the larger of start and limit, so a ramp is valued by the faster of its
    // two ends. The last case starts below its limit and slows down, so the limit never stops it
    // and it ends up flying backwards.
    const Case cases[] = {
        // Worth 15 x f. m = 2 -> (1.15 / 2) x 3 = 1.725, clamped to 1.5.
        {1.0f, 0.5f, 2.0f, {1.5f, 2.0f, 2.0f, 2.0f}, 22},
        // m = 3 -> 1.15.
        {3.0f, -0.5f, 2.0f, {2.5f, 2.0f, 2.0f, 2.0f}, 17},
        // Start and limit equal: never clamped.
        {2.0f, 0.5f, 2.0f, {2.5f, 3.0f, 3.5f, 4.0f}, 22},
        // Below 1.5 the factor is 3.45, clamped to 1.5.
        {0.5f, -0.5f, 1.0f, {0.0f, -0.5f, -1.0f, -1.5f}, 22},
    };
    for (const Case& c : cases) {
        auto bullet = Make(3, 1, 1.5f, c.start, 320.0f, 100.0f, c.acceleration, c.limit);
        EXPECT_EQ(bullet->GetScoreValue(), c.worth);
        for (float expected : c.speeds) {
            bullet->Step();
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), expected) << "start " << c.start;
            // Heading 1.5 is straight down, so the y velocity equals the signed speed and shows
            // that the ramp reaches the motion.
            EXPECT_NEAR(bullet->GetVelocityY(), expected, 1e-5f);
        }
    }
}

TEST_F(EnemyBulletTest, HomingTurnsAtMostAHundredthForTheDifficultysWindow) {
    // The window is the number of frames after birth in which the bullet may steer.
    struct Case {
        std::int32_t difficulty;
        std::int32_t window;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 50}, Case{3, 100}}) {
        rig.session.difficulty = c.difficulty;
        rig.PlacePlayer(600.0f, 240.0f);
        // Still and facing straight away from the player: turning round takes 100 frames.
        auto bullet = Make(3, 3, 0.0f, 0.0f, 300.0f, 240.0f);
        // Heading 0 is left and the player is to the right at heading 1, so 1 / 0.01 = 100 frames
        // are needed. The speed of 0 keeps that direction fixed. A window of 50 therefore ends
        // halfway round, and the 150 frames run past every window.
        float last = bullet->GetHeading();
        std::int32_t turning = 0;
        for (int frame = 1; frame <= 150; ++frame) {
            bullet->Step();
            const float step = bullet->GetHeading() - last;
            EXPECT_LE(std::fabs(step), 0.01f + 1e-6f);
            if (step != 0.0f) {
                EXPECT_LE(frame, c.window);
                ++turning;
            }
            last = bullet->GetHeading();
        }
        EXPECT_EQ(turning, c.window) << "difficulty " << c.difficulty;
    }
}

TEST_F(EnemyBulletTest, LongBulletsTurnTheirLineAndTheTrailGrowsWithTheDistance) {
    // Family 22 at heading 0.5: the line lies along the display angle, 6 x scale either side.
    auto line = Make(403, 0, 0.5f, 1.0f);
    line->Step();
    const HitShape& s = line->GetHitArea().Shapes()[0];
    EXPECT_EQ(s.type, kHitSegment);
    // Points 0 and 1 share one end of the shape, so their mean is that end. It lay at (-7.5, 0) at
    // birth, with 7.5 = 6 x 1.25, and the quarter turn of heading 0.5 brings it to (0, -7.5).
    const float cx = (s.localPoints[0].x + s.localPoints[1].x) * 0.5f;
    const float cy = (s.localPoints[0].y + s.localPoints[1].y) * 0.5f;
    EXPECT_NEAR(cx, 0.0f, 1e-4f);
    EXPECT_NEAR(cy, -7.5f, 1e-4f);

    // Family 24: 69 pixels once it has flown 69.
    auto trail = Make(243, 0, 1.0f, 3.0f, 200.0f, 240.0f);
    EXPECT_EQ(trail->GetStretch(), 0.0f);
    for (int i = 1; i <= 30; ++i) {
        // At 3 pixels a frame the trail reaches its full 69 on update 23. The remaining updates
        // show that it stops growing there.
        trail->Step();
        const HitShape& t = trail->GetHitArea().Shapes()[0];
        const float ex = (t.localPoints[2].x + t.localPoints[3].x) * 0.5f;
        const float expected = std::min(69.0f, 3.0f * static_cast<float>(i));
        EXPECT_NEAR(std::fabs(ex), expected, 1e-3f) << i;
    }
    EXPECT_EQ(trail->GetStretch(), 1.0f);
}

TEST_F(EnemyBulletTest, VanishLeavesOneItemFadesAndEndsTenFramesLater) {
    rig.PlacePlayer(320.0f, 100.0f);
    auto bullet = Make(3, 0, 1.0f, 0.0f, 320.0f, 100.0f);
    // Past the birth flash, touching the player.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bullet->Step());
    // The hit area goes at once, not at the end of the fade. A second call changes nothing, so
    // several causes may ask for the same bullet to vanish.
    bullet->Vanish();
    EXPECT_EQ(bullet->GetVanishCounter(), 0);
    EXPECT_TRUE(bullet->GetHitArea().Shapes().empty());
    bullet->Vanish();
    EXPECT_EQ(bullet->GetVanishCounter(), 0);

    for (int n = 1; n <= 10; ++n) {
        ClearBulletLayers();
        // Harmless while it fades, even on the player.
        EXPECT_FALSE(bullet->Step());
        EXPECT_EQ(bullet->IsDead(), n == 10) << n;
        bullet->Draw2D();
        const std::vector<Sprite> drawn = Queued(15);
        ASSERT_EQ(drawn.size(), 1u);
        // Alpha and size shrink together by a tenth per update: after two, 0.8 x 255 + 0.5 is cut
        // to 204. On the tenth the bullet is dead but still queues one sprite, of size and alpha
        // 0.
        const float base = 1.0f - 0.1f * static_cast<float>(std::min(n, 10));
        EXPECT_EQ(AlphaOf(drawn[0]), static_cast<std::uint32_t>(std::max(0.0f, base) * 255.0f + 0.5f)) << n;
        EXPECT_NEAR(drawn[0].scaleY, std::max(0.0f, base), 1e-6f);
    }
}

TEST_F(EnemyBulletTest, TheFirstFramesFlashLargerAndFainter) {
    auto bullet = Make(3, 0, 1.0f, 0.0f);
    // One entry per update: three flash frames, then the normal look. The first frame's 0.5 x 255
    // + 0.5 gives alpha 128.
    const float alpha[4] = {0.5f, 0.8f, 0.9f, 1.0f};
    const float size[4] = {2.5f, 1.5f, 1.2f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        bullet->Step();
        ClearBulletLayers();
        bullet->Draw2D();
        const std::vector<Sprite> drawn = Queued(15);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(AlphaOf(drawn[0]), static_cast<std::uint32_t>(alpha[i] * 255.0f + 0.5f));
        EXPECT_FLOAT_EQ(drawn[0].scaleX, size[i]);
    }
}

TEST_F(EnemyBulletTest, TheDarkTimelineMovesRoundBulletsToTheNormalLayer) {
    TestTimeline* timeline = rig.AddVisual<TestTimeline>(Txt(txt::StageTimelineVisualName));
    struct Case {
        std::int32_t stage;
        std::int32_t state;
        std::int32_t layer;
    };
    // Type 373 normally draws in layer 16. On stage 5 it moves to 15 from state 14 onwards, unlike
    // the halved birth item, which needs exactly 14.
    for (const Case& c : {Case{5, 13, 16}, Case{5, 14, 15}, Case{5, 15, 15}, Case{4, 15, 16}}) {
        rig.session.stage = c.stage;
        timeline->state = c.state;
        auto bullet = Make(373, 0, 1.0f, 1.0f);
        ClearBulletLayers();
        bullet->Draw2D();
        EXPECT_EQ(Queued(c.layer).size(), 1u) << c.stage << " " << c.state;
    }
}

TEST_F(EnemyBulletTest, WithoutAPlayerNothingMoves) {
    auto bullet = Make(3, 0, 1.5f, 2.0f);
    // The bullet is made while the player still exists, so only the update meets the null pointer.
    // The pointer is put back at the end, before the rig is torn down.
    rig.session.player = nullptr;
    EXPECT_FALSE(bullet->Step());
    EXPECT_FLOAT_EQ(bullet->GetY(), 100.0f);
    rig.session.player = rig.player;
}

} // namespace
