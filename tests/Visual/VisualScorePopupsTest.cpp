/*
 * Checks score popups from being queued to being drawn. Add puts a popup in the list, Update moves
 * and ages it, LookOf turns its type and value into text, font, colour and size, and Place turns
 * that look and the age into a position, scale and alpha. The held shot's counter shares the
 * layer: the same Update counts its pulse down, and CounterScale combines the pulse with the
 * value. The first tests call these steps directly on plain values; the fixture at the end runs
 * Draw and reads the resulting sprites.
 */
#include "Visual/VisualScorePopups.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Support/InGameLayerTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Popup = VisualScorePopups::Popup;

TEST(VisualScorePopupsState, APopupLivesSeventySixUpdatesAndDrifts) {
    VisualScorePopups layer;
    EXPECT_EQ(layer.groupMask, kVisualGroupInGame);
    // Add takes the value before the type, while LookOf takes the type first. With a speed of
    // (0.5, -1), 75 updates move the popup to 100 + 37.5 = 137.5 and 200 - 75 = 125.
    layer.Add(100.0f, 200.0f, 500, 0, 0.5f, -1.0f);
    for (int i = 0; i < 75; ++i) {
        layer.Update();
    }
    ASSERT_EQ(layer.popups.size(), 1u);
    EXPECT_EQ(layer.popups[0].age, 75);
    EXPECT_FLOAT_EQ(layer.popups[0].x, 137.5f);
    EXPECT_FLOAT_EQ(layer.popups[0].y, 125.0f);
    // A younger popup stays while the old one goes.
    layer.Add(0.0f, 0.0f, 1, 1, 0.0f, 0.0f);
    // The 76th update of the first popup removes it. The second has lived through this one alone,
    // so its age is 1.
    layer.Update();
    ASSERT_EQ(layer.popups.size(), 1u);
    EXPECT_EQ(layer.popups[0].age, 1);
    layer.Reset();
    EXPECT_TRUE(layer.popups.empty());
    EXPECT_EQ(layer.counterPulse, 0);
}

// Type 0 goes from font 14 to font 13 between 2999 and 5000, and a value of 50 is drawn at half
// size. Type 2 puts a plus sign in front, and type 4 shows a fixed text that does not fade near
// the player.
TEST(VisualScorePopupsState, LooksByTypeAndValue) {
    TextTable::Unscramble();
    const struct {
        std::int32_t type, value;
        const char* text;
        int font;
        std::uint32_t colour;
        float scale;
        bool fades;
    } cases[] = {
        {0, 50, "50", 14, 0xFFFFFFFFu, 0.5f, true},
        {0, 5000, "5000", 13, 0xFFFFFFFFu, 1.0f, true},
        {0, 2999, "2999", 14, 0xFFFFFFFFu, 1.0f, true},
        {1, 3000, "3000", 13, 0xFF802060u, 1.0f, true},
        {2, 40, "+40", 4, 0xFF208060u, 1.0f, true},
        {3, 12, "12", 14, 0xFF208060u, 1.0f, true},
        {4, 0, Txt(txt::ScorePopupsFixedText), 6, 0xFFA0A040u, 0.7f, false},
    };
    for (const auto& c : cases) {
        const VisualScorePopups::Look look = VisualScorePopups::LookOf(c.type, c.value);
        EXPECT_EQ(look.text, c.text) << c.type << " " << c.value;
        EXPECT_EQ(look.font, c.font) << c.type << " " << c.value;
        EXPECT_EQ(look.colour, c.colour) << c.type;
        EXPECT_FLOAT_EQ(look.baseScale, c.scale) << c.type << " " << c.value;
        EXPECT_EQ(look.fadesNearPlayer, c.fades) << c.type;
    }
}

