/*
 * Checks the sparks that a weapon visual emits, ages and draws. The tests work directly on the
 * public spark list: they fill it by hand or through the emit calls, then read back positions,
 * colours and sizes. Emission is random, so those values are checked as ranges, and draw counters
 * show which generator was used. The last test renders real frames and compares pixels, which
 * needs the device fixture and a registered spark texture.
 */
#include "Visual/VisualWeapon.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;

// Counts its draws, so a test can tell whether the weapon passed the draw on to its actor.
class CountingActor : public VisualActor {
public:
    void DrawActor() override { ++draws; }
    int draws = 0;
};

WeaponSpark Spark(float decay, float alpha) {
    WeaponSpark s;
    s.decay = decay;
    s.colour = Color(1, 1, 1, alpha);
    // A fixed step of 2 across and 1 up lets one update be checked exactly by position.
    s.vx = 2.0f;
    s.vy = -1.0f;
    return s;
}

// The update on which a lone spark goes.
int UpdatesUntilGone(VisualWeapon& weapon, const WeaponSpark& spark) {
    weapon.sparks = {spark};
    // The cap turns a spark that stays forever into a result of -1 and a failed check instead of
    // an endless loop.
    for (int n = 1; n <= 1000; ++n) {
        weapon.Update();
        if (weapon.sparks.empty())
            return n;
    }
    return -1;
}

// Brings an angle into 0 up to 2 pi, so that a range around pi can be tested as one interval. For
// example -0.9 pi becomes 1.1 pi, which lies between 0.7 pi and 1.3 pi.
float Wrapped(float angle) {
    while (angle < 0.0f)
        angle += 2.0f * kPi;
    while (angle >= 2.0f * kPi)
        angle -= 2.0f * kPi;
    return angle;
}

TEST(VisualWeaponSparks, FadeByTheirDecayAndGoWhenFaintOrOld) {
    VisualWeapon weapon;
    struct Case {
        float decay;
        float alpha;
        int gone;
    };
    // The last two rows go on the first update, because 0.15 x 0.5 = 0.075 and 0.1 x 0.9 = 0.09
    // are both below 0.1.
    const Case cases[] = {
        {0.93f, 0.4f, 20}, // 0.4 x 0.93^19 = 0.1008 stays, 0.0937 goes
        {1.0f, 1.0f, 151}, // at most 150 frames old
        {0.5f, 0.15f, 1},
        {0.9f, 0.1f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdatesUntilGone(weapon, Spark(c.decay, c.alpha)), c.gone) << c.decay << " " << c.alpha;

    weapon.sparks = {Spark(1.0f, 1.0f), Spark(0.5f, 0.15f), Spark(1.0f, 0.5f)};
    weapon.sparks[0].x = 10.0f;
    weapon.sparks[2].x = 30.0f;
    weapon.Update();
    // An assertion, because the lines below index both remaining sparks.
    ASSERT_EQ(weapon.sparks.size(), 2u) << "the faint one goes, the others keep their order";
    EXPECT_EQ(weapon.sparks[0].x, 12.0f);
    EXPECT_EQ(weapon.sparks[0].y, -1.0f);
    EXPECT_EQ(weapon.sparks[0].age, 1.0f);
    // The third spark has moved from 30 to 32 and now stands at index 1.
    EXPECT_EQ(weapon.sparks[1].x, 32.0f);

    // Hidden first and with two sparks left, so the checks below show that Reset itself empties
    // the list and sets the weapon to shown.
    weapon.Hide();
    weapon.Reset();
    EXPECT_TRUE(weapon.sparks.empty());
    EXPECT_EQ(weapon.shown, 1);
}

TEST(VisualWeaponSparks, ImpactSparksComeInPairsFromTheEffectGenerator) {
    VisualWeapon weapon;
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    const std::uint32_t effectDraws = gEffectRandom.GetDrawCount();
    const float charge = 0.5f;
    weapon.EmitSparks(charge, 3.0f, 4.0f, 200.0f, 150.0f);
    EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws) << "looks never draw from the game's generator";
    // Nine draws for three pairs is three a pair, matching the three values checked as ranges
    // below: direction, speed and decay.
    EXPECT_EQ(gEffectRandom.GetDrawCount(), effectDraws + 9);
    ASSERT_EQ(weapon.sparks.size(), 6u);
    const float heading = std::atan2(4.0f, 3.0f);
    for (size_t i = 0; i < 6; i += 2) {
        const WeaponSpark& a = weapon.sparks[i];
        const WeaponSpark& b = weapon.sparks[i + 1];
        EXPECT_EQ(a.kind, 0);
        EXPECT_EQ(a.x, 200.0f);
        EXPECT_EQ(a.y, 150.0f);
        EXPECT_FLOAT_EQ(a.colour.a, 0.4f);
        EXPECT_FLOAT_EQ(a.colour.r, 0.9f);
        EXPECT_FLOAT_EQ(a.sizeX, 22.5f);
        EXPECT_FLOAT_EQ(a.sizeY, 7.5f);
        // The angle is stored in half turns, so it is multiplied by pi to compare with atan2. The
        // heading of (3, 4) is about 0.927 and the spread is 0.2 x 0.5 = 0.1 either way, far from
        // the wrap at pi.
        const float direction = a.angle * kPi;
        EXPECT_GE(direction, heading - 0.2f * charge - 1e-5f);
        EXPECT_LT(direction, heading + 0.2f * charge + 1e-5f);
        const float speed = std::hypot(a.vx, a.vy);
        // The velocity (3, 4) has length 5, and a spark flies at that speed or up to 1 faster. The
        // small margins absorb float rounding.
        EXPECT_GE(speed, 5.0f - 1e-4f);
        EXPECT_LT(speed, 6.0f + 1e-4f);
        EXPECT_GE(a.decay, 0.93f);
        EXPECT_LT(a.decay, 0.96f);
        // The pair's second spark: twice as opaque, shorter and thinner, otherwise the same.
        EXPECT_FLOAT_EQ(b.colour.a, 0.8f);
        EXPECT_FLOAT_EQ(b.sizeX, 18.0f);
        EXPECT_FLOAT_EQ(b.sizeY, 3.75f);
        EXPECT_EQ(b.vx, a.vx);
        EXPECT_EQ(b.decay, a.decay);
    }
    weapon.EmitSparks(0.1f, 1.0f, 0.0f, 0.0f, 0.0f);
    // The list was not cleared, so the second call's first spark is at index 6. Its alpha is 0.1
    // at charge 0.1, against 0.4 at charge 0.5.
    EXPECT_FLOAT_EQ(weapon.sparks[6].colour.a, 0.1f) << "the alpha follows a small charge";
}

