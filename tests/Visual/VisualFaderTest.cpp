/*
 * Checks a full-screen colour cover whose opacity moves in a straight line towards covered (1) or
 * clear (0), one step per Update. FadeOut and FadeIn set the target and the length, and Command
 * reaches the same fades and the colour through lists of words. Most tests read the fields
 * directly; the last one draws on a device and reads pixels.
 */
#include "Visual/VisualFader.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Step(VisualFader& fader, int updates) {
    for (int i = 0; i < updates; ++i) {
        fader.Update();
    }
}

TEST(VisualFader, CoversLinearlyAndStopsAtTheTarget) {
    VisualFader fader;
    EXPECT_EQ(fader.groupMask, kVisualGroupInGame);
    fader.FadeOut(60);
    Step(fader, 30);
    EXPECT_FLOAT_EQ(fader.alpha, 0.5f);
    Step(fader, 30);
    EXPECT_EQ(fader.alpha, 1.0f);
    Step(fader, 5);
    EXPECT_EQ(fader.alpha, 1.0f);
    EXPECT_EQ(fader.frame, 60);
}

TEST(VisualFader, AFadeStartsFromTheOpacityShownNow) {
    VisualFader fader;
    // A length of 0 takes effect at once, without an Update.
    fader.FadeOut(0);
    EXPECT_EQ(fader.alpha, 1.0f);
    fader.FadeIn(0);
    EXPECT_EQ(fader.alpha, 0.0f);

    fader.FadeOut(2);
    Step(fader, 1);
    ASSERT_FLOAT_EQ(fader.alpha, 0.5f);
    fader.FadeOut(100);
    Step(fader, 50);
    // Half of the remaining way from 0.5 to 1: 0.5 + 0.5 x 50 / 100 = 0.75.
    EXPECT_FLOAT_EQ(fader.alpha, 0.75f);
    // Reversed half-way, it moves back from where it is.
    fader.FadeIn(3);
    Step(fader, 1);
    // One third of the way from 0.75 down to 0 leaves 0.5.
    EXPECT_FLOAT_EQ(fader.alpha, 0.5f);
}

TEST(VisualFader, NonPositiveLengthsNeverDivide) {
    VisualFader fader;
    fader.FadeOut(-5);
    // A negative length starts no fade, so the updates change neither the opacity nor the frame
    // count.
    Step(fader, 3);
    EXPECT_EQ(fader.alpha, 0.0f);
    EXPECT_EQ(fader.frame, 0);
}

TEST(VisualFader, ChannelsOutsideTheByteDrawAsFullAndPercentTruncates) {
    struct Case {
        int r, g, b;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {0, 0, 0, 0xFF000000u},
        {300, -1, 0, 0xFFFFFF00u},
        {254, 255, 1, 0xFFFEFF01u},
    };
    VisualFader fader;
    // The colour has full alpha even though this fader's opacity is 0; the opacity is passed on
    // separately, as a percentage.
    EXPECT_EQ(fader.DrawColor(), 0xFFFFFFFFu);
    for (const Case& c : cases) {
        fader.red = c.r;
        fader.green = c.g;
        fader.blue = c.b;
        EXPECT_EQ(fader.DrawColor(), c.argb) << c.r << " " << c.g << " " << c.b;
    }
    fader.alpha = 0.999f;
    EXPECT_EQ(fader.DrawPercent(), 99);
}

TEST(VisualFader, CommandsSetColourAndStartFades) {
    const std::string colour = Txt(txt::VisualFaderKeywordColor);
    const std::string uncover = Txt(txt::VisualFaderKeywordUncover);
    const std::string cover = Txt(txt::VisualFaderKeywordCover);
    VisualFader fader;
    fader.name = "f";

    // The first word is the fader's name and the second the keyword. With a channel missing the
    // command is refused before it changes anything, so red stays 255.
    EXPECT_FALSE(fader.Command({"f", colour, "1", "2"}));
    EXPECT_EQ(fader.red, 255);
    EXPECT_TRUE(fader.Command({"f", colour, "1", "2", "3"}));
    EXPECT_EQ(fader.DrawColor(), 0xFF010203u);

    EXPECT_FALSE(fader.Command({"f", cover}));
    EXPECT_TRUE(fader.Command({"f", cover, "4"}));
    Step(fader, 2);
    EXPECT_FLOAT_EQ(fader.alpha, 0.5f);
    EXPECT_TRUE(fader.Command({"f", uncover, "0"}));
    EXPECT_EQ(fader.alpha, 0.0f);

    // The base keywords come first: reset restores white and stops the fade.
    EXPECT_TRUE(fader.Command({"f", Txt(txt::VisualKeywordActivate)}));
    EXPECT_TRUE(fader.active);
    // Leaves a fade under way, so that the reset has something to stop.
    fader.FadeOut(10);
    Step(fader, 1);
    EXPECT_TRUE(fader.Command({"f", Txt(txt::VisualKeywordReset)}));
    EXPECT_EQ(fader.alpha, 0.0f);
    EXPECT_EQ(fader.frames, 0);
    EXPECT_EQ(fader.DrawColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(fader.Command({"f", "blink", "1"}));
    EXPECT_FALSE(fader.Command({"f"}));
}

class VisualFaderDraw : public BatchTestDevice {};

TEST_F(VisualFaderDraw, CoversTheScreenAtItsOpacity) {
    VisualFader fader;
    fader.red = 0;
    fader.green = 0;
    fader.blue = 0;
    fader.alpha = 0.5f;
    ClearTo(0xFFFFFFFFu);
    ASSERT_TRUE(gGraphicsDevice.BeginScene());
    fader.Draw();
    gGraphicsDevice.EndScene();
    // Half black over white is 127.5, hence the tolerance around 0x80.
    EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFF808080u, 2)) << std::hex << Pixel(320, 240);
    EXPECT_TRUE(RgbNear(Pixel(0, 0), 0xFF808080u, 2)) << std::hex << Pixel(0, 0);
}

} // namespace
