#pragma once
// Vertex layouts of system-memory meshes and copies of a mesh into another
// layout. A mesh may hold any mix of position, normal, diffuse colour and one
// texture coordinate pair, in that order within a vertex.

#include "Platform/GlMesh.h"
#include "Platform/GlTypes.h"

#include <cstdint>
#include <memory>

namespace plat {

inline constexpr uint32_t kGlFvfXyzNormal = kGlFvfXyz | kGlFvfNormal;
inline constexpr uint32_t kGlFvfXyzTex1 = kGlFvfXyz | kGlFvfTex1;
inline constexpr uint32_t kGlFvfXyzNormalTex1 = kGlFvfXyz | kGlFvfNormal | kGlFvfTex1;

// Byte offsets of the parts of one vertex; -1 for a part the layout lacks.
struct GlVertexLayout {
    uint32_t stride = 0;
    int normal = -1;
    int diffuse = -1;
    int texCoord = -1;
};

// False for layouts without an untransformed position or with bits the mesh
// layer does not know.
bool GlMeshVertexLayout(uint32_t fvf, GlVertexLayout* out);

// A copy of the mesh (faces, attributes, attribute table) in another vertex
// layout. Parts both layouts have are copied; new normals are zero, new
// colours opaque white, new texture coordinates zero.
GlResult GlCloneMeshFvf(GlMesh* source, uint32_t fvf, std::unique_ptr<GlMesh>* out);

// Writes face f's three indices in the mesh's index width.
void GlSetMeshFace(GlMesh* mesh, uint32_t face, uint32_t a, uint32_t b, uint32_t c);

} // namespace plat