TEST(VisualWeaponSparks, TrailSparksSprayBackwardsThenADarkAndABrightFlash) {
    VisualWeapon weapon;
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    const std::uint32_t effectDraws = gEffectRandom.GetDrawCount();
    weapon.EmitTrailSparks(1.0f, 50.0f, 60.0f, 5.0f, 0.0f, false);
    EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws);
    EXPECT_EQ(gEffectRandom.GetDrawCount(), effectDraws + 36);
    ASSERT_EQ(weapon.sparks.size(), 26u);
    for (size_t i = 0; i < 24; ++i) {
        const WeaponSpark& s = weapon.sparks[i];
        // The shot flies along +x, so backwards is pi, and the sparks keep within 0.3 pi of it.
        // Wrapping is needed because the same direction may be stored as a negative angle.
        const float direction = Wrapped(s.angle * kPi);
        EXPECT_GE(direction, 0.7f * kPi - 1e-4f) << i;
        EXPECT_LT(direction, 1.3f * kPi + 1e-4f) << i;
        EXPECT_FLOAT_EQ(s.colour.b, 1.0f) << "the cool colour";
        // Even entries are the first of a pair. The odd ones are half as long and twice as opaque.
        EXPECT_FLOAT_EQ(s.sizeX, i % 2 == 0 ? 10.0f : 5.0f);
        EXPECT_FLOAT_EQ(s.colour.a, i % 2 == 0 ? 0.35f : 0.7f);
    }
    const WeaponSpark& dark = weapon.sparks[24];
    EXPECT_EQ(dark.kind, 1);
    EXPECT_EQ(dark.vx, 0.0f);
    EXPECT_FLOAT_EQ(dark.sizeX, 90.0f);
    EXPECT_EQ(dark.colour.ToArgb(), Color(0, 0, 0, 0.9f).ToArgb());
    EXPECT_FLOAT_EQ(dark.decay, 0.9f);
    // The dark flash takes the angle of the last sprayed spark.
    EXPECT_EQ(dark.angle, weapon.sparks[23].angle);
    const WeaponSpark& bright = weapon.sparks[25];
    EXPECT_EQ(bright.kind, 0);
    EXPECT_FLOAT_EQ(bright.sizeY, 63.0f);
    EXPECT_FLOAT_EQ(bright.colour.a, 0.9f);
    // By the fade checked in the first test, 0.9 x 0.7^6 = 0.106 stays and 0.9 x 0.7^7 = 0.074
    // goes, so the bright flash lasts until its 7th update.
    EXPECT_FLOAT_EQ(bright.decay, 0.7f);

    // A still shot sprays all round, in the warm colour.
    weapon.sparks.clear();
    // A speed of 0.005 still counts as standing still.
    weapon.EmitTrailSparks(0.0f, 0.0f, 0.0f, 0.005f, 0.0f, true);
    bool forwards = false;
    for (size_t i = 0; i < 24; ++i) {
        const float direction = Wrapped(weapon.sparks[i].angle * kPi);
        forwards = forwards || direction < 0.7f * kPi || direction >= 1.3f * kPi;
        EXPECT_FLOAT_EQ(weapon.sparks[i].colour.r, 0.9f);
    }
    EXPECT_TRUE(forwards) << "24 sparks all round include some forwards";
}

