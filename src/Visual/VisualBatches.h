#pragma once
// The batches a system screen fills in one draw.
class LineBatch;
class SpriteBatch;
class TriangleBatch;

// Draws the sprites, then the triangles over them, then the lines on top, and empties all three.
void DrawAndClearBatches(SpriteBatch& sprites, TriangleBatch& triangles, LineBatch& lines);