// Up to age 60 a popup keeps its base scale and alpha 0.8. After that, with u = (age - 60) / 15,
// the width is multiplied by 1 + 2u and the height and alpha by 1 - u. Closer than 80 pixels to
// the player, alpha is also multiplied by distance / 80. At age 68 and 40 pixels, u is 8/15, so
// the height is 7/15 and alpha is 0.8 x 7/15 x 0.5.
TEST(VisualScorePopupsState, LifeScaleAndAlphaAtChosenAgesAndDistances) {
    const VisualScorePopups::Look plain{"x", 14, 0xFFFFFFFFu, 1.0f, true};
    const VisualScorePopups::Look fixed{"x", 6, 0xFFA0A040u, 0.7f, false};
    const struct {
        int age;
        float dx;
        const VisualScorePopups::Look* look;
        float scaleX, scaleY, alpha;
    } cases[] = {
        {1, 200.0f, &plain, 1.0f, 1.0f, 0.8f},
        {60, 200.0f, &plain, 1.0f, 1.0f, 0.8f},
        {61, 200.0f, &plain, 1.0f + 2.0f / 15.0f, 14.0f / 15.0f, 0.8f * 14.0f / 15.0f},
        {75, 200.0f, &plain, 3.0f, 0.0f, 0.0f},
        {10, 0.0f, &plain, 1.0f, 1.0f, 0.0f},
        {10, 40.0f, &plain, 1.0f, 1.0f, 0.4f},
        {10, 80.0f, &plain, 1.0f, 1.0f, 0.8f},
        {68, 40.0f, &plain, 1.0f + 16.0f / 15.0f, 7.0f / 15.0f, 0.8f * 7.0f / 15.0f * 0.5f},
        {10, 0.0f, &fixed, 0.7f, 0.7f, 0.8f},
    };
    for (const auto& c : cases) {
        // The player sits dx to the left and 0 pixels above.
        Popup p{300.0f, 200.0f, 0.0f, 0.0f, 0, 100, c.age};
        const auto at = VisualScorePopups::Place(p, *c.look, 20.0f, 10.0f, true, 300.0f - c.dx, 200.0f);
        EXPECT_NEAR(at.scaleX, c.scaleX, 1e-5f) << c.age << " " << c.dx;
        EXPECT_NEAR(at.scaleY, c.scaleY, 1e-5f) << c.age << " " << c.dx;
        EXPECT_NEAR(at.alpha, c.alpha, 1e-5f) << c.age << " " << c.dx;
    }
    // Without a player nothing fades.
    Popup p{300.0f, 200.0f, 0.0f, 0.0f, 0, 100, 10};
    EXPECT_FLOAT_EQ(VisualScorePopups::Place(p, plain, 20.0f, 10.0f, false, 0.0f, 0.0f).alpha, 0.8f);
}

