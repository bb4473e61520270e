#pragma once
// One loaded bitmap font: where each glyph of codes 32..127 lies in its
// texture and how far it advances.

#include "Graphics/TextureRef.h"

#include <string>

struct BitmapFont {
    static constexpr int kFirstCode = 32;
    static constexpr int kGlyphCount = 96;

    std::string fileName;
    TextureSlot slot = -1;
    int glyphX[kGlyphCount] = {};
    int glyphY[kGlyphCount] = {};
    int glyphWidth[kGlyphCount] = {};
    // -1 marks a record free for the next font.
    int lineHeight = 0;

    bool IsFree() const { return lineHeight == -1; }
    // Drawable: not free and with a texture.
    bool IsUsable() const { return lineHeight != -1 && slot != -1; }
    // Back to a fresh record, keeping nothing of an earlier font.
    void Reset() { *this = BitmapFont(); }
};
