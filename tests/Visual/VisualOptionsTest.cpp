/*
 * Checks the options screen in three ways: its page arithmetic by plain calls, its drawing by
 * reading pixels back, and its shipped data by looking up keys and pictures. The drawing tests
 * share a fixture that hands the screen a tuning table and option values by pointer, so a test
 * changes the values, picks a page and then draws. Page changes go through SetPage, which moves
 * the old page to previousPage and sets pageFrames to 0; fade and slide follow from these. Tests
 * that read texts through Txt run TextTable::Unscramble first.
 */
#include "Visual/VisualOptions.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/ShippedArchiveFolder.h"
#include "Visual/VisualSystemBG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

TEST(VisualOptionsPagesTest, PagesFadeAndHoldAsTheSceneMovesBetweenThem) {
    constexpr int kMain = VisualOptions::kPageMain;
    constexpr int kGame = VisualOptions::kPageGame;
    // A row gives the alpha of one page's content while page is shown and previous came before it.
    // Content fades in by a tenth a frame (5 frames give 0.5) and fades out at the same rate once
    // left (4 frames give 1 - 0.4 = 0.6), stopping at 1 and 0. Page 4 holds the page before it at
    // full alpha, even after 500 frames, and page 0 hides the main content at once.
    const struct {
        int content, page, previous, frames;
        float alpha;
    } cases[] = {
        {kMain, 1, 0, 0, 0.0f},   {kMain, 1, 0, 5, 0.5f},   {kMain, 1, 2, 10, 1.0f}, {kMain, 1, 0, 300, 1.0f},
        {kMain, 2, 1, 0, 1.0f},   {kMain, 2, 1, 4, 0.6f},   {kMain, 2, 1, 11, 0.0f}, {kMain, 3, 1, 5, 0.5f},
        {kMain, 4, 1, 500, 1.0f}, {kMain, 4, 2, 500, 0.0f}, {kMain, 0, 1, 0, 0.0f},  {kMain, 2, 0, 0, 0.0f},
        {kGame, 2, 1, 3, 0.3f},   {kGame, 1, 2, 3, 0.7f},   {kGame, 3, 2, 3, 0.7f},  {kGame, 4, 2, 70, 1.0f},
        {kGame, 1, 0, 3, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.alpha, VisualOptions::PageAlpha(c.content, c.page, c.previous, c.frames), 1e-6f)
            << "content " << c.content << " page " << c.page << " previous " << c.previous << " frames "
            << c.frames;
    }
    // At alpha 0.5 a page stands 15 pixels from its place, which fits 30 * (1 - alpha): the main
    // page to the left, the game page to the right. At alpha 1 it is in place.
    EXPECT_FLOAT_EQ(-15.0f, VisualOptions::PageSlide(kMain, 0.5f));
    EXPECT_FLOAT_EQ(15.0f, VisualOptions::PageSlide(kGame, 0.5f));
    EXPECT_FLOAT_EQ(0.0f, VisualOptions::PageSlide(kGame, 1.0f));
}

TEST(VisualOptionsPagesTest, SetPageRemembersThePreviousPageAndRestartsTheFrames) {
    VisualOptions screen;
    screen.SetPage(0);
    for (int i = 0; i < 30; ++i) {
        screen.Update();
    }
    // On page 0 the strip value counts Updates in 55ths, so 30 of them give about 0.545.
    EXPECT_NEAR(30.0f / 55.0f, screen.TitleStripValue(), 1e-6f);
    screen.SetPage(1);
    EXPECT_EQ(0, screen.previousPage);
    EXPECT_EQ(0, screen.pageFrames);
    EXPECT_FLOAT_EQ(1.0f, screen.TitleStripValue()) << "the strip stays once a page is shown";
    screen.Update();
    screen.Reset();
    EXPECT_EQ(1, screen.page) << "Reset keeps the page";
    EXPECT_EQ(1, screen.pageFrames);
    screen.SetPage(2);
    EXPECT_EQ(1, screen.previousPage);
}

