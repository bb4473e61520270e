/*
 * Draws the in-game layers' batches and single pictures, recording them in gLayerFlushLog when one
 * is set. FlushLayer sends each letter to a flush function, which fetches that layer's batch and
 * passes it to DrawLogged to be logged, drawn and emptied. The functions that draw at once bypass
 * the layer batches and log under kDrawnAtOnce. Log entries are copies appended in call order, so
 * they stay valid after the batches are emptied.
 */
#include "Visual/LayerDrawing.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"


// Owned by whoever sets it: this code appends entries but never clears or frees the vector.
std::vector<LayerFlush>* gLayerFlushLog = nullptr;

namespace {

// Looked up on each use; the state setters below do nothing while it is null.
plat::GlDevice* Device() {
    return gGraphicsDevice.GetDevice();
}

// Logs what the batch holds (when a log is kept and it holds something), then draws and empties it.
template <typename Batch, typename Copy>
void DrawLogged(Batch* batch, RenderLayer layer, LayerFlush::Kind kind, bool holdsSomething, Copy copy) {
    if (batch == nullptr) {
        return;
    }
    // The copy has to come before Clear, which empties the batch. It is skipped without a log, so
    // normal drawing does not pay for it.
    if (gLayerFlushLog != nullptr && holdsSomething) {
        LayerFlush entry;
        entry.layer = layer;
        entry.kind = kind;
        copy(entry);
        gLayerFlushLog->push_back(std::move(entry));
    }
    // An empty batch is still drawn and cleared; it just leaves no log entry.
    batch->Draw();
    batch->Clear();
}

// The queued items of a triangle or line batch.
template <typename Batch, typename Item> void CopyItems(const Batch& batch, std::vector<Item>& out) {
    for (int i = 0; i < batch.Count(); ++i) {
        out.push_back(batch.At(i));
    }
}

void FlushSprites(RenderLayer layer) {
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(layer);
    SpriteBatch* b = batch.Get();
    // The null test is needed here because this argument is evaluated before DrawLogged makes its
    // own check. The lambda may use b freely, since it runs only past that check and while the
    // RefPtr still holds the batch.
    DrawLogged(b, layer, LayerFlush::Sprites, b != nullptr && b->GroupCount() > 0, [b](LayerFlush& entry) {
        // Groups are joined into one list in group order, so the log does not show where one ends.
        for (int g = 0; g < b->GroupCount(); ++g) {
            const auto& group = b->Group(g);
            entry.sprites.insert(entry.sprites.end(), group.begin(), group.end());
        }
    });
}

void FlushTriangles(RenderLayer layer) {
    RefPtr<TriangleBatch> batch = gGraphicsDevice.GetTriangleBatch(layer);
    TriangleBatch* b = batch.Get();
    DrawLogged(b, layer, LayerFlush::Triangles, b != nullptr && b->Count() > 0,
               [b](LayerFlush& entry) { CopyItems(*b, entry.triangles); });
}

void FlushLines(RenderLayer layer) {
    RefPtr<LineBatch> batch = gGraphicsDevice.GetLineBatch(layer);
    LineBatch* b = batch.Get();
    DrawLogged(b, layer, LayerFlush::Lines, b != nullptr && b->Count() > 0,
               [b](LayerFlush& entry) { CopyItems(*b, entry.lines); });
}

void FlushPolygons(RenderLayer layer) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(layer);
    PolygonBatch* b = batch.Get();
    DrawLogged(b, layer, LayerFlush::Polygons, b != nullptr && !b->Commands().empty(),
               [b](LayerFlush& entry) {
                   entry.polygons = b->Commands();
                   entry.vertices = b->Vertices();
               });
}

} // namespace

void SetLayerDepthTest(bool on) {
    if (plat::GlDevice* d = Device()) {
        d->SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
    }
}

void SetLayerAdditive(bool on) {
    if (plat::GlDevice* d = Device()) {
        // Sets the destination factor alone; the source factor stays as it was.
        d->SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
    }
}

