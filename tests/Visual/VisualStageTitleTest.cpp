/*
 * Checks the stage title card from its timing to its pixels and its shipped artwork. Commands show
 * or hide the card, Update advances titleFrame, and CurrentLook turns that frame and a pending
 * hideFrame into opacities and a tint. The first group of tests reads these values without a
 * device, the drawing test compares pixels using plain sheets, and the last test compares the
 * alpha of the English and Japanese sheets.
 */
#include "Visual/VisualStageTitle.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Platform/Image.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/ShippedArchiveFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Step(Visual& v, int updates) {
    for (int i = 0; i < updates; ++i)
        v.Update();
}

class VisualStageTitleTest : public ::testing::Test {
protected:
    bool Show(VisualStageTitle& card, const char* cell) {
        return card.Command({"stagetitle", Txt(txt::VisualKeywordShow), cell});
    }
    // Declared before the guard that installs it, so it is built first and destroyed last.
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualStageTitleTest, PiecesNumberAndSubtitleComeInOnTheirFrames) {
    VisualStageTitle card;
    EXPECT_EQ(card.groupMask, kVisualGroupInGame);
    ASSERT_TRUE(Show(card, "3"));
    EXPECT_EQ(card.stageCell, 3);
    Step(card, 20);
    const VisualStageTitle::Look at20 = card.CurrentLook();
    // Piece i has reached 1 - 0.25 * i at frame 20, limited to 0.8: the first would be at 1 and
    // stays at 0.8, the last is just about to start.
    const float pieces[5] = {0.8f, 0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(at20.pieceAlpha[i], pieces[i]) << i;

    struct Case {
        std::int32_t t;
        float number;
        float tintGreen;
        float subtitle;
    };
    // The number rises from frame 38, so 53 is half of 30 frames. From 83 to 103 three values move
    // together: at 93, halfway, the number falls from 1 to 0.9, green from 1 to 0.675 and the
    // subtitle rises to 0.4. At 102, 19 of 20 frames, green is 1 - 0.65 * 0.95 = 0.3825. Frame 600
    // shows that the end values hold.
    const Case cases[] = {{37, 0.0f, 1.0f, 0.0f},    {38, 0.0f, 1.0f, 0.0f},   {53, 0.5f, 1.0f, 0.0f},
                          {67, 1.0f, 1.0f, 0.0f},    {82, 1.0f, 1.0f, 0.0f},   {83, 1.0f, 1.0f, 0.0f},
                          {93, 0.9f, 0.675f, 0.4f},  {102, 0.81f, 0.3825f, 0.76f},
                          {103, 0.8f, 0.35f, 0.8f},  {600, 0.8f, 0.35f, 0.8f}};
    for (const Case& c : cases) {
        // The look depends on the frame number and not on the updates that led there, so the test
        // can jump.
        card.titleFrame = c.t;
        const VisualStageTitle::Look look = card.CurrentLook();
        EXPECT_NEAR(look.numberAlpha, c.number, 1e-5f) << c.t;
        EXPECT_NEAR(look.numberTint.g, c.tintGreen, 1e-5f) << c.t;
        // Red stays at 1 while green falls; that is what turns the number reddish.
        EXPECT_EQ(look.numberTint.r, 1.0f);
        EXPECT_NEAR(look.subtitleAlpha, c.subtitle, 1e-5f) << c.t;
        EXPECT_FLOAT_EQ(look.bandAlpha, 0.7f);
    }
}

TEST_F(VisualStageTitleTest, HideFadesOverSixtyFramesThenTheCardLeaves) {
    VisualStageTitle card;
    ASSERT_TRUE(Show(card, "1"));
    // Well past frame 103, so the fade starts from settled values.
    Step(card, 200);
    ASSERT_TRUE(card.Command({"stagetitle", Txt(txt::VisualKeywordHide)}));
    EXPECT_EQ(card.hideFrame, 200);
    Step(card, 30);
    // Frame 230 is half of the 60-frame fade: 0.8 becomes 0.4 and the band's 0.7 becomes 0.35.
    EXPECT_FLOAT_EQ(card.CurrentLook().pieceAlpha[0], 0.4f);
    EXPECT_FLOAT_EQ(card.CurrentLook().bandAlpha, 0.35f);
    Step(card, 30);
    EXPECT_EQ(card.titleFrame, 260);
    EXPECT_EQ(card.CurrentLook().numberAlpha, 0.0f);
    EXPECT_EQ(card.CurrentLook().bandAlpha, 0.0f);
    // At frame 260 the card is invisible but still active; the next update retires it and sets
    // hideFrame back to -1, meaning no hide.
    EXPECT_TRUE(card.active);
    Step(card, 1);
    EXPECT_FALSE(card.active);
    EXPECT_EQ(card.hideFrame, -1);

    // A show keeps a hide that is pending.
    ASSERT_TRUE(Show(card, "2"));
    card.Command({"stagetitle", Txt(txt::VisualKeywordHide)});
    ASSERT_TRUE(Show(card, "2"));
    // 0 is a real hide frame here, since the hide came before any update. The second show must not
    // turn it back into -1.
    EXPECT_EQ(card.hideFrame, 0);
    EXPECT_EQ(card.titleFrame, 0);
}

TEST_F(VisualStageTitleTest, NoShowWhileTheGameIsOverOrLeaving) {
    VisualStageTitle card;
    for (std::int32_t mode : {5, 6, 7}) {
        game.mode = mode;
        EXPECT_FALSE(Show(card, "4")) << mode;
        EXPECT_FALSE(card.active);
        // A refused show leaves the default cell in place, not the 4 that was asked for.
        EXPECT_EQ(card.stageCell, 1);
    }
    game.mode = 3;
    EXPECT_FALSE(card.Command({"stagetitle", Txt(txt::VisualKeywordShow)})) << "the cell is needed";
    EXPECT_TRUE(Show(card, "4"));
    EXPECT_TRUE(card.active);
    EXPECT_FALSE(card.Command({"stagetitle", "blink"}));
    card.Reset();
    EXPECT_FALSE(card.active);
    EXPECT_EQ(card.stageCell, 1);
}

class VisualStageTitleDraw : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        if (IsSkipped())
            return;
        // Both languages get a sheet, so the test does not depend on the language in use. Opaque
        // white lets the card's own tint and opacity show in the pixels.
        for (TextId sheet : {txt::VisualStageTitleSheetEn, txt::VisualStageTitleSheetJa})
            files->AddTexture(Txt(sheet), TestDds(512, 512, 1, false, 0xFFFFFFFFu));
        // The name band's sheet is see-through here, so the number shows alone where they cross.
        for (TextId names : {txt::VisualStageTitleNamesEn, txt::VisualStageTitleNamesJa})
            files->AddTexture(Txt(names), TestDds(256, 512, 1, false, 0x00FFFFFFu));
    }
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualStageTitleDraw, TheNumberShowsReddenedAndOnlyForTheSevenStages) {
    // 1 has a number picture; 9 and 0 lie outside the seven stages and must leave that spot black
    // while the word still draws.
    for (const char* cell : {"1", "9", "0"}) {
        VisualStageTitle card;
        ASSERT_GE(card.sheet, 0);
        ASSERT_TRUE(card.Command({"stagetitle", Txt(txt::VisualKeywordShow), cell}));
        // Frame 120 is past 103, so the number has its final colour.
        Step(card, 120);
        ClearTo(0xFF000000u);
        // Switched off beforehand, so that the check at the end proves Draw leaves depth testing
        // on.
        gGraphicsDevice.GetDevice()->SetRenderState(plat::GlRenderState::ZEnable, 0);
        ASSERT_TRUE(card.Draw());
        // The number of stage 1 spans (153.5, 193)-(185.5, 265); at alpha 0.8 in (1, 0.35, 0.35).
        const std::uint32_t expected = std::string(cell) == "1" ? 0xFFCC4747u : 0xFF000000u;
        EXPECT_TRUE(RgbNear(Pixel(165, 230), expected, 3)) << cell << " " << std::hex << Pixel(165, 230);
        // The word's last piece, opaque at 0.8.
        EXPECT_TRUE(RgbNear(Pixel(125, 250), 0xFFCCCCCCu, 3)) << std::hex << Pixel(125, 250);
        EXPECT_EQ(gGraphicsDevice.GetDevice()->GetRenderState(plat::GlRenderState::ZEnable), 1u);
    }
}

