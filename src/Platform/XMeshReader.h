#pragma once
// Reads DirectX mesh files in their text form ("xof 0302txt" / "xof 0303txt")
// into one triangle mesh: every Mesh of the file, placed by its Frame
// hierarchy, with normals, texture coordinates and materials. Polygons are
// fanned into triangles. Templates and unknown objects are skipped. Every
// count in the file is checked against the data actually there.

#include "Platform/GfxMath.h"
#include "Platform/GlMesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct XMaterial {
    std::string name;
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // r, g, b, a
    float power = 0.0f;
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float emissive[3] = {0.0f, 0.0f, 0.0f};
    std::string textureFile; // as written in the file; empty without a texture
};

struct XMeshData {
    // One entry per vertex; normals and texCoords are empty when no mesh of
    // the file has them (a mesh without them then gets zeros).
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> texCoords;
    // Three vertex indices per triangle, clockwise front faces.
    std::vector<uint32_t> indices;
    // Material index of each triangle.
    std::vector<uint32_t> attributes;
    // Empty when no mesh names materials; a mesh without a list then uses
    // index 0 (or an added default material when others have materials).
    std::vector<XMaterial> materials;
};

class XMeshReader {
public:
    // Deepest nesting of objects the reader follows.
    static constexpr int kMaxDepth = 64;

    // False with a reason in *error (when given) for anything but a well
    // formed text file holding at least one triangle; *out is untouched then.
    static bool Read(const void* data, std::size_t size, XMeshData* out, std::string* error);

    // A system-memory mesh of the data: position, plus normal and texture
    // coordinate when the data has them, faces grouped by material.
    static GlResult CreateMesh(const XMeshData& data, std::unique_ptr<GlMesh>* out);
};

} // namespace plat
