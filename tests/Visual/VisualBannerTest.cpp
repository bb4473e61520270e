/*
 * Drives the banner through its script commands and its per-frame Update, then reads back mode,
 * bar height and pixels. The first two tests use a plain banner with no device; the drawing test
 * adds a render device and an installed fake game view.
 */
#include "Visual/VisualBanner.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Step(Visual& v, int updates) {
    for (int i = 0; i < updates; ++i)
        v.Update();
}

TEST(VisualBanner, BarsOpenAtHalfAPixelAFrameAndTheClosedBannerLeaves) {
    VisualBanner banner;
    EXPECT_EQ(banner.groupMask, kVisualGroupInGame);
    ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordShow)}));
    EXPECT_TRUE(banner.active);
    EXPECT_EQ(banner.bannerMode, VisualBanner::kWeaponNotice);
    // Half a unit per Update makes 60 updates worth 30, half of the full 60, and the bars' alpha
    // has reached the same fraction.
    Step(banner, 60);
    EXPECT_FLOAT_EQ(banner.barHeight, 30.0f);
    EXPECT_FLOAT_EQ(banner.barAlpha, 0.5f);
    Step(banner, 60);
    EXPECT_FLOAT_EQ(banner.barHeight, 60.0f);
    // Ten more updates would give 65 without the upper limit.
    Step(banner, 10);
    EXPECT_FLOAT_EQ(banner.barHeight, 60.0f);
    ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordHide)}));
    // Closing from 60 takes 120 updates, so 119 leave 0.5 and the banner must still be active; the
    // last one both empties and deactivates it.
    Step(banner, 119);
    EXPECT_FLOAT_EQ(banner.barHeight, 0.5f);
    EXPECT_TRUE(banner.active);
    Step(banner, 1);
    EXPECT_EQ(banner.barHeight, 0.0f);
    EXPECT_FALSE(banner.active);
}

TEST(VisualBanner, TheShowWordPicksTheMode) {
    struct Case {
        std::string word;
        std::int32_t mode;
        float height;
    };
    const Case cases[] = {{Txt(txt::VisualKeywordHide), VisualBanner::kBarsOnly, 0.0f},
                          {Txt(txt::VisualBannerFullHeightWord), VisualBanner::kWeaponNotice, 60.0f},
                          {"boss", VisualBanner::kCaption, 0.0f}};
    VisualBanner banner;
    for (const Case& c : cases) {
        // 30 is neither expected height, so a result of 0 or 60 must come from the command.
        banner.barHeight = 30.0f;
        ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordShow), c.word}));
        EXPECT_EQ(banner.bannerMode, c.mode) << c.word;
        EXPECT_EQ(banner.barHeight, c.height) << c.word;
        EXPECT_TRUE(banner.opening);
    }
    EXPECT_FALSE(banner.Command({"banner", "roll"}));
}

class VisualBannerDraw : public BatchTestDevice {
protected:
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualBannerDraw, BlackBarsCoverTheTopAndTheBottom) {
    VisualBanner banner;
    ASSERT_TRUE(banner.Command({"banner", Txt(txt::VisualKeywordShow), Txt(txt::VisualBannerFullHeightWord)}));
    banner.Update();
    ClearTo(0xFFFFFFFFu);
    ASSERT_TRUE(banner.Draw());
    EXPECT_EQ(Pixel(320, 30), 0xFF000000u);
    EXPECT_EQ(Pixel(320, 470), 0xFF000000u);
    EXPECT_EQ(Pixel(320, 61), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(320, 240), 0xFFFFFFFFu);
}

} // namespace
