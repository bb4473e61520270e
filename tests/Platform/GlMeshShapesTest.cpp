/*
 * Builds spheres, boxes and cylinders and checks their counts, geometry, winding and argument
 * limits. ExpectClosedOutwardShape holds the checks common to the shapes: unit normals, faces
 * turned outward and no open edges. It works in doubles through the small V3 helpers. The last
 * test needs a real OpenGL context and confirms by drawing that the winding agrees with the
 * device's default culling.
 */
#include "Platform/GlMeshShapes.h"
#include "Platform/GfxMath.h"
#include "Platform/GlDevice.h"
#include "Platform/GlMeshFormat.h"
#include "Support/GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plat::GlMesh;
using plat::GlShapeVertex;

// One shape to build, with the vertex and face counts it must have; make fills the pointer it is
// given and returns the result code.
struct ShapeCase {
    std::string name;
    std::function<plat::GlResult(std::unique_ptr<GlMesh>*)> make;
    uint32_t vertices;
    uint32_t faces;
};

struct V3 {
    double x, y, z;
};
V3 Pos(const GlShapeVertex& v) {
    return {v.x, v.y, v.z};
}
V3 Sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Len(V3 a) {
    return std::sqrt(Dot(a, a));
}

// Every shape is convex and holds the origin, so a face whose front side
// looks outward has a left-handed clockwise normal pointing away from the
// origin, and so do the vertex normals of its corners.
void ExpectClosedOutwardShape(GlMesh& m, const std::string& name) {
    // The vertex cast below relies on this format and stride. A failed ASSERT leaves only this
    // helper, so the calling test goes on with its next shape.
    ASSERT_EQ(m.GetFvf(), plat::kGlFvfXyzNormal) << name;
    ASSERT_EQ(m.GetStride(), 24u) << name;
    const auto* v = static_cast<const GlShapeVertex*>(m.LockVertexBuffer());
    for (uint32_t i = 0; i < m.GetVertexCount(); ++i)
        EXPECT_NEAR(Len({v[i].nx, v[i].ny, v[i].nz}), 1.0, 1e-5) << name << " vertex " << i;
    int checked = 0;
    for (uint32_t f = 0; f < m.GetFaceCount(); ++f) {
        const uint32_t a = m.GetIndex(3 * f), b = m.GetIndex(3 * f + 1), c = m.GetIndex(3 * f + 2);
        // Stops before an index past the vertex buffer is used to read from it.
        ASSERT_LT(std::max({a, b, c}), m.GetVertexCount()) << name << " face " << f;
        const V3 n = Cross(Sub(Pos(v[b]), Pos(v[a])), Sub(Pos(v[c]), Pos(v[a])));
        // The length of n is twice the triangle's area, so triangles collapsed to a line or a
        // point have no direction to test. Counting the others in checked keeps a mesh made up
        // only of such faces from passing.
        if (Len(n) < 1e-9)
            continue; // a cone's tip
        ++checked;
        const V3 mid = {(v[a].x + v[b].x + v[c].x) / 3, (v[a].y + v[b].y + v[c].y) / 3,
                        (v[a].z + v[b].z + v[c].z) / 3};
        // With the origin inside a convex shape, the face's centre points outward from it, so a
        // positive dot product means n does too.
        EXPECT_GT(Dot(n, mid), 0.0) << name << " face " << f << " faces inward";
        for (uint32_t k : {a, b, c})
            EXPECT_GT(Dot(n, {v[k].nx, v[k].ny, v[k].nz}), 0.0) << name << " face " << f << " vertex " << k;
    }
    EXPECT_GT(checked, 0) << name;
    // Closed surface: every edge is used once in each direction.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // Corners at the same place (box sides, cap rings) are one corner here.
    std::map<std::tuple<float, float, float>, uint32_t> firstAt;
    std::vector<uint32_t> place(m.GetVertexCount());
    // emplace leaves an existing entry alone and returns it, so each vertex maps to the first
    // index at its position. The match is by exact float value, which means copies of a corner
    // must be equal to the last bit, though 0 and -0 count as the same.
    for (uint32_t i = 0; i < m.GetVertexCount(); ++i)
        place[i] = firstAt.emplace(std::make_tuple(v[i].x, v[i].y, v[i].z), i).first->second;
    const auto key = [&](uint32_t i) { return place[i]; };
    for (uint32_t f = 0; f < m.GetFaceCount(); ++f) {
        uint32_t c[3];
        for (uint32_t k = 0; k < 3; ++k)
            c[k] = key(m.GetIndex(3 * f + k));
        // Edges between corners at the same place are left out. A collapsed triangle with places
        // 5, 9, 9 then adds only 5-9 and 9-5, which balance each other.
        for (uint32_t k = 0; k < 3; ++k)
            if (c[k] != c[(k + 1) % 3])
                ++edges[{c[k], c[(k + 1) % 3]}];
    }
    // A missing reverse edge is inserted with count 0 and so fails the comparison. Inserting while
    // looping is allowed because std::map keeps its iterators valid.
    for (const auto& [e, count] : edges)
        EXPECT_EQ(edges[std::make_pair(e.second, e.first)], count)
            << name << " open edge " << e.first << "-" << e.second;
}

