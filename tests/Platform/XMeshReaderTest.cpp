/*
 * Feeds text meshes from memory to the reader, checks the single merged mesh that comes back, and
 * then the GL mesh built from it. Reading cuts faces into triangles, each with three entries in
 * indices and one in attributes, which is a position in the merged material list. Outward-facing
 * checks use cross products, so they do not depend on how vertices are numbered. Malformed text
 * must fail with a message and leave the output as it was. CreateMesh takes the data after a
 * successful read, groups its triangles by material and refuses data that does not fit together.
 */
#include "Platform/XMeshReader.h"
#include "Platform/GlMeshFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using plat::Vec3;
using plat::XMeshData;
using plat::XMeshReader;

bool ReadText(const std::string& text, XMeshData* out, std::string* error = nullptr) {
    return XMeshReader::Read(text.data(), text.size(), out, error);
}

// A unit cube of six quads with one normal per side, a texture coordinate per
// vertex and two materials: the sides facing +z and -z use the second.
const char* const kCube = R"(xof 0303txt 0032
// exporter comment
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
Header { 1; 0; 1; }
Material Shiny {
 0.1;0.2;0.3;0.5;;
 12.5;
 1.0;0.9;0.8;;
 0.0;0.1;0.2;;
}
Mesh Cube {
 8;
 -1.0;-1.0;-1.0;,
 -1.0; 1.0;-1.0;,
  1.0; 1.0;-1.0;,
  1.0;-1.0;-1.0;,
 -1.0;-1.0; 1.0;,
 -1.0; 1.0; 1.0;,
  1.0; 1.0; 1.0;,
  1.0;-1.0; 1.0;;
 6;
 4;0,1,2,3;,
 4;7,6,5,4;,
 4;4,5,1,0;,
 4;3,2,6,7;,
 4;1,5,6,2;,
 4;4,0,3,7;;
 MeshNormals {
  6;
  0.0;0.0;-1.0;,
  0.0;0.0;1.0;,
  -1.0;0.0;0.0;,
  1.0;0.0;0.0;,
  0.0;1.0;0.0;,
  0.0;-1.0;0.0;;
  6;
  4;0,0,0,0;,
  4;1,1,1,1;,
  4;2,2,2,2;,
  4;3,3,3,3;,
  4;4,4,4,4;,
  4;5,5,5,5;;
 }
 MeshTextureCoords {
  8;
  0.0;0.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;,
  0.0;0.0;, 0.0;1.0;, 1.0;1.0;, 1.0;0.0;;
 }
 MeshMaterialList {
  2;
  6;
  1,1,0,0,0,0;;
  Material {
   1.0;1.0;1.0;1.0;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
   TextureFilename { "tex\\side.png"; }
  }
  { Shiny }
 }
}
)";

Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The front side of every triangle (clockwise, left-handed) and the normals
// of its corners look away from `centre`.
void ExpectOutward(const XMeshData& d, Vec3 centre) {
    // There is one attribute per triangle, so their number is the triangle count, and triangle f
    // has its corners at indices 3f to 3f + 2.
    for (size_t f = 0; f < d.attributes.size(); ++f) {
        const uint32_t a = d.indices[3 * f], b = d.indices[3 * f + 1], c = d.indices[3 * f + 2];
        // With this corner order the product points out of the front side. For the cube's first
        // face, a = (-1,-1,-1), b = (-1,1,-1) and c = (1,1,-1) give edges (0,2,0) and (2,2,0),
        // whose product is (0,0,-4), away from the centre.
        const Vec3 n = Cross(Sub(d.positions[b], d.positions[a]), Sub(d.positions[c], d.positions[a]));
        // The middle of the triangle as seen from the centre. This stands for the outward
        // direction only when the solid is convex and the centre lies inside it.
        const Vec3 mid = {(d.positions[a].x + d.positions[b].x + d.positions[c].x) / 3 - centre.x,
                          (d.positions[a].y + d.positions[b].y + d.positions[c].y) / 3 - centre.y,
                          (d.positions[a].z + d.positions[b].z + d.positions[c].z) / 3 - centre.z};
        EXPECT_GT(Dot(n, mid), 0.0f) << "triangle " << f;
        // A mesh read without normals has none to compare, and indexing the empty vector below
        // would be out of bounds.
        if (d.normals.empty())
            continue;
        for (uint32_t k : {a, b, c})
            EXPECT_GT(Dot(d.normals[k], mid), 0.0f) << "triangle " << f << " corner " << k;
    }
}

