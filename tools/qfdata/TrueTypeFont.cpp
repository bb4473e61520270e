/*
 * Wraps stb_truetype: one load reads the whole file into memory and sets up the parser over those
 * bytes, and the other methods query it. They need a successful load first. Metrics come back in
 * unscaled font units, while glyphs are rendered at the scale passed in.
 */
#include "TrueTypeFont.h"

#include <fstream>
#include <iterator>

bool TrueTypeFont::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read: " + path;
        return false;
    }
    // The parser keeps a pointer to these bytes instead of a copy, so they must stay in place and
    // unchanged while the font is in use.
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Index 0 picks the first font of a collection; an empty file skips the call, as it has no
    // header to look at.
    const int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info_, data_.data(), offset)) {
        data_.clear();
        error = "not a TrueType font: " + path;
        return false;
    }
    return true;
}

float TrueTypeFont::ScaleForPixelHeight(float pixelHeight) const {
    // With ascent 1600 and descent -400, a height of 20 pixels gives 20 / 2000 = 0.01.
    return stbtt_ScaleForPixelHeight(&info_, pixelHeight);
}

void TrueTypeFont::VerticalMetrics(int& ascent, int& descent, int& lineGap) const {
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &lineGap);
}

int TrueTypeFont::AdvanceWidth(int codepoint) const {
    int advance = 0;
    stbtt_GetCodepointHMetrics(&info_, codepoint, &advance, nullptr);
    return advance;
}

GlyphBitmap TrueTypeFont::Render(int codepoint, float scale) const {
    GlyphBitmap glyph;
    int x1 = 0;
    int y1 = 0;
    // The box is in whole pixels with y pointing down, so a glyph standing on the baseline has a
    // negative y0.
    stbtt_GetCodepointBitmapBox(&info_, codepoint, scale, scale, &glyph.x0, &glyph.y0, &x1, &y1);
    glyph.w = x1 - glyph.x0;
    glyph.h = y1 - glyph.y0;
    if (glyph.w <= 0 || glyph.h <= 0) {
        // Clears both sizes, so a caller may test either; the coverage stays empty.
        glyph.w = glyph.h = 0;
        return glyph;
    }
    glyph.coverage.assign(static_cast<size_t>(glyph.w) * static_cast<size_t>(glyph.h), 0);
    // The row stride equals the width, so rows are packed without gaps. The scale must match the
    // box call, or the glyph would not fit the buffer.
    stbtt_MakeCodepointBitmap(&info_, glyph.coverage.data(), glyph.w, glyph.h, glyph.w, scale, scale,
                              codepoint);
    return glyph;
}
