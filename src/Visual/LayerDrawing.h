#pragma once
// What the in-game layers share when they draw their own 2-D layers: the device states they switch
// around a draw (each put back by the caller: depth test on, blending over the destination, level
// of detail bias 0), the flush of a layer's batches, and a log of what was flushed, so that tests
// can see which layers were drawn, in which order and with what.
#include "Graphics/Color.h"
#include "Graphics/LineBatch.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/RenderLayer.h"
#include "Graphics/Sprite.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"

#include <cstdint>
#include <vector>

void SetLayerDepthTest(bool on);
// Destination blend one (additive) or inverse source alpha.
void SetLayerAdditive(bool on);

// A right or bottom limit that cuts no text.
inline constexpr float kNoTextLimit = 1.0e9f;

// Layer number under which pictures drawn at once are logged.
inline constexpr RenderLayer kDrawnAtOnce = -1;

// One flush of one kind of batch, or one picture drawn at once, with copies of what it drew.
struct LayerFlush {
    enum Kind : char { Sprites = 's', Triangles = 't', Lines = 'l', Polygons = 'p' };
    RenderLayer layer = 0;
    Kind kind = Sprites;
    std::vector<Sprite> sprites;
    std::vector<BatchTriangle> triangles;
    std::vector<BatchLine> lines;
    std::vector<PolygonBatch::Command> polygons;
    std::vector<TexturedVertex> vertices;
};

// When set, every flush that draws something and every picture drawn at once is appended here.
extern std::vector<LayerFlush>* gLayerFlushLog;

// Draws the batches of the layer named in `kinds` ("s" sprites, "t" triangles, "l" lines, "p"
// polygons) in that order, emptying each.
void FlushLayer(RenderLayer layer, const char* kinds);

// Drawn at once (and logged as such).
void DrawRegionNow(const TextureRegion& region, float x, float y, float scaleX, float scaleY, float angle,
                   float alpha, const Color& tint);
void FillRectNow(float x1, float y1, float x2, float y2, std::uint32_t argb, float alpha);

// A shaded bar in the layer's triangle batch: a top band of 30% of the height from the edge colour to
// the centre colour, then the remaining 70% back to the edge colour. Nothing when width or height
// is not above 0.
void AddShadedBar(TriangleBatch& triangles, float x, float y, float width, float height, float alpha,
                  std::uint32_t centre, std::uint32_t edge);
