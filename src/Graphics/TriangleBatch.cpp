/*
 * Converts logical coordinates to screen vertices, queues them as triangles and draws the queue as
 * one triangle list. The Add methods scale and colour the vertices at once, Draw submits them
 * without emptying the queue, and Clear empties it, so a caller must clear before queuing the next
 * frame. The Now functions draw directly and leave the queue alone.
 */
#include "Graphics/TriangleBatch.h"

#include "Data/CComResult.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"

#include <utility>

namespace {

// The screen scale is applied here, when the vertex is made, so a later change of scale does not
// reach triangles already queued. Depth is not scaled.
ColorVertex Vertex(float x, float y, float z, uint32_t argb) {
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    return ColorVertex{x * sx, y * sy, z, 1.0f, argb};
}

int32_t DrawList(const BatchTriangle* triangles, int count) {
    return batch_draw_untextured(plat::GlPrimitive::TriangleList, static_cast<uint32_t>(count), triangles);
}

} // namespace

TriangleBatch::TriangleBatch()
    : triangles_(
          RefPtr<ReservedArray<BatchTriangle>>::Adopt(new ReservedArray<BatchTriangle>(kInitialCapacity))) {}

// Corners are stored in the order given, so the caller decides the winding.
bool TriangleBatch::AddTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                                float alpha1, uint32_t colour2, float alpha2, uint32_t colour3, float alpha3,
                                float z1, float z2, float z3) {
    BatchTriangle t{{Vertex(x1, y1, z1, batch_rgb_alpha(colour1, alpha1)),
                     Vertex(x2, y2, z2, batch_rgb_alpha(colour2, alpha2)),
                     Vertex(x3, y3, z3, batch_rgb_alpha(colour3, alpha3))}};
    triangles_->Append(t);
    return true;
}

bool TriangleBatch::AddTriangleSolid(float x1, float y1, float x2, float y2, float x3, float y3,
                                     uint32_t colour, float alpha) {
    return AddTriangle(x1, y1, x2, y2, x3, y3, colour, alpha, colour, alpha, colour, alpha, 0, 0, 0);
}

void TriangleBatch::MakeRect(float x1, float y1, float x2, float y2, uint32_t argb, float z,
                             BatchTriangle out[2]) {
    // Ordering the edges gives the same winding whichever two opposite corners are passed: (30, 5)
    // and (10, 20) become left 10, top 5, right 30, bottom 20.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    ColorVertex a = Vertex(x1, y1, z, argb);
    ColorVertex b = Vertex(x2, y1, z, argb);
    ColorVertex c = Vertex(x2, y2, z, argb);
    ColorVertex d = Vertex(x1, y2, z, argb);
    // Both halves share the diagonal from a to c and run the same way round.
    out[0] = BatchTriangle{{a, b, c}};
    out[1] = BatchTriangle{{c, d, a}};
}

bool TriangleBatch::AddRect(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z) {
    BatchTriangle two[2];
    MakeRect(x1, y1, x2, y2, batch_rgb_alpha(colour, alpha), z, two);
    triangles_->Append(two[0]);
    triangles_->Append(two[1]);
    return true;
}

int32_t TriangleBatch::Draw() {
    // An empty queue returns here, so no draw call is made with a count of zero.
    if (triangles_->Count() == 0)
        return plat::kGlFalse;
    return DrawList(triangles_->Data(), triangles_->Count());
}

bool TriangleBatch::Clear() {
    triangles_->Clear();
    return true;
}

int32_t TriangleBatch::DrawTriangleNow(const ColorVertex vertices[3]) {
    BatchTriangle t{{vertices[0], vertices[1], vertices[2]}};
    return DrawList(&t, 1);
}

bool TriangleBatch::FillRectNow(float x1, float y1, float x2, float y2, uint32_t colour, float alpha,
                                float z) {
    BatchTriangle two[2];
    MakeRect(x1, y1, x2, y2, batch_rgb_alpha(colour, alpha), z, two);
    bool ok = plat::GlSucceeded(DrawTriangleNow(two[0].v));
    // The draw stands left of the && so that the second half is drawn even when the first one
    // failed.
    ok = plat::GlSucceeded(DrawTriangleNow(two[1].v)) && ok;
    return ok;
}