TEST(VisualOptionsPagesTest, RateNumbersAreColouredAgainstTheirDefault) {
    // White at the default, a light cyan above it and a light red below it, as 0xRRGGBB.
    EXPECT_EQ(0xFFFFFFu, VisualOptions::RateColour(10, 10));
    EXPECT_EQ(0x80FFFFu, VisualOptions::RateColour(11, 10));
    EXPECT_EQ(0xFF8080u, VisualOptions::RateColour(9, 10));
}

TEST(VisualOptionsPagesTest, MusicNamesFollowTheHeardBitsAndOutOfRangeReadsTrackZero) {
    TextTable::Unscramble();
    // Tracks run from 0 to 19, so 20 and -1 are the nearest values outside on either side, and
    // both must fall back to the name of track 0.
    EXPECT_STREQ("title", Txt(VisualOptions::MusicName(0)));
    EXPECT_STREQ("loading", Txt(VisualOptions::MusicName(19)));
    EXPECT_STREQ("title", Txt(VisualOptions::MusicName(20)));
    EXPECT_STREQ("title", Txt(VisualOptions::MusicName(-1)));
    EXPECT_STREQ(Txt(txt::MusicTitle), Txt(VisualOptions::MusicName(0)));
    EXPECT_STREQ(Txt(txt::MusicLoading), Txt(VisualOptions::MusicName(19)));
}

// Drawn on a black screen at 640 x 480, so logical and pixel coordinates agree.
class VisualOptionsDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skip in the base set-up only leaves that function, so it has to be asked about here
        // before the rest of the set-up goes on.
        if (IsSkipped()) {
            return;
        }
        TextTable::Unscramble();
        // Item 1 of the game page is the one position given; the score rate test measures its bar
        // from this x of 40 and y of 100.
        tuning.vec2s["gi1"] = plat::Vec2{40.0f, 100.0f};
        screen.tuningOverride = &tuning;
        screen.source = &values;
        screen.Reset();
        ClearTo(0xFF000000u);
    }
    // Shows a page fully: it was told long enough ago.
    void ShowPage(int page) {
        // SetPage zeroes pageFrames, so the count is written after it. 50 is well past the 10
        // frames a fade takes.
        screen.SetPage(page);
        screen.pageFrames = 50;
    }
    // Multiplies each 8-bit channel by k and rounds to the nearest whole number: 0xC0 is 192,
    // times 0.3 is 57.6, which gives 58. Keep k within 0 to 1, as a larger one could carry a
    // channel into its neighbour. The alpha byte comes out as 0.
    static std::uint32_t Scaled(std::uint32_t rgb, float k) {
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            out |= static_cast<std::uint32_t>(static_cast<float>((rgb >> shift) & 0xFF) * k + 0.5f) << shift;
        }
        return out;
    }

    // The screen keeps pointers to tuning and values. Members are destroyed in reverse order, so
    // declaring both before the screen lets them outlive it.
    TweakTable tuning;
    OptionsWorkingCopy values;
    VisualOptions screen;
};

TEST_F(VisualOptionsDrawTest, VolumeBarsLightOneSegmentPerPercent) {
    // The two extremes make each bar uniform: at 0 the first and last segments are both dim, at
    // 100 both are lit.
    values.musicVolume = 0;
    values.effectsVolume = 100;
    ShowPage(VisualOptions::kPageMain);
    ASSERT_TRUE(screen.Draw());
    const std::uint32_t bright = 0xFFC040;
    const std::uint32_t dim = Scaled(bright, 0.3f);
    // Segments repeat every 3 pixels. x 241 lies in segment 0 and 241 + 3 * 99 = 538 in segment
    // 99, the last of the hundred; y 202 crosses the music bar and y 222 the effects bar.
    EXPECT_TRUE(RgbNear(dim, Pixel(241, 202))) << std::hex << Pixel(241, 202);
    EXPECT_TRUE(RgbNear(dim, Pixel(538, 202))) << std::hex << Pixel(538, 202);
    EXPECT_TRUE(RgbNear(bright, Pixel(241, 222))) << std::hex << Pixel(241, 222);
    EXPECT_TRUE(RgbNear(bright, Pixel(538, 222))) << std::hex << Pixel(538, 222);
    // The gap between two segments stays black.
    EXPECT_TRUE(RgbNear(0x000000, Pixel(242, 222))) << std::hex << Pixel(242, 222);
}