// A popup is centred on its point and then pushed back inside 640 x 480. With a width of 40, x 635
// would start at 615 and is held at 600; with a height of 10, y 478 would start at 473 and is held
// at 470.
TEST(VisualScorePopupsState, PopupsStayOnTheScreenByTheirUnscaledSize) {
    const VisualScorePopups::Look look{"x", 14, 0xFFFFFFFFu, 1.0f, true};
    const struct {
        float x, y, left, top;
    } cases[] = {
        {635.0f, 240.0f, 600.0f, 235.0f}, {5.0f, 240.0f, 0.0f, 235.0f},     {320.0f, 478.0f, 300.0f, 470.0f},
        {320.0f, 2.0f, 300.0f, 0.0f},     {320.0f, 240.0f, 300.0f, 235.0f},
    };
    for (const auto& c : cases) {
        Popup p{c.x, c.y, 0.0f, 0.0f, 0, 100, 1};
        const auto at = VisualScorePopups::Place(p, look, 40.0f, 10.0f, false, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(at.left, c.left) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(at.top, c.top) << c.x << "," << c.y;
    }
}

// The pulse adds 0.05 to the factor for each frame left: 1.5 on a restart, 1.25 after five updates
// and 1 after ten.
TEST(VisualScorePopupsState, TheCounterPulsesBackToItsSizeOverTenFrames) {
    VisualScorePopups layer;
    layer.RestartCounterPulse();
    EXPECT_FLOAT_EQ(layer.CounterScale(2000), 0.9f * 1.5f);
    for (int i = 0; i < 5; ++i) {
        layer.Update();
    }
    EXPECT_FLOAT_EQ(layer.CounterScale(2000), 0.9f * 1.25f);
    for (int i = 0; i < 5; ++i) {
        layer.Update();
    }
    EXPECT_FLOAT_EQ(layer.CounterScale(2000), 0.9f);
    // One more update after the pulse has run out leaves the factor at 1, so the table shows the
    // size by value alone. Neighbouring values mark the limits: 4999 gives 0.9 and 5000 gives 1.0.
    layer.Update();
    const struct {
        std::int32_t value;
        float size;
    } sizes[] = {{999, 0.8f},   {1000, 0.9f},  {4999, 0.9f},  {5000, 1.0f},
                 {19999, 1.0f}, {20000, 1.1f}, {100000, 1.2f}};
    for (const auto& c : sizes) {
        EXPECT_FLOAT_EQ(layer.CounterScale(c.value), c.size) << c.value;
    }
}

class VisualScorePopupsDraw : public InGameLayerTest {
protected:
    // Drops the flushes recorded so far, so what a test reads afterwards comes from this call
    // alone.
    void Draw() {
        recording->flushes.clear();
        ASSERT_TRUE(popups.Draw());
    }
    VisualScorePopups popups;
};

TEST_F(VisualScorePopupsDraw, PopupsAndTheCounterGoIntoLayerThreeInOrder) {
    game.player.exists = true;
    game.player.x = 100.0f;
    game.player.y = 100.0f;
    game.player.hasHeldShot = true;
    game.player.heldShotX = 300.5f;
    game.player.heldShotY = 200.5f;
    game.counters[Txt(txt::ScorePopupsCounterName)] = 1234;
    popups.Add(400.0f, 300.0f, 5000, 0, 0.0f, 0.0f);
    popups.Add(500.0f, 300.0f, 40, 2, 0.0f, 0.0f);
    popups.Update();
    Draw();
    EXPECT_EQ(recording->Sequence(), std::vector<std::string>{"3 s"});
    // Draw sends its batch off itself, so nothing is left waiting in the layer.
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(VisualScorePopups::kLayer)->GroupCount(), 0);
    const std::vector<Sprite> sprites = SpritesOf(VisualScorePopups::kLayer);
    EXPECT_EQ(GlyphText(sprites), "5000+40+1234");
    // "5000" is 32 x 8 at scale 1, centred on (400, 300).
    EXPECT_FLOAT_EQ(sprites[0].x, 384.0f);
    EXPECT_FLOAT_EQ(sprites[0].y, 296.0f);
    // The counter at 0.9 x 1.45 (one frame after a restart), centred on the held ball and truncated
    // to whole pixels.
    const Sprite& counter = sprites[7];
    // The two popups take seven glyphs, so index 7 is the counter's plus sign. Its five glyphs are
    // 5 x 8 x 1.305 = 52.2 wide, which gives x = 300.5 - 26.1 = 274.4, cut to 274; y is 200.5 -
    // 5.22, cut to 195.
    EXPECT_FLOAT_EQ(counter.scaleX, 0.9f * 1.45f);
    EXPECT_FLOAT_EQ(counter.x, std::trunc(300.5f - 5 * 8 * 0.9f * 1.45f / 2.0f));
    EXPECT_FLOAT_EQ(counter.y, std::trunc(200.5f - 8 * 0.9f * 1.45f / 2.0f));
    EXPECT_EQ(counter.colour, 0xFF802060u);
}

TEST_F(VisualScorePopupsDraw, TheCounterHidesAtZeroAndWithTheDeadPlayer) {
    game.player.exists = true;
    game.player.hasHeldShot = true;
    const struct {
        std::int32_t counter, hitPoints;
        bool shown;
    } cases[] = {{10, 100000, true}, {0, 100000, false}, {10, -1, false}};
    // No popup is queued, so a sprite in the layer can only be the counter's. The second and third
    // rows each change one condition of the first, which is the shown case.
    for (const auto& c : cases) {
        game.counters[Txt(txt::ScorePopupsCounterName)] = c.counter;
        game.player.hitPoints = c.hitPoints;
        Draw();
        EXPECT_EQ(SpritesOf(VisualScorePopups::kLayer).empty(), !c.shown) << c.counter << " " << c.hitPoints;
    }
}

} // namespace
