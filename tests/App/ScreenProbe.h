#pragma once
// What the screen tests check in a frame's texts: that none leaves the screen, crosses the edge of
// a panel it lies on or covers another (a text drawn twice a pixel or two apart is a shadow and
// overlaps on purpose; pictures of text may overlap each other, as the screens stack them), and how
// well each stands out from what lies behind it.
#include "Graphics/FontSet.h"
#include "ScreensRig.h"

#include <functional>
#include <string>
#include <vector>

// A frame's texts and panels as the font set recorded them, the frame as shown and the same frame
// with every text and text picture left out.
struct FrameTexts {
    std::vector<TextRun> runs;
    std::vector<TextRun> panels;
    Frame shown;
    Frame behind;
};

// Draws the rig's current state twice through the visual manager, with and without its texts.
FrameTexts CaptureTexts(ScreensRig& rig);

// Problems of one frame's texts, one line each. Texts that `scrolls` accepts move across the
// screen's edges and panels on purpose, but never over a text that stands still; texts that
// `stamps` accepts are set on pictures on purpose (a badge on an item).
std::vector<std::string> CheckRuns(const std::vector<TextRun>& runs, const std::vector<TextRun>& panels = {},
                                   const std::function<bool(const TextRun&)>& scrolls = nullptr,
                                   const std::function<bool(const TextRun&)>& stamps = nullptr);

// The contrast ratio (as the web's accessibility guidelines define it, 1 to 21) of a text's body
// against what lies behind it: per pixel where the text changed the frame, the brighter of the two
// colours' luminance + 0.05 over the darker's + 0.05; in each glyph-wide slice the value the
// brightest quarter of the glyph pixels reach; the worst slice counts. A picture of text, which may
// bring a backing of its own, is measured as its letters (its brightest changed pixels) against
// its box as shown (the box's median). 0 when the text changed fewer than a handful of pixels
// (nothing to read).
float TextContrast(const FrameTexts& frame, const TextRun& run);

// Texts whose lines the frame draws lower on the screen than the smallest face's at one texel per
// pixel, one line each (a picture of text is left out: its box says nothing of its glyphs' size);
// `screenScale` is screen pixels per logical pixel.
std::vector<std::string> CheckGlyphSizes(const std::vector<TextRun>& runs, float screenScale);

// Two copies of one text a pixel or two apart: the first drawn is the second's shadow.
bool IsShadowPair(const TextRun& a, const TextRun& b);

std::string Describe(const TextRun& run);