TEST_F(VisualOptionsDrawTest, MainPageSlidesOutToTheLeftWhileFading) {
    values.musicVolume = 100;
    // Passing through both pages makes the main page the previous one, so it is the page fading
    // out. With the volume at 100 its segments are lit, so the halved colour comes from the fade
    // and not from a dim segment.
    screen.SetPage(VisualOptions::kPageMain);
    screen.SetPage(VisualOptions::kPageGame);
    screen.pageFrames = 5;
    ASSERT_TRUE(screen.Draw());
    // Half way: alpha 0.5 and 15 pixels to the left.
    EXPECT_TRUE(RgbNear(Scaled(0xFFC040, 0.5f), Pixel(226, 202))) << std::hex << Pixel(226, 202);
    // The last segment has moved from 538 to 523 with the rest, which leaves its old place black.
    EXPECT_TRUE(RgbNear(0x000000, Pixel(241 + 3 * 99, 202))) << std::hex << Pixel(538, 202);
}

TEST_F(VisualOptionsDrawTest, ScoreRateBarsShowDefaultAndCurrentValue) {
    // The default is kept on a larger scale than the rate: 10000 has to act as a value above 5 and
    // at most 10 for the colours below to hold.
    values.rateA[0] = 11;
    values.defaultRateA[0] = 10000;
    ShowPage(VisualOptions::kPageGame);
    ASSERT_TRUE(screen.Draw());
    // Bar of item 1 starts at x 40 + 120; segment i covers x0 + 3 i .. x0 + 3 i + 2, y 100..115.
    const int x0 = 160;
    const int y = 107;
    // The hue tells on which side of the default a segment lies, the brightness whether the value
    // reaches it. With a value of 11, segment 10 is lit and segment 20 is dim.
    EXPECT_TRUE(RgbNear(0xFFC040, Pixel(x0 + 3 * 5 + 1, y))) << "below default, lit";
    EXPECT_TRUE(RgbNear(0xFF4040, Pixel(x0 + 3 * 10 + 1, y))) << "above default, lit";
    EXPECT_TRUE(RgbNear(Scaled(0xFF4040, 0.3f), Pixel(x0 + 3 * 20 + 1, y))) << "above the value, dim";
}

TEST_F(VisualOptionsDrawTest, StartLivesBlocksAreBrightestAtThirtyPercentOfTheirHeight) {
    values.startLives = 2;
    ShowPage(VisualOptions::kPageGame);
    ASSERT_TRUE(screen.Draw());
    // Second block: x 370..430, y 240..255, bright colour 0xFFA060 at y 244.5, alpha 0.8.
    const std::uint32_t atBright = Pixel(400, 244);
    const std::uint32_t atTop = Pixel(400, 240);
    EXPECT_TRUE(RgbNear(Scaled(0xFFA060, 0.8f), atBright, 12)) << std::hex << atBright;
    EXPECT_LT(atTop & 0xFF0000, atBright & 0xFF0000) << std::hex << atTop;
    // No third block.
    EXPECT_TRUE(RgbNear(0x000000, Pixel(460, 247))) << std::hex << Pixel(460, 247);
}

TEST_F(VisualOptionsDrawTest, UpdateTellsTheBackdropItsStripPosition) {
    VisualSystemBG backdrop;
    screen.backdropOverride = &backdrop;
    // With no page shown yet the strip is still coming in, a 55th per Update, so 11 Updates give
    // 0.2. Update passes that value on to the backdrop along with panel style 2.
    screen.SetPage(VisualOptions::kPageNone);
    for (int i = 0; i < 11; ++i) {
        screen.Update();
    }
    EXPECT_EQ(2, backdrop.panelStyle);
    EXPECT_NEAR(11.0f / 55.0f, backdrop.styleValue, 1e-6f);
}

