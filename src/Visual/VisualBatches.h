#pragma once
// The batches a system screen fills in one draw, and the shared layers the in-game layers flush.
#include "Graphics/RenderLayer.h"

class LineBatch;
class SpriteBatch;
class TriangleBatch;

// Draws the sprites, then the triangles over them, then the lines on top, and empties all three.
void DrawAndClearBatches(SpriteBatch& sprites, TriangleBatch& triangles, LineBatch& lines);

// Draw the queued sprites / triangles / polygons of a render layer and empty them.
void FlushSprites(RenderLayer layer);
void FlushTriangles(RenderLayer layer);
void FlushPolygons(RenderLayer layer);