TEST(GlMeshShapesTest, ShapesHaveTheirCountsAndFaceOutward) {
    using namespace plat;
    // A sphere has two poles and stacks - 1 rings: 5x3 gives 2 + 5 * 2 = 12 vertices and 2 * 5 * 2
    // = 20 faces. A cylinder has two cap centres, stacks + 1 side rings and a separate ring for
    // each cap, so 12 slices and 4 stacks give 2 + 12 * 7 = 86 vertices and 2 * 12 * 5 = 120
    // faces. A box repeats each corner for its three sides, giving 24.
    const ShapeCase cases[] = {
        {"sphere 32x16", [](auto* o) { return GlCreateSphere(1.0f, 32, 16, o); }, 2 + 32 * 15, 2 * 32 * 15},
        {"sphere 3x2", [](auto* o) { return GlCreateSphere(2.5f, 3, 2, o); }, 5, 6},
        {"sphere 5x3", [](auto* o) { return GlCreateSphere(0.5f, 5, 3, o); }, 12, 20},
        {"box", [](auto* o) { return GlCreateBox(2.0f, 4.0f, 6.0f, o); }, 24, 12},
        {"cylinder", [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, 3.0f, 12, 4, o); }, 2 + 12 * 7,
         2 * 12 * 5},
        {"cone", [](auto* o) { return GlCreateCylinder(1.0f, 0.0f, 2.0f, 8, 1, o); }, 2 + 8 * 4, 2 * 8 * 2},
        {"flared", [](auto* o) { return GlCreateCylinder(0.2f, 2.0f, 1.0f, 3, 2, o); }, 2 + 3 * 5, 2 * 3 * 3},
    };
    for (const ShapeCase& c : cases) {
        std::unique_ptr<GlMesh> m;
        ASSERT_EQ(c.make(&m), kGlOk) << c.name;
        EXPECT_EQ(m->GetVertexCount(), c.vertices) << c.name;
        EXPECT_EQ(m->GetFaceCount(), c.faces) << c.name;
        // A new shape is one attribute group that spans all its faces and vertices.
        ASSERT_EQ(m->GetAttributeTable().size(), 1u) << c.name;
        EXPECT_EQ(m->GetAttributeTable()[0].faceCount, c.faces) << c.name;
        EXPECT_EQ(m->GetAttributeTable()[0].vertexCount, c.vertices) << c.name;
        ExpectClosedOutwardShape(*m, c.name);
    }
}

