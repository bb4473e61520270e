#include "Visual/VisualBatches.h"

#include "Graphics/LineBatch.h"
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
