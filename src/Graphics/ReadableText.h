#pragma once
// Back buffers under 640 x 480 show the logical screen at less than one pixel per logical pixel:
// there the small faces' glyphs come out smaller than the smallest face at one texel per pixel,
// below which no glyph can be read. Screens with small texts give those back buffers a layout of
// their own with the texts enlarged.

// The smallest loaded face's line height in texels (0 with no face loaded).
float SmallestLineHeight();

// The index of the smallest loaded face (-1 with none loaded).
int SmallestFont();

// Under 640 x 480 (either way).
bool SmallBackBuffer();

// How much a face of `lineHeight` logical pixels is enlarged so that its lines are at least
// `smallestLineHeight` screen pixels high at `screenScale` screen pixels per logical pixel: 1 when
// they already are. A face short by half or more is set at a whole number of screen pixels per
// texel, where its one-pixel strokes stay sharp; one short by a little grows in eighths.
float ReadableScaleFor(float lineHeight, float smallestLineHeight, float screenScale);

// The scale to draw loaded font `font` at on the current back buffer in place of `scale`, against
// the smallest loaded face: `scale` itself when that is large enough.
float ReadableScale(int font, float scale = 1.0f);

// The logical line height of `font` once enlarged by ReadableScale.
float ReadableLineHeight(int font);

// A face and the scale to draw it at.
struct TextFace {
    int font;
    float scale;
};

// The face for the small texts of a crowded table or panel: `font` at `scale` from 640 x 480 up;
// on a small back buffer the smallest face at one texel per pixel, whose narrow advance lets such
// a table keep its panel.
TextFace CompactFace(int font, float scale = 1.0f);

// Moves a logical position down and left to the nearest whole screen pixel: a face at one texel
// per pixel set between pixels would smear its one-pixel strokes over two.
void SnapToScreenPixel(float& x, float& y);
