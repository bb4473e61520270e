#pragma once

// An X11 bitmap font in the Portable Compiled Format (.pcf, or gzip-compressed .pcf.gz), as the
// X11 font packages ship it. Small text reads best from faces drawn for their pixel size, so the
// font command copies these glyphs pixel for pixel instead of rasterising an outline.

#include <string>
#include <vector>

class PcfFont {
public:
    struct Glyph {
        bool present = false;
        int left = 0;    // first ink column relative to the pen
        int advance = 0; // pen step
        int ascent = 0;  // rows above the baseline
        int width = 0;   // bitmap columns
        int height = 0;  // bitmap rows (ascent + descent)
        std::vector<unsigned char> ink; // width x height, 1 where set, top row first
    };

    // False (with a message in error) when the file cannot be read or is no valid PCF font.
    bool Load(const std::string& path, std::string& error);
    // The same from the bytes of an uncompressed PCF file.
    bool Parse(const std::vector<unsigned char>& bytes, std::string& error);

    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    // The face's pixel height: ascent + descent.
    int PixelHeight() const { return ascent_ + descent_; }
    // The glyph of a character code; an absent glyph for codes the font lacks.
    const Glyph& GlyphOf(int code) const;

private:
    int ascent_ = 0;
    int descent_ = 0;
    std::vector<Glyph> glyphs_; // by code, 0..255
    Glyph none_;
};

// True when the path names a PCF font (by its extension) rather than a TrueType one.
bool IsPcfPath(const std::string& path);