void FlushLayer(RenderLayer layer, const char* kinds) {
    // The string sets the drawing order: "ts" draws triangles before sprites. It must not be null.
    // Letters that match no LayerFlush kind are skipped.
    for (const char* k = kinds; *k != '\0'; ++k) {
        switch (*k) {
        case LayerFlush::Sprites:
            FlushSprites(layer);
            break;
        case LayerFlush::Triangles:
            FlushTriangles(layer);
            break;
        case LayerFlush::Lines:
            FlushLines(layer);
            break;
        case LayerFlush::Polygons:
            FlushPolygons(layer);
            break;
        default:
            break;
        }
    }
}

void DrawRegionNow(const TextureRegion& region, float x, float y, float scaleX, float scaleY, float angle,
                   float alpha, const Color& tint) {
    // A region with a negative slot is neither drawn nor logged.
    if (region.slot < 0) {
        return;
    }
    if (gLayerFlushLog != nullptr) {
        LayerFlush entry;
        entry.layer = kDrawnAtOnce;
        entry.kind = LayerFlush::Sprites;
        Sprite sprite;
        sprite.source.left = region.left;
        sprite.source.top = region.top;
        sprite.source.width = region.width;
        sprite.source.height = region.height;
        sprite.source.pivotX = region.pivotX;
        sprite.source.pivotY = region.pivotY;
        sprite.x = x;
        sprite.y = y;
        Color c = tint;
        // The alpha argument replaces the tint's own alpha in the logged colour.
        c.a = alpha;
        sprite.colour = c.ToArgb();
        sprite.scaleX = scaleX;
        sprite.scaleY = scaleY;
        sprite.angle = angle;
        entry.sprites.push_back(std::move(sprite));
        gLayerFlushLog->push_back(std::move(entry));
    }
    SpriteBatch::DrawSpriteNow(region, x, y, scaleX, scaleY, angle, alpha, tint, 0.0f);
}

void FillRectNow(float x1, float y1, float x2, float y2, std::uint32_t argb, float alpha) {
    if (gLayerFlushLog != nullptr) {
        // Queued into a scratch batch only to log the same triangles the draw makes.
        TriangleBatch scratch;
        scratch.AddRect(x1, y1, x2, y2, argb, alpha, 0.0f);
        LayerFlush entry;
        entry.layer = kDrawnAtOnce;
        entry.kind = LayerFlush::Triangles;
        CopyItems(scratch, entry.triangles);
        gLayerFlushLog->push_back(std::move(entry));
    }
    TriangleBatch::FillRectNow(x1, y1, x2, y2, argb, alpha, 0.0f);
}

void AddShadedBar(TriangleBatch& triangles, float x, float y, float width, float height, float alpha,
                  std::uint32_t centre, std::uint32_t edge) {
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return;
    }
    const float x2 = x + width;
    // With y = 100 and height = 20 the centre colour lies at 106 and the bar ends at 120.
    const float mid = y + height * 0.3f;
    const float bottom = y + height;
    // Each band as two triangles wound like the batch's rectangles.
    triangles.AddTriangle(x, y, x2, y, x2, mid, edge, alpha, edge, alpha, centre, alpha, 0.0f, 0.0f, 0.0f);
    // The other half of the top band, sharing the diagonal from (x, y) to (x2, mid). Colour and
    // alpha pairs follow the corner order, so centre now comes first; a mismatch would break the
    // gradient along that diagonal.
    triangles.AddTriangle(x2, mid, x, mid, x, y, centre, alpha, centre, alpha, edge, alpha, 0.0f, 0.0f, 0.0f);
    // The lower band starts with the centre colour at mid, the same as the top band ends with, so
    // no seam shows between them.
    triangles.AddTriangle(x, mid, x2, mid, x2, bottom, centre, alpha, centre, alpha, edge, alpha, 0.0f, 0.0f,
                          0.0f);
    triangles.AddTriangle(x2, bottom, x, bottom, x, mid, edge, alpha, edge, alpha, centre, alpha, 0.0f, 0.0f,
                          0.0f);
}