using VisualWeaponDrawTest = LayerTestDevice;

// Without an actor or while hidden nothing is drawn, the sparks included; with one, the actor
// draws and the sparks are drawn in their blending: dark ones over the picture, bright ones added
// on, both dimmed by the stage's fade.
TEST_F(VisualWeaponDrawTest, SparksDrawWithTheActorOnly) {
    AddTexture(Txt(txt::VisualWeaponSparkFile), 64, 16, 0xFFFFFFFFu);
    VisualWeapon weapon;
    ASSERT_GE(weapon.sparkTexture, 0);
    WeaponSpark added;
    added.x = 200.0f;
    added.y = 100.0f;
    added.sizeX = 20.0f;
    added.sizeY = 8.0f;
    added.colour = Color(1, 1, 1, 0.5f);
    WeaponSpark dark = added;
    dark.kind = 1;
    dark.x = 400.0f;
    dark.colour = Color(0, 0, 0, 1.0f);
    const auto draw = [&] {
        // The list is refilled before each draw, so every frame starts from the same two sparks.
        weapon.sparks = {added, dark};
        return weapon.Draw();
    };
    bool drew = true;
    // Grey lets both kinds show, since adding makes it lighter and the dark spark makes it darker.
    // The flag starts true, so a false must come from Draw.
    ASSERT_NO_FATAL_FAILURE(Frame([&] { drew = draw(); }, 0xFF404040u));
    EXPECT_FALSE(drew);
    EXPECT_EQ(Pixel(180, 100), 0xFF404040u) << "no actor: no sparks";

    CountingActor actor;
    weapon.SetActor(&actor);
    weapon.Hide();
    ASSERT_NO_FATAL_FAILURE(Frame([&] { drew = draw(); }, 0xFF404040u));
    EXPECT_FALSE(drew);
    EXPECT_EQ(actor.draws, 0);

    weapon.Show();
    struct Case {
        std::int32_t look;
        std::uint32_t addedPixel;
        std::uint32_t darkPixel;
    };
    // The spark's head is at its position and its streak reaches 2 x sizeX behind it.
    const Case cases[] = {{0, 0xFFBFBFBFu, 0xFF000000u}, {3, 0xFF808080u, 0xFF202020u}};
    // At look 0 the added spark gives 0x40 + half of 0xFF = 0xBF, and the opaque dark one gives
    // black. At look 3 the fade is a half: 64 + 64 = 0x80, and half of 0x40 is 0x20.
    for (const Case& c : cases) {
        SetStageLook(c.look, 5000);
        ASSERT_NO_FATAL_FAILURE(Frame([&] { drew = draw(); }, 0xFF404040u));
        EXPECT_TRUE(drew);
        EXPECT_TRUE(RgbNear(Pixel(180, 100), c.addedPixel, 4))
            << c.look << std::hex << " " << Pixel(180, 100);
        // The dark spark's head is at 400 and its streak ends at 360, so 380 lies in its middle.
        EXPECT_TRUE(RgbNear(Pixel(380, 100), c.darkPixel, 4)) << c.look << std::hex << " " << Pixel(380, 100);
        EXPECT_EQ(Pixel(220, 100), 0xFF404040u) << "nothing ahead of the head";
    }
    // One draw for each look; the hidden frame added none.
    EXPECT_EQ(actor.draws, 2);
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(10)->GroupCount(), 0);
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(11)->GroupCount(), 0);
    // The actor was declared after the weapon and is destroyed first, so it is detached before its
    // pointer goes stale.
    weapon.SetActor(nullptr);
}

} // namespace
