/*
 * Draws queued batches and then empties them, so nothing queued for one draw shows up again in the
 * next. The system-screen helper takes its batches from the caller, while the flush helpers look
 * theirs up by layer and do nothing when the layer has none.
 */
#include "Visual/VisualBatches.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"

void DrawAndClearBatches(SpriteBatch& sprites, TriangleBatch& triangles, LineBatch& lines) {
    sprites.Draw();
    sprites.Clear();
    triangles.Draw();
    lines.Draw();
    triangles.Clear();
    lines.Clear();
}

void FlushSprites(RenderLayer layer) {
    // The RefPtr holds a reference to the batch until both calls are done.
    if (RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(layer)) {
        batch->Draw();
        batch->Clear();
    }
}

void FlushTriangles(RenderLayer layer) {
    if (RefPtr<TriangleBatch> batch = gGraphicsDevice.GetTriangleBatch(layer)) {
        batch->Draw();
        batch->Clear();
    }
}

void FlushPolygons(RenderLayer layer) {
    if (RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(layer)) {
        batch->Draw();
        batch->Clear();
    }
}
