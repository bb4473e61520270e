#pragma once
// Generated meshes: sphere, box and cylinder centred on the origin, with
// position and normal vertices (layout kGlFvfXyzNormal), left-handed, front
// faces wound clockwise as seen from outside. Sphere and cylinder have their
// axis on z. Every face has attribute 0 and the attribute table is built.

#include "Platform/GlMesh.h"
#include "Platform/GlTypes.h"

#include <cstdint>
#include <memory>

namespace plat {

// Vertex of a generated mesh (24 bytes).
struct GlShapeVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(GlShapeVertex) == 24, "shape vertices are 24 bytes");

// Poles at z = +radius (first vertex) and -radius (last); rings from the top.
// 2 + slices * (stacks - 1) vertices, 2 * slices * (stacks - 1) faces.
// kGlInvalidCall for a negative radius, slices < 2 or stacks < 2.
GlResult GlCreateSphere(float radius, uint32_t slices, uint32_t stacks, std::unique_ptr<GlMesh>* out);

// Extents +-width/2 on x, +-height/2 on y, +-depth/2 on z; four vertices per
// side with the side's normal: 24 vertices, 12 faces.
GlResult GlCreateBox(float width, float height, float depth, std::unique_ptr<GlMesh>* out);

// radius1 at z = -length/2, radius2 at z = +length/2; closed by two caps.
// 2 + slices * (stacks + 3) vertices, 2 * slices * (stacks + 1) faces.
// kGlInvalidCall for negative sizes, slices < 2 or stacks < 1.
GlResult GlCreateCylinder(float radius1, float radius2, float length, uint32_t slices, uint32_t stacks,
                          std::unique_ptr<GlMesh>* out);

} // namespace plat