TEST(XMeshReaderTest, ReadsACubeWithNormalsCoordinatesAndMaterials) {
    XMeshData d;
    std::string error;
    ASSERT_TRUE(ReadText(kCube, &d, &error)) << error;
    // Corners with different normals become different vertices.
    EXPECT_EQ(d.positions.size(), 24u);
    EXPECT_EQ(d.normals.size(), 24u);
    EXPECT_EQ(d.texCoords.size(), 24u);
    // Each of the six quads becomes two triangles, which makes 12 attributes and 36 indices.
    ASSERT_EQ(d.attributes.size(), 12u);
    ASSERT_EQ(d.indices.size(), 36u);
    ExpectOutward(d, {0, 0, 0});
    // Cube coordinates are all 1 or -1, so a corner times the normal of a side it lies on gives 1,
    // and times the normal of the opposite side gives -1.
    for (size_t i = 0; i < d.positions.size(); ++i)
        EXPECT_FLOAT_EQ(Dot(d.normals[i], d.positions[i]), 1.0f) << i; // each on its own side

    // The file lists 1,1,0,0,0,0 for its six quads. Both triangles of a quad inherit its entry, so
    // the list appears here with every value doubled.
    const uint32_t expectedAttr[12] = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t f = 0; f < 12; ++f)
        EXPECT_EQ(d.attributes[f], expectedAttr[f]) << f;
    ASSERT_EQ(d.materials.size(), 2u);
    // The cube is a raw string, so its text really holds two backslashes, and the reader must not
    // reduce them to one.
    EXPECT_EQ(d.materials[0].textureFile, "tex\\\\side.png"); // as written
    // The second entry is only a reference in the mesh. Its values come from the Shiny material
    // defined earlier at the top level.
    EXPECT_EQ(d.materials[1].name, "Shiny");
    EXPECT_FLOAT_EQ(d.materials[1].diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(d.materials[1].diffuse[3], 0.5f);
    EXPECT_FLOAT_EQ(d.materials[1].power, 12.5f);
    EXPECT_FLOAT_EQ(d.materials[1].specular[1], 0.9f);
    EXPECT_FLOAT_EQ(d.materials[1].emissive[2], 0.2f);
    EXPECT_TRUE(d.materials[1].textureFile.empty());
    // The vertex with position (1, 1, 1) on the +z side keeps its coordinate (1, 1).
    bool found = false;
    // Three sides share the position (1, 1, 1), and each has its own copy of the vertex. The
    // normal picks the copy on the +z side.
    for (size_t i = 0; i < d.positions.size(); ++i)
        if (d.positions[i].x == 1.0f && d.positions[i].y == 1.0f && d.positions[i].z == 1.0f &&
            d.normals[i].z == 1.0f) {
            found = true;
            EXPECT_EQ(d.texCoords[i].x, 1.0f);
            EXPECT_EQ(d.texCoords[i].y, 1.0f);
        }
    // Without this check the test would pass when no vertex matched and the coordinates were never
    // compared.
    EXPECT_TRUE(found);
}

TEST(XMeshReaderTest, FramesPlaceTheirMeshesAndMirrorsKeepFacesOutward) {
    // A tetrahedron around the origin, placed twice: moved by 10 on x inside
    // a frame scaled by 2, and mirrored on x (the matrix comes after the mesh).
    const std::string tetra = R"(
    Mesh {
     4; 0;0;1;, 1;0;-1;, -1;1;-1;, -1;-1;-1;;
     4; 3;0,1,2;, 3;0,2,3;, 3;0,3,1;, 3;1,3,2;;
    })";
    // A point is a row multiplied by the matrix, so the last row holds the movement. In Mirror the
    // matrix follows the mesh, so it has to apply to members that stand before it in the frame.
    const std::string text = "xof 0302txt 0064\n"
                             "Frame Outer {\n"
                             " FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }\n"
                             " Frame Inner {\n"
                             "  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }\n" +
                             tetra +
                             "\n }\n"
                             "}\n"
                             "Frame Mirror {\n" +
                             tetra +
                             "\n FrameTransformMatrix { -1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
                             "}\n";
    XMeshData d;
    std::string error;
    ASSERT_TRUE(ReadText(text, &d, &error)) << error;
    ASSERT_EQ(d.attributes.size(), 8u);
    // Without normals no vertex is split, so each tetrahedron keeps its four.
    ASSERT_EQ(d.positions.size(), 8u);
    EXPECT_TRUE(d.normals.empty());
    EXPECT_TRUE(d.materials.empty());
    // Child first, then parent: (0, 0, 1) moved to (10, 0, 1), then doubled.
    EXPECT_FLOAT_EQ(d.positions[0].x, 20.0f);
    // Doubling before moving would put x at 10, so the check on x tells the two orders apart; z is
    // 2 either way.
    EXPECT_FLOAT_EQ(d.positions[0].z, 2.0f);
    EXPECT_FLOAT_EQ(d.positions[5].x, -1.0f); // (1, 0, -1) mirrored
    // Indices count through the joined position array, 4 to 7 for the second mesh. Both copies
    // therefore keep all positions and give up only the triangles of the other mesh.
    XMeshData first = d, second = d;
    first.indices.resize(12);
    first.attributes.resize(4);
    second.indices.erase(second.indices.begin(), second.indices.begin() + 12);
    second.attributes.resize(4);
    // The centres are the averages of the four corners after placing. The tetrahedron's own
    // average is (-0.25, 0, -0.5); moved by 10 and doubled it is (19.5, 0, -1), and mirrored it is
    // (0.25, 0, -0.5).
    ExpectOutward(first, {19.5f, 0.0f, -1.0f});
    // A mirror turns clockwise faces anticlockwise, so this holds only if the reader reverses the
    // corner order when a matrix mirrors.
    ExpectOutward(second, {0.25f, 0.0f, -0.5f});
}