// The shipped sheets of both languages: the card's word and numbers are the same pictures, each
// stage's subtitle is written in the language's own words (so Japanese chosen shows no English
// stage name under the Japanese band).
TEST(VisualStageTitleShipped, EachLanguagesSheetWritesTheSubtitlesInItsOwnWords) {
    ShippedArchiveFolder folder;
    if (!folder.Available())
        GTEST_SKIP() << "default archives not built";
    TextTable::Unscramble();
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    // Gives one alpha byte per pixel, or an empty vector if the file is absent, does not decode or
    // is not 512 x 512. The size checks below turn the empty result into a failure before anything
    // indexes it.
    const auto alphas = [&set](TextId name) {
        std::vector<unsigned char> bytes;
        std::vector<std::uint8_t> alpha;
        PackFile* file = set.Open(Txt(name));
        if (file == nullptr)
            return alpha;
        unsigned char chunk[4096];
        for (std::int64_t got; (got = pack_read(chunk, 1, sizeof chunk, file)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        // Closed before decoding, so the early return below leaves no file open.
        pack_close(file);
        plat::Image image;
        if (!plat::image_decode(bytes.data(), bytes.size(), image) || image.Width() != 512 || image.Height() != 512)
            return alpha;
        // Alpha is the last of each pixel's four bytes.
        for (size_t i = 3; i < image.levels[0].pixels.size(); i += 4)
            alpha.push_back(image.levels[0].pixels[i]);
        return alpha;
    };
    const std::vector<std::uint8_t> ja = alphas(txt::VisualStageTitleSheetJa);
    const std::vector<std::uint8_t> en = alphas(txt::VisualStageTitleSheetEn);
    ASSERT_EQ(ja.size(), 512u * 512u);
    ASSERT_EQ(en.size(), 512u * 512u);
    // Ink in each language, and whether the two differ, over a rectangle of the sheet.
    struct Rect {
        int left, top, right, bottom;
    };
    // Counts pixels more than about half opaque; right and bottom are exclusive.
    const auto inked = [](const std::vector<std::uint8_t>& a, Rect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += a[static_cast<size_t>(y) * 512 + static_cast<size_t>(x)] > 128 ? 1 : 0;
        return n;
    };
    // Any difference in alpha counts, however faint, so a count of 0 means the areas match
    // exactly.
    const auto differing = [&ja, &en](Rect r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const size_t i = static_cast<size_t>(y) * 512 + static_cast<size_t>(x);
                n += ja[i] != en[i] ? 1 : 0;
            }
        return n;
    };
    const Rect word{0, 244, 140, 274};
    const Rect numbers{0, 309, 512, 382};
    EXPECT_GT(inked(ja, word), 0);
    EXPECT_EQ(differing(word), 0);
    EXPECT_GT(inked(ja, numbers), 0);
    EXPECT_EQ(differing(numbers), 0);
    for (int c = 0; c < 8; ++c) {
        // The lines are 13 rows high and 17 apart: the first covers rows 160 to 172, the eighth
        // 279 to 291.
        const Rect subtitle{175, 160 + 17 * c, 375, 173 + 17 * c};
        // Ink is required in both languages first, because a blank line in one of them would also
        // count as different.
        EXPECT_GT(inked(ja, subtitle), 0) << "stage " << c + 1;
        EXPECT_GT(inked(en, subtitle), 0) << "stage " << c + 1;
        EXPECT_GT(differing(subtitle), 0) << "stage " << c + 1;
    }
}

} // namespace
