/*
 * Covers the choice of picture rows for a caption number, the gradual reveal after a command, and
 * the drawn result. The first two tests need no device, since Rows is a static calculation and the
 * reveal is advanced by Update; the last one supplies a white sheet and samples pixels.
 */
#include "Visual/VisualCaption.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(VisualCaption, OnlyCaptionsOneToEighteenHavePictures) {
    struct Case {
        std::int32_t number;
        bool drawn;
        int first, end;
    };
    // The rows run from first up to but not including end, so caption 4 with 3 and 5 takes rows 3
    // and 4. The outputs are compared only where a picture exists.
    const Case cases[] = {{0, false, 0, 0},   {1, true, 0, 1},     {4, true, 3, 5},   {9, true, 13, 14},
                          {18, true, 27, 28}, {19, false, 0, 0},   {20, false, 0, 0}, {-1, false, 0, 0},
                          {-100, false, 0, 0}, {1000, false, 0, 0}};
    for (const Case& c : cases) {
        int first = 0;
        int end = 0;
        EXPECT_EQ(VisualCaption::Rows(c.number, &first, &end), c.drawn) << c.number;
        if (c.drawn) {
            EXPECT_EQ(first, c.first) << c.number;
            EXPECT_EQ(end, c.end) << c.number;
        }
    }
}

TEST(VisualCaption, ACaptionRevealsOverThirtyFrames) {
    VisualCaption caption;
    EXPECT_EQ(caption.groupMask, kVisualGroupInGame);
    caption.Update();
    EXPECT_EQ(caption.reveal, 0.0f) << "nothing to reveal";
    ASSERT_TRUE(caption.Command({"caption", Txt(txt::VisualCaptionKeyword), "5"}));
    EXPECT_EQ(caption.captionNumber, 5);
    caption.Update();
    EXPECT_FLOAT_EQ(caption.reveal, 1.0f / 30.0f);
    // With the update above this makes 41, past the 30 needed, so the value must stop at exactly
    // 1.
    for (int i = 0; i < 40; ++i)
        caption.Update();
    EXPECT_EQ(caption.reveal, 1.0f);
    // A new caption starts its reveal from nothing, even when the last one was complete.
    ASSERT_TRUE(caption.Command({"caption", Txt(txt::VisualCaptionKeyword), "6"}));
    EXPECT_EQ(caption.reveal, 0.0f);
    EXPECT_FALSE(caption.Command({"caption", Txt(txt::VisualCaptionKeyword)}));
    caption.Reset();
    EXPECT_EQ(caption.captionNumber, 0);
}

class VisualCaptionDraw : public BatchTestDevice {};

TEST_F(VisualCaptionDraw, ARevealedCaptionSitsAtTheTopLeftAndEmptyOnesDrawNothing) {
    // The sheet is already loaded once the caption is constructed, so the files are added first,
    // under both language names.
    for (TextId sheet : {txt::VisualCaptionSheetEn, txt::VisualCaptionSheetJa})
        files->AddTexture(Txt(sheet), TestDds(512, 512, 1, false, 0xFFFFFFFFu));
    VisualCaption caption;
    ASSERT_GE(caption.captionSheet, 0);
    caption.Command({"caption", Txt(txt::VisualCaptionKeyword), "4"});
    for (int i = 0; i < 30; ++i)
        caption.Update();
    ClearTo(0xFF000000u);
    ASSERT_TRUE(caption.Draw());
    // Two rows, 30 texels, centred on y 60 from x 30.
    EXPECT_EQ(Pixel(100, 60), 0xFFFFFFFFu);
    // Thirty texels centred on 60 span y 45 to 75, so 50 is inside and 80 below.
    EXPECT_EQ(Pixel(100, 50), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(100, 80), 0xFF000000u);
    EXPECT_EQ(Pixel(20, 60), 0xFF000000u);
    EXPECT_EQ(gGraphicsDevice.GetDevice()->GetSamplerState(0, plat::GlSamplerState::MipLodBias), 0u);

    // The sheet is white all over, so any row drawn by mistake would brighten the sampled pixel.
    for (const char* empty : {"19", "20", "-1"}) {
        caption.Command({"caption", Txt(txt::VisualCaptionKeyword), empty});
        caption.Update();
        ClearTo(0xFF000000u);
        caption.Draw();
        EXPECT_EQ(Pixel(100, 60), 0xFF000000u) << empty;
    }
}

} // namespace
