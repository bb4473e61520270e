#pragma once
// Cylindrical texture wrapping, done on the vertices because OpenGL interpolates coordinates only
// one way: each triangle's coordinates are moved so that none lies more than half a unit below the
// largest, which with repeat addressing draws what interpolating the short way round the cylinder
// draws (u 0.99 to 0 then runs on to 1.0 instead of back through 0.5).
#include "Platform/GlTypes.h"

#include <cstdint>
#include <vector>

namespace plat {

// One coordinate of the three corners of a triangle.
void GlWrapCoordinate(float c[3]);

// Byte offset of the first texture-coordinate pair inside a vertex of the layout.
uint32_t GlFvfTexOffset(uint32_t fvf);

// Expands `primitives` triangles of a list, strip or fan into a triangle list (3 vertices per
// triangle, strips keeping each triangle's winding) whose first coordinate pair is wrapped on the
// axes of `wrapBits` (GlWrapBits). False for other primitive types.
bool GlWrapTriangles(GlPrimitive type, uint32_t primitives, const uint8_t* vertices, uint32_t stride,
                     uint32_t texOffset, uint32_t wrapBits, std::vector<uint8_t>* out);

} // namespace plat
