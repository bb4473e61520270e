/*
 * Sets up the fake game the layer tests draw and turns what they flush back into text. SetUp loads
 * one block font at each listed index, then installs the fake game and starts the recording;
 * TearDown takes these down in reverse before the base class closes. SpritesOf joins the recorded
 * flushes of a layer, and GlyphText reads characters out of such sprites.
 */
#include "Support/InGameLayerTest.h"

#include "Data/TextTable.h"
#include "Graphics/FontSet.h"
#include "Support/FontTestFiles.h"

#include <cmath>
#include <map>

namespace {

constexpr int kFonts[] = {3, 4, 5, 6, 7, 13, 14};

} // namespace

void InGameLayerTest::SetUp() {
    BatchTestDevice::SetUp();
    // A skip in the base class returns only from the base's SetUp, so this one has to leave by
    // itself.
    if (IsSkipped()) {
        return;
    }
    TextTable::Unscramble();
    SolidTexture("data\\font\\block.dds", 128, 64, 0xFFFFFFFFu);
    FontTestFiles fonts(std::map<std::string, std::string>{
        {"font\\block.xelf", "#? XELF/1.1\nfile: data\\font\\block.dds\nheight: 8\nwidth: 8\n"
                             "fixed: ' ', '~', 0, 0, 16\n"}});
    ASSERT_TRUE(fonts.Ready());
    for (int font : kFonts) {
        ASSERT_EQ(gFontSet.Load("data\\font\\block.xelf", font), font);
    }
    installed = std::make_unique<GameViewScope>(&game);
    recording = std::make_unique<LayerRecording>();
}

void InGameLayerTest::TearDown() {
    recording.reset();
    installed.reset();
    gFontSet.Clear();
    BatchTestDevice::TearDown();
}

std::string InGameLayerTest::GlyphText(const std::vector<Sprite>& sprites) {
    std::string text;
    for (const Sprite& s : sprites) {
        // Glyph cells are 8 x 8, 16 to a row, starting at the space: left 8 and top 16 give 32 + 2
        // * 16 + 1 = 65, an 'A'.
        const int column = static_cast<int>(std::lround(s.source.left / 8.0f));
        const int row = static_cast<int>(std::lround(s.source.top / 8.0f));
        text.push_back(static_cast<char>(' ' + row * 16 + column));
    }
    return text;
}

std::vector<Sprite> InGameLayerTest::SpritesOf(RenderLayer layer) const {
    std::vector<Sprite> out;
    for (const LayerFlush* f : recording->Of(layer, LayerFlush::Sprites)) {
        out.insert(out.end(), f->sprites.begin(), f->sprites.end());
    }
    return out;
}
