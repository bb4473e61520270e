#pragma once
// The loaded bitmap fonts and the pen where the last text ended. Text is
// queued into a sprite batch one glyph per sprite.

#include "Graphics/BitmapFont.h"

#include <cstdint>
#include <string>
#include <vector>

class SpriteBatch;
struct Color;
struct PackFile;
struct TextureRegion;

// One line of text as DrawText queued it: the logical-screen box of its visible (non-blank) glyph
// cells, the part of each cell the engine draws.
struct TextRun {
    std::string text;
    int font = 0;
    float alpha = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // A glyph cell's height as drawn, in logical pixels (a picture's: its box's height).
    float glyphHeight = 0.0f;
};

class FontSet {
public:
    FontSet() = default;

    // Loads a "#? XELF/1.1" description into the first free record (or a
    // new one); the font index, or -1.
    int Load(const char* path);
    // The same from a file opened by the caller (read from its start, not closed).
    int LoadOpened(PackFile* file);
    // Loads into record `index` whatever happens, so that a missing or bad
    // file leaves an empty font there rather than moving later fonts.
    int Load(const char* path, int index);

    bool DrawText(SpriteBatch* batch, float x, float y, const char* text, int font, float scaleX,
                  float scaleY, float angle, float alpha, uint32_t colour, float right, float bottom);
    bool DrawTextAtPen(SpriteBatch* batch, const char* text, int font, float scaleX, float scaleY,
                       float angle, float alpha, uint32_t colour, float right, float bottom);
    bool DrawNumber(SpriteBatch* batch, float x, float y, int number, int font, float scaleX, float scaleY,
                    float angle, float alpha, uint32_t colour, float right, float bottom);
    float GetTextWidth(const char* text, int font, float scale) const;
    float GetNumberWidth(int number, int font, float scale) const;
    float GetLineHeight(int number, int font, float scale) const;

    int FontCount() const { return static_cast<int>(fonts_.size()); }
    const BitmapFont* Font(int index) const;
    float PenX() const { return penX_; }
    float PenY() const { return penY_; }
    void Clear();

    // A picture of text (a label or a line cut from a sheet) drawn at once, as DrawSpriteNow draws
    // it; recorded as a run named `name` over the picture's box, as DrawText records its lines. An
    // unscaled picture is moved to the nearest whole screen pixel: between pixels its one-pixel
    // strokes would be smeared over two at half strength.
    bool DrawTextPicture(const TextureRegion& region, float x, float y, float scaleX, float scaleY, float alpha,
                         const Color& tint, const char* name);
    // Records a text picture that the caller queues itself at (x, y), which it snaps as
    // DrawTextPicture does; false when it is to be left undrawn (hideTexts).
    bool NoteTextPicture(const TextureRegion& region, float& x, float& y, float scaleX, float scaleY, float alpha,
                         const char* name);
    // A screen's framed panel that texts are placed in, for the recording below.
    void NotePanel(float left, float top, float right, float bottom, const char* caption, float alpha);

    // When set, every line DrawText queues (and every text picture) is also appended here, so that
    // tests can check where the screens put their texts.
    std::vector<TextRun>* recording = nullptr;
    // When set, the screens' framed panels are appended here (the caption as the text).
    std::vector<TextRun>* panelRecording = nullptr;
    // When set, texts and text pictures are recorded and move the pen but are not drawn, so that a
    // test can see what lies behind them.
    bool hideTexts = false;

private:
    // Reads the statements of an opened description into record `index`;
    // false (record left as it was found) on the first invalid statement.
    bool Parse(PackFile* file, int index);
    bool ParseInto(PackFile* file, BitmapFont& font);
    const BitmapFont* UsableFont(int index) const;

    std::vector<BitmapFont> fonts_;
    float penX_ = 0.0f;
    float penY_ = 0.0f;
};

// Key of a description statement: 0 surface, 1 height, 2 width,
// 3 character, 4 fixed, 5 file, 6 proportional or a comment, 7 ambiguous,
// 8 unrecognised. `rest` is set past the ":" (or to the end of the line).
int font_parse_key(const char* line, const char** rest);

extern FontSet gFontSet;
