/*
 * Declares a queue of untextured triangles, filled by the Add methods and submitted by Draw, with
 * static functions that draw at once. Each rectangle is stored as two triangles, so it adds two to
 * Count.
 */
#pragma once
// Filled triangles and rectangles of one render layer, queued in logical
// coordinates and drawn in one call per frame.

#include "Graphics/BatchVertex.h"
#include "Graphics/RefCounted.h"
#include "Graphics/RefPtr.h"
#include "Graphics/ReservedArray.h"

#include <cstdint>

struct BatchTriangle {
    ColorVertex v[3];
};
// The array is handed to the draw call as raw vertex data, so there must be no padding: four
// floats and a colour make 20 bytes, times three.
static_assert(sizeof(BatchTriangle) == 60);

class TriangleBatch : public RefCounted {
public:
    static constexpr int kInitialCapacity = 9192;

    TriangleBatch();

    bool AddTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                     float alpha1, uint32_t colour2, float alpha2, uint32_t colour3, float alpha3, float z1,
                     float z2, float z3);
    bool AddTriangleSolid(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour,
                          float alpha);
    bool AddRect(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z);
    // S_FALSE when empty; the stage set-up is restored whatever the result.
    int32_t Draw();
    bool Clear();

    // Takes finished vertices and applies no screen scale, unlike the functions that accept
    // logical coordinates.
    static int32_t DrawTriangleNow(const ColorVertex vertices[3]);
    static bool FillRectNow(float x1, float y1, float x2, float y2, uint32_t colour, float alpha, float z);

    int Count() const { return triangles_->Count(); }
    int Capacity() const { return triangles_->Capacity(); }
    const BatchTriangle& At(int i) const { return (*triangles_)[i]; }

private:
    // Writes the two halves of a rectangle, for both the queued and the immediate path.
    static void MakeRect(float x1, float y1, float x2, float y2, uint32_t argb, float z,
                         BatchTriangle out[2]);
    RefPtr<ReservedArray<BatchTriangle>> triangles_;
};

using TriangleBatchRef = RefPtr<TriangleBatch>;
