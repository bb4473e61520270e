/*
 * Loads the shipped fonts into a FontSet, draws text with them through a SpriteBatch and judges
 * the result from pixels read back from the back buffer. The first test compares measured sizes
 * and checks that one word lands inside its expected rectangle in the right colour. The second
 * lays single glyphs out on a fixed grid and turns each cell back into text, to measure and
 * compare the shapes. Both use the global graphics device and keep one order: start it, load
 * fonts, queue text, draw the batch, read back, shut down.
 */
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The sixteen fonts of the default data set load, in their places, with
// textures, and draw text in the text colour.
TEST(ShippedFontsTest, EveryFontLoadsAndDrawsText) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    const TextId names[16] = {
        txt::FontDescription00, txt::FontDescription01, txt::FontDescription02, txt::FontDescription03,
        txt::FontDescription04, txt::FontDescription05, txt::FontDescription06, txt::FontDescription07,
        txt::FontDescription08, txt::FontDescription09, txt::FontDescription10, txt::FontDescription11,
        txt::FontDescription12, txt::FontDescription13, txt::FontDescription14, txt::FontDescription15};
    FontSet fonts;
    for (int i = 0; i < 16; ++i) {
        // The index in the table is also the slot asked for, and Load must return that same slot,
        // so a font that lands elsewhere fails here.
        EXPECT_EQ(i, fonts.Load(Txt(names[i]), i)) << Txt(names[i]);
        ASSERT_NE(nullptr, fonts.Font(i));
        EXPECT_TRUE(fonts.Font(i)->IsUsable()) << Txt(names[i]);
    }
    EXPECT_GT(fonts.GetLineHeight(0, 7, 1), fonts.GetLineHeight(0, 4, 1));
    EXPECT_GT(fonts.GetTextWidth("W", 1, 1), fonts.GetTextWidth("i", 1, 1));
    EXPECT_FLOAT_EQ(fonts.GetTextWidth("W", 9, 1), fonts.GetTextWidth("i", 9, 1)) << "monospaced";

    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    // On an opaque black background, a pixel with any colour bits set must come from the text.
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
            // The box starts one pixel before the draw position of 100 on both axes, which leaves
            // room for a glyph edge that spills over.
            bool in = x >= 99 && x < 100 + width && y >= 99 && y < 100 + height;
            // Each pixel is compared with its own red part rather than with full red, so a dim
            // edge such as 0x800000 passes while 0x804000 counts as wrong.
            if (!in || !RgbNear(c & 0xFF0000u, c, 1))
                ++wrong;
            else if (((c >> 16) & 0xFF) > 200)
                ++inside;
        }
    EXPECT_GT(inside, 200) << "four solid capitals at 32 pixels";
    EXPECT_EQ(0, wrong) << "only red, only where the text is";
    gGraphicsDevice.Shutdown();
}

// The small fonts (3, 4 and 5) as the engine draws them: every letter and digit shows at least
// five rows, and the shapes that small faces tend to merge stay apart.
TEST(ShippedFontsTest, SmallFontsKeepTheirGlyphsReadable) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    const TextId names[3] = {txt::FontDescription03, txt::FontDescription04, txt::FontDescription05};
    const std::string glyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The 62 glyphs at 10 pixels each take 620 of the 640 columns, so one font fits on one row.
    constexpr int kPitch = 10;
    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    d->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
    FontSet fonts;
    SpriteBatch batch;
    for (int f = 0; f < 3; ++f) {
        ASSERT_EQ(3 + f, fonts.Load(Txt(names[f]), 3 + f));
        EXPECT_GE(fonts.GetLineHeight(0, 3 + f, 1) - 1, 5) << "rows shown by font " << 3 + f;
        for (size_t k = 0; k < glyphs.size(); ++k) {
            // Each glyph is drawn as its own string, so its cell starts at a multiple of the pitch
            // whatever the widths of the others.
            const char text[2] = {glyphs[k], 0};
            ASSERT_TRUE(fonts.DrawText(&batch, static_cast<float>(kPitch * k), 100.0f + 30.0f * f, text, 3 + f, 1,
                                       1, 0, 1, 0xFFFFFF, 640, 480));
        }
    }
    ASSERT_TRUE(batch.Draw());
    std::vector<uint32_t> px;
    ASSERT_EQ(plat::kGlOk, d->ReadBackBuffer(&px));
    // Each glyph's lit pixels, cropped to its ink.
    const auto shape = [&](int font, char c, int& inkHeight) {
        // Repeats the layout used for drawing: 'A' has index 10, so in font 4 its cell starts at x
        // 100, y 130. The returned string covers the whole 10 by 20 cell, blank rows included.
        const int x0 = kPitch * static_cast<int>(glyphs.find(c));
        const int y0 = 100 + 30 * (font - 3);
        std::string rows;
        // With these start values an empty cell gives a height of -1 - 100 + 1 = -100, which fails
        // the height checks below.
        int top = 100;
        int bottom = -1;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < kPitch; ++x) {
                const bool lit = ((px[static_cast<size_t>((y0 + y) * 640 + x0 + x)] >> 8) & 0xFF) > 128;
                rows.push_back(lit ? '#' : '.');
                if (lit) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
            rows.push_back('\n');
        }
        inkHeight = bottom - top + 1;
        return rows;
    };
    for (int font = 3; font <= 5; ++font) {
        for (char c : glyphs) {
            int height = 0;
            const std::string s = shape(font, c, height);
            if (std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c))) {
                EXPECT_GE(height, 5) << "font " << font << " '" << c << "'\n" << s;
            } else {
                EXPECT_GE(height, 3) << "font " << font << " '" << c << "'\n" << s;
            }
        }
        for (const char* pair : {"0C", "oe", "PF", "nr", "0O", "1l"}) {
            int h = 0;
            EXPECT_NE(shape(font, pair[0], h), shape(font, pair[1], h))
                << "font " << font << " draws '" << pair[0] << "' and '" << pair[1] << "' alike";
        }
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