TEST(GlMeshShapesTest, GeometryFollowsTheArguments) {
    std::unique_ptr<GlMesh> m;
    ASSERT_EQ(plat::GlCreateSphere(3.0f, 6, 4, &m), plat::kGlOk);
    const auto* v = static_cast<const GlShapeVertex*>(m->LockVertexBuffer());
    // Poles on z, first the top one, then rings from the top.
    EXPECT_FLOAT_EQ(v[0].z, 3.0f);
    EXPECT_FLOAT_EQ(v[m->GetVertexCount() - 1].z, -3.0f);
    EXPECT_NEAR(v[1].x, 0.0f, 1e-6);
    EXPECT_GT(v[1].y, 0.0f); // the first slice points along +y
    // On a sphere around the origin the normal is the position divided by the radius, here 3.
    for (uint32_t i = 0; i < m->GetVertexCount(); ++i) {
        EXPECT_NEAR(v[i].x, 3.0f * v[i].nx, 1e-5) << i;
        EXPECT_NEAR(v[i].y, 3.0f * v[i].ny, 1e-5) << i;
        EXPECT_NEAR(v[i].z, 3.0f * v[i].nz, 1e-5) << i;
    }

    ASSERT_EQ(plat::GlCreateBox(2.0f, 4.0f, 6.0f, &m), plat::kGlOk);
    // Creating the box replaced the sphere held by m, so the vertex pointer has to be fetched
    // again.
    v = static_cast<const GlShapeVertex*>(m->LockVertexBuffer());
    // The arguments are full sizes, so 2, 4 and 6 put the corners at 1, 2 and 3 from the centre. A
    // corner on the -x side has x -1 and nx -1, whose product is the expected 1; on the wrong side
    // it would be -1.
    for (uint32_t i = 0; i < 24; ++i) {
        EXPECT_FLOAT_EQ(std::fabs(v[i].x), 1.0f) << i;
        EXPECT_FLOAT_EQ(std::fabs(v[i].y), 2.0f) << i;
        EXPECT_FLOAT_EQ(std::fabs(v[i].z), 3.0f) << i;
        // Each corner sits on the side its normal names.
        EXPECT_FLOAT_EQ(v[i].x * v[i].nx + v[i].y * v[i].ny + v[i].z * v[i].nz,
                        std::fabs(v[i].nx) * 1.0f + std::fabs(v[i].ny) * 2.0f + std::fabs(v[i].nz) * 3.0f);
    }
    EXPECT_FLOAT_EQ(v[0].nx, -1.0f); // sides from -x

    // radius1 at the -z end; the side normals of a cone lean toward its tip.
    ASSERT_EQ(plat::GlCreateCylinder(2.0f, 1.0f, 4.0f, 4, 1, &m), plat::kGlOk);
    v = static_cast<const GlShapeVertex*>(m->LockVertexBuffer());
    bool sawSide = false;
    // The length 4 is centred on the origin, so the ends lie at z -2 and 2. The test r > 0 passes
    // over the cap centres, which sit on the axis.
    for (uint32_t i = 0; i < m->GetVertexCount(); ++i) {
        const float r = std::hypot(v[i].x, v[i].y);
        if (v[i].z == -2.0f && r > 0.0f) {
            EXPECT_FLOAT_EQ(r, 2.0f) << i;
        }
        if (v[i].z == 2.0f && r > 0.0f) {
            EXPECT_FLOAT_EQ(r, 1.0f) << i;
        }
        // Cap normals point straight along z, so what is left belongs to the side. The radius
        // shrinks by 1 over a length of 4, which makes the normal (4, 1) / sqrt(17) in radius and
        // z, with nz about 0.2425.
        if (v[i].nz != 1.0f && v[i].nz != -1.0f) {
            sawSide = true;
            EXPECT_NEAR(v[i].nz, 1.0f / std::sqrt(17.0f), 1e-6) << i; // slope 1 per 4
        }
    }
    EXPECT_TRUE(sawSide);
}

TEST(GlMeshShapesTest, LargeSpheresUseWideIndices) {
    std::unique_ptr<GlMesh> m;
    // 257 stacks give 256 rings of 256 vertices, and the poles bring the total to 65538. The
    // highest index is 65537, above the 65535 that 16 bits can hold.
    ASSERT_EQ(plat::GlCreateSphere(1.0f, 256, 257, &m), plat::kGlOk);
    ASSERT_EQ(m->GetVertexCount(), 2u + 256u * 256u); // just past 16 bits
    ASSERT_EQ(m->GetIndexFormat(), plat::GlIndexFormat::Index32);
    // The bottom fan reaches the last vertex, past 16 bits.
    EXPECT_EQ(m->GetIndex(3 * (m->GetFaceCount() - 1) + 2), m->GetVertexCount() - 1);
    ExpectClosedOutwardShape(*m, "large sphere");
}

TEST(GlMeshShapesTest, RejectsBadArguments) {
    using namespace plat;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers negative, NaN and infinite sizes, too few slices or stacks, and counts too large to
    // build. 0x10000 times 0x10000 is 2^32, which wraps to 0 in 32-bit arithmetic, so a limit
    // checked after such a product would let it through.
    const std::function<GlResult(std::unique_ptr<GlMesh>*)> cases[] = {
        [](auto* o) { return GlCreateSphere(-1.0f, 8, 8, o); },
        [&](auto* o) { return GlCreateSphere(nan, 8, 8, o); },
        [](auto* o) { return GlCreateSphere(1.0f, 1, 8, o); },
        [](auto* o) { return GlCreateSphere(1.0f, 8, 1, o); },
        [](auto* o) { return GlCreateSphere(1.0f, 0xFFFFFFFFu, 0xFFFFFFFFu, o); },
        [](auto* o) { return GlCreateBox(-1.0f, 1.0f, 1.0f, o); },
        [&](auto* o) { return GlCreateBox(1.0f, inf, 1.0f, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, -1.0f, 1.0f, 8, 1, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, -1.0f, 8, 1, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, 1.0f, 1, 1, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, 1.0f, 8, 0, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, 1.0f, 0x10000u, 0x10000u, o); },
    };
    int i = 0;
    for (const auto& make : cases) {
        // A new empty pointer for each case lets the null check show that a refused call hands out
        // no mesh.
        std::unique_ptr<GlMesh> m;
        EXPECT_EQ(make(&m), kGlInvalidCall) << "case " << i;
        EXPECT_EQ(m, nullptr) << "case " << i;
        ++i;
    }
    // Zero sizes are allowed and give flat but complete meshes.
    std::unique_ptr<GlMesh> m;
    // With no radius and no length the side has no slope, so a normal found by dividing by its
    // length would be 0 / 0; the loop checks that no NaN reaches the vertices.
    EXPECT_EQ(GlCreateCylinder(0.0f, 0.0f, 0.0f, 3, 1, &m), kGlOk);
    const auto* v = static_cast<const GlShapeVertex*>(m->LockVertexBuffer());
    for (uint32_t k = 0; k < m->GetVertexCount(); ++k)
        EXPECT_FALSE(std::isnan(v[k].nx) || std::isnan(v[k].nz)) << k;
}

