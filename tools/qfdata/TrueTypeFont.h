#pragma once

// A TrueType font file loaded for rasterising glyphs with stb_truetype; shared by the commands
// that render text into images.

#include <stb/stb_truetype.h>

#include <string>
#include <vector>

// Glyph coverage (0..255), w × h, placed at (x0, y0) relative to the pen on the baseline.
struct GlyphBitmap {
    int x0 = 0;
    int y0 = 0;
    int w = 0;
    int h = 0;
    std::vector<unsigned char> coverage;
};

class TrueTypeFont {
public:
    // False (with a message in error) when the file cannot be read or is no TrueType font.
    bool Load(const std::string& path, std::string& error);

    // Scale from font units to pixels for a line of pixelHeight pixels (ascent - descent).
    float ScaleForPixelHeight(float pixelHeight) const;
    void VerticalMetrics(int& ascent, int& descent, int& lineGap) const;
    int AdvanceWidth(int codepoint) const;
    // Empty bitmap (w or h 0) for glyphs without ink.
    GlyphBitmap Render(int codepoint, float scale) const;

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
};