TEST(XMeshReaderTest, FansPolygonsAndMergesMaterialLists) {
    // A pentagon with one material, a triangle with none, a quad with two
    // materials given by a short index list (the last index repeats).
    const std::string text = R"(xof 0303txt 0032
Mesh A {
 5; 0;1;0;, 1;0.3;0;, 0.6;-1;0;, -0.6;-1;0;, -1;0.3;0;;
 1; 5;0,1,2,3,4;;
 MeshMaterialList { 1; 1; 0;; Material Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
}
Mesh B {
 3; 0;0;5;, 1;0;5;, 0;-1;5;;
 1; 3;0,1,2;;
}
Mesh C {
 4; 0;0;9;, 0;1;9;, 1;1;9;, 1;0;9;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 2; 1; 1;; { Red } Material Blue { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";
    XMeshData d;
    std::string error;
    ASSERT_TRUE(ReadText(text, &d, &error)) << error;
    // A face of n corners gives n - 2 triangles: 3 from the pentagon, 1 from the triangle and 2
    // from C's two triangular faces.
    ASSERT_EQ(d.attributes.size(), 3u + 1u + 2u);
    // Fan from the first corner, winding kept.
    const uint32_t fan[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d.indices[i], fan[i]) << i;
    // A (Red), C (Red, Blue), then a default for B.
    ASSERT_EQ(d.materials.size(), 4u);
    // Lists are joined one after another without merging equal names, so Red appears once for A
    // and once for C.
    EXPECT_EQ(d.materials[0].name, "Red");
    EXPECT_EQ(d.materials[1].name, "Red");
    EXPECT_EQ(d.materials[2].name, "Blue");
    EXPECT_EQ(d.materials[3].name, "");
    // A's entry 0 stays 0. C's list starts at position 1, so its entry 1 becomes 2, and that
    // single entry also serves its second face. B has no list and gets the default at position 3.
    const uint32_t attrs[6] = {0, 0, 0, 3, 2, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.attributes[i], attrs[i]) << i;
}

TEST(XMeshReaderTest, RejectsMalformedFiles) {
    const std::string h = "xof 0303txt 0032\n";
    // Only the vertices; each case writes its own face list after them.
    const std::string tri = "3; 0;0;0;, 1;0;0;, 0;1;0;;\n";
    std::string deep = h;
    // Two frames more than the limit. The innermost holds a valid mesh and every brace is closed
    // below, so depth is the only thing wrong with this text.
    for (int i = 0; i < XMeshReader::kMaxDepth + 2; ++i)
        deep += "Frame {\n";
    deep += "Mesh {" + tri + "1; 3;0,1,2;; }";
    for (int i = 0; i < XMeshReader::kMaxDepth + 2; ++i)
        deep += "}\n";
    struct Case {
        const char* why;
        std::string text;
    };
    // Each text departs from a readable file in one respect, so a case that is accepted points to
    // the check that did not act. Some values are well formed but too large for their use: 1e300
    // fits a double but not a float, whose limit is about 3.4e38.
    const Case cases[] = {
        {"empty", ""},
        {"short header", "xof 0303txt"},
        {"not a DirectX file", "xyz 0303txt 0032\n"},
        {"binary form", "xof 0303bin 0032\n"},
        {"compressed form", "xof 0303tzip0032\n"},
        {"unknown version", "xof 0201txt 0032\n"},
        {"no mesh", h + "Header { 1; 0; 1; }\n"},
        {"mesh without faces", h + "Mesh {" + tri + "0; }"},
        {"vertex count beyond the data", h + "Mesh { 1000000; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"face count beyond the data", h + "Mesh {" + tri + "4000000000; 3;0,1,2;; }"},
        {"fewer vertices than counted", h + "Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"vertex index out of range", h + "Mesh {" + tri + "1; 3;0,1,3;; }"},
        {"face of two corners", h + "Mesh {" + tri + "1; 2;0,1;; }"},
        {"negative count", h + "Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"fractional count", h + "Mesh { 3.0; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"word in the vertex list", h + "Mesh { 3; 0;0;0;, 1;zero;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"coordinate out of float range", h + "Mesh { 3; 0;0;0;, 1e300;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
        {"normal faces differ",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"},
        {"normal face corners differ",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"},
        {"normal index out of range",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }"},
        {"texture coordinates differ",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
        {"material index out of range",
         h + "Mesh {" + tri +
             "1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"fewer materials than counted",
         h + "Mesh {" + tri +
             "1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"more material indices than faces",
         h + "Mesh {" + tri +
             "1; 3;0,1,2;; MeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"unknown material reference",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
        {"short material",
         h + "Mesh {" + tri + "1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; } } }"},
        {"unterminated texture name",
         h + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"a.png; } }"},
        {"missing closing brace", h + "Mesh {" + tri + "1; 3;0,1,2;;"},
        {"unclosed unknown object", h + "AnimationSet { Animation { "},
        {"short matrix", h + "Frame { FrameTransformMatrix { 1,0,0,0;; } Mesh {" + tri + "1; 3;0,1,2;; } }"},
        {"unterminated identifier", h + "template T { <3D82AB5E "},
        {"nesting too deep", deep},
    };
    for (const Case& c : cases) {
        XMeshData d;
        // A marker that must survive the failed read. A reader that cleared or filled the output
        // before finding the fault would change the number of positions.
        d.positions.push_back({7, 7, 7});
        std::string error;
        EXPECT_FALSE(ReadText(c.text, &d, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
        ASSERT_EQ(d.positions.size(), 1u) << c.why << ": output changed on failure";
    }
    XMeshData d;
    // Null data with a nonzero size is refused without being read, and a null error pointer is
    // allowed on failure too.
    EXPECT_FALSE(XMeshReader::Read(nullptr, 5, &d, nullptr));
}

TEST(XMeshReaderTest, CreatesAMeshGroupedByMaterial) {
    XMeshData d;
    ASSERT_TRUE(ReadText(kCube, &d));
    std::unique_ptr<plat::GlMesh> m;
    ASSERT_EQ(XMeshReader::CreateMesh(d, &m), plat::kGlOk);
    EXPECT_EQ(m->GetFvf(), plat::kGlFvfXyzNormalTex1);
    // Three floats of position, three of normal and two of texture coordinates make 8 floats of 4
    // bytes.
    EXPECT_EQ(m->GetStride(), 32u);
    EXPECT_EQ(m->GetVertexCount(), 24u);
    ASSERT_EQ(m->GetAttributeTable().size(), 2u);
    EXPECT_EQ(m->GetAttributeTable()[0].attribId, 0u);
    EXPECT_EQ(m->GetAttributeTable()[0].faceCount, 8u);
    // Material 0 has 8 of the 12 triangles and is stored first, so material 1 starts at face 8.
    EXPECT_EQ(m->GetAttributeTable()[1].faceStart, 8u);
    // The first face of material 0 was triangle 4 of the file.
    EXPECT_EQ(m->GetIndex(0), d.indices[12]);
    float v[8];
    // Vertex 5 starts at byte 160. Within it, float 0 is position x, float 5 is normal z and float
    // 7 is the second texture coordinate. Comparing with entry 5 of the data shows that grouping
    // reorders faces but not vertices.
    std::memcpy(v, static_cast<const uint8_t*>(m->LockVertexBuffer()) + 32 * 5, 32);
    EXPECT_EQ(v[0], d.positions[5].x);
    EXPECT_EQ(v[5], d.normals[5].z);
    EXPECT_EQ(v[7], d.texCoords[5].y);

    XMeshData broken = d;
    // The 24 vertices are numbered 0 to 23, so 24 is the first index out of range.
    broken.indices[4] = 24;
    EXPECT_EQ(XMeshReader::CreateMesh(broken, &m), plat::kGlInvalidCall);
    // Starting again from the good data leaves the missing normal, 23 for 24 positions, as the
    // only fault.
    broken = d;
    broken.normals.pop_back();
    EXPECT_EQ(XMeshReader::CreateMesh(broken, &m), plat::kGlInvalidCall);
}

} // namespace
