#pragma once
// The in-game layers drawn on the test window: every font index they use holds a font whose glyphs
// are solid 8 x 8 blocks (so a text's sprites give back its characters), a fake game is installed
// and what the layers flush is recorded.
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/VisualRecording.h"

#include <memory>
#include <string>
#include <vector>

class InGameLayerTest : public BatchTestDevice {
protected:
    void SetUp() override;
    void TearDown() override;

    // The characters of block-font glyph sprites, in order.
    static std::string GlyphText(const std::vector<Sprite>& sprites);
    // The sprites of every recorded flush of a layer, in order.
    std::vector<Sprite> SpritesOf(RenderLayer layer) const;

    FakeGameView game;
    std::unique_ptr<GameViewScope> installed;
    std::unique_ptr<LayerRecording> recording;
};