// Drawn by the device with its default culling (counter-clockwise faces
// removed), a shape shows its outside: the side facing the camera is red,
// everything else green, so a shape wound the wrong way shows green.
TEST(GlMeshShapesTest, DeviceCullingKeepsTheOutsideFacingTheCamera) {
    plat::GlDevice* dev = GlTestContext::FreshDevice(64, 48);
    if (dev == nullptr)
        GTEST_SKIP() << "no OpenGL 3.3 context";
    using namespace plat;
    const std::function<GlResult(std::unique_ptr<GlMesh>*)> shapes[] = {
        [](auto* o) { return GlCreateSphere(1.0f, 16, 8, o); },
        [](auto* o) { return GlCreateBox(1.5f, 1.5f, 1.5f, o); },
        [](auto* o) { return GlCreateCylinder(1.0f, 1.0f, 2.0f, 12, 2, o); },
    };
    // The camera stands at z -5 looking along +z, so the near side of a shape has normals with
    // negative z. At 45 degrees the view reaches about 2 units up and down at the origin, which
    // leaves the corners of the picture empty.
    Matrix view = mat_look_at_lh({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    Matrix proj = mat_perspective_fov_lh(0.785398f, 64.0f / 48.0f, 0.1f, 100.0f);
    GlMatrix v, p;
    // Copies 16 floats as raw bytes, so both matrix types must store their elements in the same
    // order.
    std::memcpy(v.data(), &view, 64);
    std::memcpy(p.data(), &proj, 64);
    int n = 0;
    for (const auto& make : shapes) {
        std::unique_ptr<GlMesh> shape, drawn;
        ASSERT_EQ(make(&shape), kGlOk);
        ASSERT_EQ(GlCloneMeshFvf(shape.get(), kGlFvfXyzNormalDiffuseTex1, &drawn), kGlOk);
        auto* bytes = static_cast<uint8_t*>(drawn->LockVertexBuffer());
        for (uint32_t i = 0; i < drawn->GetVertexCount(); ++i) {
            float normal[3];
            std::memcpy(normal, bytes + 36 * i + 12, 12);
            // The normal is at byte 12 and the colour at byte 24 of each 36-byte vertex. The -0.1
            // limit leaves faces seen edge-on green, such as the cylinder's side, whose axis
            // points at the camera.
            const uint32_t argb = normal[2] < -0.1f ? 0xFFFF0000u : 0xFF00FF00u;
            std::memcpy(bytes + 36 * i + 24, &argb, 4);
        }
        ASSERT_EQ(dev->BeginScene(), kGlOk);
        // Clearing colour and depth for each shape keeps the previous one from showing through or
        // hiding the new one.
        ASSERT_EQ(dev->Clear(kGlClearTarget | kGlClearZBuffer, 0xFF000000u, 1.0f, 0), kGlOk);
        dev->SetTransform(GlTransform::World, GlIdentityMatrix());
        dev->SetTransform(GlTransform::View, v);
        dev->SetTransform(GlTransform::Projection, p);
        dev->SetFvf(kGlFvfXyzNormalDiffuseTex1);
        // The final 36 is the vertex stride and must match the format set just above.
        ASSERT_EQ(dev->DrawIndexedPrimitiveUp(GlPrimitive::TriangleList, 0, drawn->GetVertexCount(),
                                              drawn->GetFaceCount(), drawn->LockIndexBuffer(),
                                              drawn->GetIndexFormat(), drawn->LockVertexBuffer(), 36),
                  kGlOk);
        std::vector<uint32_t> px;
        ASSERT_EQ(dev->ReadBackBuffer(&px), kGlOk);
        dev->EndScene();
        // Pixels are stored row by row, 64 to a row, so this is column 32 of row 24, the middle of
        // the picture. With the winding reversed the near faces would be culled and the green far
        // side would show here. The corner pixel must keep the clear colour.
        EXPECT_EQ(px[24 * 64 + 32], 0xFFFF0000u) << "shape " << n;
        EXPECT_EQ(px[0], 0xFF000000u) << "shape " << n;
        ++n;
    }
}

} // namespace