TEST_F(VisualOptionsDrawTest, IconsAreFetchedEveryFrameWithoutUsingUpSlotsAndTheChosenOneIsLit) {
    const std::string name = Txt(txt::VisualOptionsIconsEn);
    // A plain white picture under the name of the English icon sheet lets Update find a texture,
    // and each icon pixel then shows just the tint it is drawn with.
    ASSERT_GE(SolidTexture(name.c_str(), 512, 512, 0xFFFFFFFFu), 0);
    values.english = true;
    // optionValue lights the ship icon of that index, here the second, and optionBit2 the weapon
    // icon, here the first. The other icon of each pair is drawn at 0.3.
    values.optionValue = 1;
    values.optionBit2 = 0;
    screen.Update();
    const TextureSlot slot = screen.iconsTexture;
    ASSERT_GE(slot, 0);
    for (int i = 0; i < 5; ++i) {
        screen.Update();
    }
    EXPECT_EQ(slot, screen.iconsTexture);

    ShowPage(VisualOptions::kPageGame);
    ASSERT_TRUE(screen.Draw());
    // Ship icons centred on (370 + 100 i, 292), 80 x 50; weapon icons on (440 + 100 i, 352).
    EXPECT_TRUE(RgbNear(Scaled(0xFFFFFF, 0.3f), Pixel(370, 280))) << std::hex << Pixel(370, 280);
    // The samples lie 12 pixels above the icon centres, which is inside a ship icon spanning y 267
    // to 317.
    EXPECT_TRUE(RgbNear(0xFFFFFF, Pixel(470, 280))) << std::hex << Pixel(470, 280);
    EXPECT_TRUE(RgbNear(0xFFFFFF, Pixel(440, 340))) << std::hex << Pixel(440, 340);
    EXPECT_TRUE(RgbNear(Scaled(0xFFFFFF, 0.3f), Pixel(540, 340))) << std::hex << Pixel(540, 340);
}

// The shipped data place every heading and item on the screen and hold both icon pictures.
TEST(VisualOptionsShippedTest, EveryPositionTheScreenReadsIsInTheTuningFile) {
    ShippedArchiveFolder folder;
    if (!folder.Available()) {
        GTEST_SKIP() << "default archives not built";
    }
    TextTable::Unscramble();
    {
        PackArchiveSet set;
        ASSERT_TRUE(set.Init(4));
        TweakTables tables;
        // A tuning file that cannot be opened is passed over here; the look-up after the loop
        // decides whether the screen's own table was read.
        for (const std::string& path : tables.Files()) {
            if (PackFile* file = set.Open(path.c_str())) {
                tables.ParseStream(file);
                pack_close(file);
            }
        }
        const TweakTable* table = tables.ForSourceFile(Txt(txt::VisualOptionsTuning));
        ASSERT_NE(table, nullptr);
        // The keys are numbered from 1, and the counts add up to 27 positions.
        const struct {
            TextId format;
            int count;
        } keys[] = {{txt::VisualOptionsKeyMainHeading, 3},
                    {txt::VisualOptionsKeyMainItem, 9},
                    {txt::VisualOptionsKeyGameHeading, 1},
                    {txt::VisualOptionsKeyGameSubHeading, 2},
                    {txt::VisualOptionsKeyGameItem, 12}};
        for (const auto& family : keys) {
            for (int k = 1; k <= family.count; ++k) {
                char key[32];
                std::snprintf(key, sizeof key, Txt(family.format), k);
                const auto found = table->vec2s.find(key);
                // A missing key has to end the test, since the checks after it read through the
                // iterator.
                ASSERT_NE(found, table->vec2s.end()) << key;
                EXPECT_GT(found->second.x, 0.0f) << key;
                EXPECT_LT(found->second.x, 640.0f) << key;
                EXPECT_GT(found->second.y, 60.0f) << key << " lies under the title strip";
                EXPECT_LT(found->second.y, 440.0f) << key << " lies on the hint line";
            }
        }
        for (TextId picture : {txt::VisualOptionsIconsJa, txt::VisualOptionsIconsEn}) {
            PackFile* file = set.Open(Txt(picture));
            EXPECT_NE(file, nullptr) << Txt(picture);
            if (file != nullptr) {
                pack_close(file);
            }
        }
    }
}

} // namespace
