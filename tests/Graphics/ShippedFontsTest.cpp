#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The sixteen fonts of the default data set load, in their places, with
// textures, and draw text in the text colour.
TEST(ShippedFontsTest, EveryFontLoadsAndDrawsText) {
    if (!std::filesystem::exists("data00.qmb") || !std::filesystem::exists("data03.qmb"))
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    const TextId names[16] = {
        txt::FontDescription00, txt::FontDescription01, txt::FontDescription02, txt::FontDescription03,
        txt::FontDescription04, txt::FontDescription05, txt::FontDescription06, txt::FontDescription07,
        txt::FontDescription08, txt::FontDescription09, txt::FontDescription10, txt::FontDescription11,
        txt::FontDescription12, txt::FontDescription13, txt::FontDescription14, txt::FontDescription15};
    FontSet fonts;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i, fonts.Load(Txt(names[i]), i)) << Txt(names[i]);
        ASSERT_NE(nullptr, fonts.Font(i));
        EXPECT_TRUE(fonts.Font(i)->IsUsable()) << Txt(names[i]);
    }
    EXPECT_GT(fonts.GetLineHeight(0, 7, 1), fonts.GetLineHeight(0, 4, 1));
    EXPECT_GT(fonts.GetTextWidth("W", 1, 1), fonts.GetTextWidth("i", 1, 1));
    EXPECT_FLOAT_EQ(fonts.GetTextWidth("W", 9, 1), fonts.GetTextWidth("i", 9, 1)) << "monospaced";

    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    d->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    SpriteBatch batch;
    ASSERT_TRUE(fonts.DrawText(&batch, 100, 100, "HHHH", 7, 1, 1, 0, 1, 0xFF0000, 640, 480));
    ASSERT_TRUE(batch.Draw());
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, d->ReadBackBuffer(&px));
    int inside = 0;
    int wrong = 0;
    float width = fonts.GetTextWidth("HHHH", 7, 1);
    float height = fonts.GetLineHeight(0, 7, 1);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t c = px[static_cast<size_t>(y * 640 + x)];
            if ((c & 0xFFFFFFu) == 0)
                continue;
            bool in = x >= 99 && x < 100 + width && y >= 99 && y < 100 + height;
            if (!in || !RgbNear(c & 0xFF0000u, c, 1))
                ++wrong;
            else if (((c >> 16) & 0xFF) > 200)
                ++inside;
        }
    EXPECT_GT(inside, 200) << "four solid capitals at 32 pixels";
    EXPECT_EQ(0, wrong) << "only red, only where the text is";
    gGraphicsDevice.Shutdown();
}

} // namespace
