/*
 * Checks how LWO2 object files become indexed vertex data split by surface, and how bone weights
 * reach those vertices. The first tests work on pure pieces: the vertex order that decides which
 * corners merge, the distance and falloff arithmetic, and the normalising of weights. The
 * file-based tests assemble chunks in an LwoWriter, write them below a temporary folder, load them
 * by relative path and inspect the triangle, line and point parts. They need the disk opener
 * installed before the load, which the fixture does. The last test goes one step further and loads
 * objects through a scene text.
 */
#include "Graphics/SceneObjectBuilder.h"
#include "Graphics/SceneInstance.h"
#include "Graphics/SceneObject.h"
#include "LightWave/LwFileOpen.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// Gives the vertex one attribute set with default values, so that tests can write to attributes[0]
// without first adding one.
SceneVertex Vertex(float x, float y, float z) {
    SceneVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.attributes.emplace_back();
    return v;
}

// This is the equality that ordered containers derive from operator<: two keys are the same when
// neither sorts before the other.
bool Equivalent(const SceneVertex& a, const SceneVertex& b) {
    return !(a < b) && !(b < a);
}

TEST(SceneVertexOrderTest, EquivalentOnlyWhenEveryFieldMatches) {
    const SceneVertex base = Vertex(1, 2, 3);
    // Takes a fresh copy of base for the change, so a case differs from base in just the field it
    // touches.
    auto with = [&](auto change) {
        SceneVertex v = base;
        change(v);
        return v;
    };
    // The multipliers in the cases matter: floats just above 1 are about 1.19e-7 apart and just
    // above 2 about 2.38e-7. Adding 5e-8 to x = 1 would round back to 1, while 1e-7 reaches the
    // next float; y = 2 needs 2e-7 for the same effect.
    const float tiny = 5e-8f; // inside the tolerance the positions once compared with
    struct Case {
        const char* what;
        SceneVertex other;
        bool equivalent;
    } cases[] = {
        {"same", base, true},
        {"x within 1e-7", with([&](SceneVertex& v) { v.x += tiny * 2; }), false},
        {"y within 1e-7", with([&](SceneVertex& v) { v.y += tiny * 4; }), false},
        {"another x", Vertex(-0.0f, 2, 3), false},
        {"normal only", with([](SceneVertex& v) {
             // The flag and the value go together. The last case of the table writes a normal
             // without setting hasNormal, and there the value must not count.
             v.attributes[0].hasNormal = true;
             v.attributes[0].normal[2] = 1;
         }),
         false},
        {"colour only", with([](SceneVertex& v) {
             v.attributes[0].hasColor = true;
             v.attributes[0].color[3] = 1;
         }),
         false},
        {"texture coordinate only", with([](SceneVertex& v) { v.attributes[0].hasUv = true; }), false},
        {"one weight", with([](SceneVertex& v) {
             v.weights.push_back({4, 1.0f});
         }),
         false},
        {"second attribute set", with([](SceneVertex& v) { v.attributes.emplace_back(); }), false},
        {"absent fields keep no stale values", with([](SceneVertex& v) { v.attributes[0].normal[0] = 9; }),
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Equivalent(base, c.other), c.equivalent) << c.what;
    // The two zeros have different bits but are equal as numbers, so an order built on raw bytes
    // would wrongly keep such corners apart.
    EXPECT_TRUE(Equivalent(Vertex(0.0f, 0, 0), Vertex(-0.0f, 0, 0)));

    // Colours compare as packed bytes: values that pack alike are the same colour.
    SceneVertex c1 = base, c2 = base;
    // On a scale of 255, 0.5 gives 127.5 and 0.5005 gives 127.63, which pack to the same byte;
    // 0.51 gives 130.05 and packs to another.
    c1.attributes[0].hasColor = c2.attributes[0].hasColor = true;
    c1.attributes[0].color[0] = 0.5f;
    c2.attributes[0].color[0] = 0.5005f;
    EXPECT_TRUE(Equivalent(c1, c2));
    c2.attributes[0].color[0] = 0.51f;
    EXPECT_FALSE(Equivalent(c1, c2));
}

// An order that breaks these rules makes sorting and ordered containers undefined. The x values
// lie 6e-8 apart: under a tolerance of 1e-7 the neighbours 0, 6e-8 and 1.2e-7 would be equal in
// pairs while the outer two differ, so equivalence would not carry over.
TEST(SceneVertexOrderTest, IsAStrictWeakOrderingOnNearAndOddValues) {
    // With a plain < a NaN is neither below nor above any number, so it would be equivalent to 0
    // and to 1 although these differ. The order has to give NaN a place of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<SceneVertex> vs;
    for (float x : {0.0f, 6e-8f, 1.2e-7f, 1.8e-7f, nan})
        for (float y : {0.0f, 1.0f}) {
            vs.push_back(Vertex(x, y, 0));
            SceneVertex n = Vertex(x, y, 0);
            n.attributes[0].hasNormal = true;
            // Puts NaN into the normals as well, so the rules are also tested on a field that is
            // compared after equal positions.
            n.attributes[0].normal[1] = y == 0 ? nan : 1.0f;
            vs.push_back(n);
        }
    for (const SceneVertex& a : vs) {
        EXPECT_FALSE(a < a);
        for (const SceneVertex& b : vs) {
            if (a < b) {
                EXPECT_FALSE(b < a);
            }
            // Five x values, two y values and two variants make 20 vertices, so all 8000 triples
            // are tried. Both "less" and "equivalent" must carry over from a-b and b-c to a-c.
            for (const SceneVertex& c : vs) {
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c);
                }
                if (Equivalent(a, b) && Equivalent(b, c)) {
                    EXPECT_TRUE(Equivalent(a, c));
                }
            }
        }
    }
}

TEST(SceneObjectBuilderTest, DistanceAndFalloffArithmetic) {
    // The segment runs along x from 0 to 2. Beyond its ends the nearest point is the end itself:
    // (-3, 4, 0) is measured from the origin, giving 5, and (5, 0, 4) from (2, 0, 0), a 3-4-5
    // triangle again.
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
    struct Case {
        double p[3];
        double distance;
    } cases[] = {
        {{1, 1, 0}, 1.0},  // beside the segment
        {{-3, 4, 0}, 5.0}, // before its start
        {{5, 0, 4}, 5.0},  // past its end
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SceneObjectBuilder::PointSegmentDistance(c.p, a, b), c.distance);
    const double p[3] = {3, 4, 0};
    // With equal ends the segment has length 0, so projecting onto it would divide by zero; the
    // result must be the plain distance to that point.
    EXPECT_DOUBLE_EQ(SceneObjectBuilder::PointSegmentDistance(p, a, a), 5.0) << "a point segment";

    // The second argument counts squarings of the distance before it is inverted: 2 squared once
    // is 4, giving 0.25, and squared three times is 256. A count of zero or less leaves 1/2.
    EXPECT_DOUBLE_EQ(SceneObjectBuilder::InversePowerFalloff(2, 1), 0.25);
    EXPECT_DOUBLE_EQ(SceneObjectBuilder::InversePowerFalloff(2, 0), 0.5);
    EXPECT_DOUBLE_EQ(SceneObjectBuilder::InversePowerFalloff(2, -3), 0.5);
    EXPECT_DOUBLE_EQ(SceneObjectBuilder::InversePowerFalloff(2, 3), 1.0 / 256);
    // Squaring 3 forty times overflows a double. The result then stays at the smallest normal
    // double instead of falling to 0, so such a bone still has a positive raw weight.
    EXPECT_EQ(SceneObjectBuilder::InversePowerFalloff(3, 40), 2.2250738585072014e-308) << "overflow limit";
    // A count read from a file may be huge; the nearest bone still gets 1 at once.
    EXPECT_EQ(SceneObjectBuilder::InversePowerFalloff(1, INT_MAX), 1.0);
}

// Shares are taken of the full sum, and small ones are dropped afterwards without scaling the rest
// up again. With raw weights 1 and 0.001 the first bone keeps 1 / 1.001, so the result may add up
// to slightly less than 1.
TEST(SceneObjectBuilderTest, WeightsAreSharesAboveOneThousandth) {
    struct Case {
        std::map<int, double> raw;
        std::vector<std::pair<int, float>> expected;
    } cases[] = {
        {{{3, 1.0}, {7, 1.0}}, {{3, 0.5f}, {7, 0.5f}}},
        {{{3, 1.0}, {7, 0.001}}, {{3, float(1.0 / 1.001)}}}, // 0.000999 dropped
        {{{3, 1.0}, {7, 0.0011}}, {{3, float(1.0 / 1.0011)}, {7, float(0.0011 / 1.0011)}}},
        {{{3, 0.0}, {7, 0.0}}, {}}, // nothing to share
        {{}, {}},
    };
    for (const Case& c : cases) {
        // A sum of 0 must give an empty list, since dividing by it would produce NaN weights.
        const std::vector<SkinWeight> w = SceneObjectBuilder::NormaliseWeights(c.raw);
        // The sizes must agree before the loop, which indexes the expected list by positions of
        // the result.
        ASSERT_EQ(w.size(), c.expected.size());
        for (size_t i = 0; i < w.size(); ++i) {
            // Results are compared by position, so the order is part of the contract: bone ids
            // ascend as in the map.
            EXPECT_EQ(w[i].bone, c.expected[i].first);
            EXPECT_FLOAT_EQ(w[i].weight, c.expected[i].second);
        }
    }
}

// Object files written into a temporary current folder.
class SceneObjectFiles : public ::testing::Test {
protected:
    // The loader reads through a globally installed opener, so it must be set before a test calls
    // Load. TearDown takes it out again to keep it from reaching tests outside this fixture.
    void SetUp() override { lw_set_file_opener(LwTestDiskOpen); }
    void TearDown() override { lw_set_file_opener(nullptr); }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        // A bare file name has an empty parent path, and then there is no folder to create.
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent);
        // A fatal assertion returns from this helper and not from the calling test, which runs on
        // after a failed write until its own check of Load.
        ASSERT_TRUE(LwoWriteFile(path, bytes));
    }

    // Google Test builds a new fixture object for every test, so each one starts with its own
    // folder and the relative paths below resolve inside it.
    PlatformTestFolder folder;
};

// Points: a square in z = 0 (0-3) and a point above its centre (4).
void Points(LwoWriter& w) {
    // The points belong to the layer chunk written just before them. Polygons and vertex maps
    // written later refer to them by their position in this list, 0 to 4.
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS").Vec(0, 0, 0).Vec(0, 1, 0).Vec(1, 1, 0).Vec(1, 0, 0).Vec(0.5f, 0.5f, 1).End();
}

// Writes the faces and then their surface tags. surfaces[i] is the index, within the TAGS chunk,
// of the surface of polygon i, and the same index is the key under which tests find the material.
// The tags must follow the polygons they refer to.
void Polygons(LwoWriter& w, const std::vector<std::vector<int>>& polys, const std::vector<int>& surfaces) {
    w.Begin("POLS").Id("FACE");
    for (const auto& p : polys) {
        w.U2(uint16_t(p.size()));
        for (int i : p)
            w.Vx(uint32_t(i));
    }
    w.End();
    w.Begin("PTAG").Id("SURF");
    for (size_t i = 0; i < surfaces.size(); ++i)
        w.Vx(uint32_t(i)).U2(uint16_t(surfaces[i]));
    w.End();
}

// Corners merge when position and attributes agree and the surface is the same. Flat has 4
// vertices for its 6 corners, Smooth uses points 0, 1, 2 and 4, and Other repeats three of Flat's
// positions, so the part holds 4 + 4 + 3 = 11 vertices.
TEST_F(SceneObjectFiles, EqualCornersShareWithinASurfaceOnly) {
    LwoWriter w;
    w.Begin("TAGS").S0("Flat").S0("Smooth").S0("Other").End();
    Points(w);
    // Flat: a quad (two triangles, one normal). Smooth: two faces folded over an edge with
    // smoothing, so the shared corners share normals. Other: a triangle over Flat's points.
    Polygons(w, {{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, {0, 1, 2}}, {0, 1, 1, 2});
    w.Begin("SURF").S0("Flat").S0("").BeginSub("COLR").Vec(1, 0, 0).Vx(0).End();
    w.BeginSub("TRAN").F4(0.25f).Vx(0).End().End();
    // The normals of the two Smooth faces are about 78 degrees apart, well inside the limit of 3
    // radians, so the corners at points 1 and 4 get one averaged normal and can merge.
    w.Begin("SURF").S0("Smooth").S0("").BeginSub("SMAN").F4(3.0f).End();
    w.BeginSub("SIDE").U2(1).End().End();
    w.Begin("SURF").S0("Other").S0("").BeginSub("SIDE").U2(3).End().End();
    Write("obj/mesh.lwo", LwoForm("LWO2", w.Bytes()));

    SceneObject o;
    // The load path uses backslashes although the file was written with forward slashes; both must
    // name the same file. The second argument is the name the object reports as its own.
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\mesh.lwo", "mesh.lwo", {}, o));
    EXPECT_EQ(o.fileName, "mesh.lwo");
    EXPECT_FALSE(o.empty);
    EXPECT_TRUE(o.points.vertices.empty());
    EXPECT_TRUE(o.lines.vertices.empty());
    const SceneMeshPart& t = o.triangles;
    ASSERT_EQ(t.materials.size(), 3u);
    const SceneMaterial& flat = t.materials.at(0);
    EXPECT_EQ(flat.surfaceName, "Flat");
    EXPECT_EQ(flat.indices.size(), 6u);
    EXPECT_EQ(flat.vertexCount, 4) << "a quad: two triangles over four corners";
    // The vertices of a surface form one unbroken run, described by firstVertex and vertexCount.
    // The runs follow each other here as 0-3, 4-7 and 8-10.
    EXPECT_EQ(flat.firstVertex, 0);
    EXPECT_FLOAT_EQ(flat.a, 0.75f);
    EXPECT_TRUE(flat.twoSided) << "no sidedness: two-sided here";
    const SceneMaterial& smooth = t.materials.at(1);
    EXPECT_EQ(smooth.vertexCount, 4);
    EXPECT_FALSE(smooth.twoSided);
    EXPECT_EQ(smooth.firstVertex, 4);
    const SceneMaterial& other = t.materials.at(2);
    EXPECT_EQ(other.vertexCount, 3) << "positions shared with another surface are not shared";
    EXPECT_EQ(other.firstVertex, 8);
    EXPECT_TRUE(other.twoSided);
    EXPECT_EQ(t.vertices.size(), 11u);
    for (int i = flat.firstVertex; i < flat.firstVertex + flat.vertexCount; ++i) {
        const VertexAttributes& a = t.vertices[size_t(i)].attributes.at(0);
        EXPECT_TRUE(a.hasColor) << "uncoloured corners take the surface colour";
        // The packed order is alpha, red, green, blue. A transparency of 0.25 leaves an alpha of
        // 0.75, which is 191.25 of 255 and packs to BF.
        EXPECT_EQ(PackSceneColor(a.color), 0xBFFF0000u);
        EXPECT_TRUE(a.hasNormal);
        EXPECT_FALSE(a.hasUv);
    }
    // An index outside the run would mean that a triangle draws with a vertex of another surface.
    for (int i : flat.indices)
        EXPECT_TRUE(i >= flat.firstVertex && i < flat.firstVertex + flat.vertexCount);
}

TEST_F(SceneObjectFiles, CornersThatDifferOnlyInNormalOrTextureStayApart) {
    LwoWriter w;
    w.Begin("TAGS").S0("Flat").S0("Tex").End();
    w.Begin("CLIP").U4(1).BeginSub("STIL").S0("img/a.png").End().End();
    Points(w);
    // Flat, no smoothing: two faces folded over the edge 0-1 give that edge two normals.
    // Tex: a quad whose corner 2 has its own coordinate in the second triangle... as two triangles.
    Polygons(w, {{0, 1, 4}, {1, 0, 3}, {0, 1, 2}, {0, 2, 3}}, {0, 0, 1, 1});
    w.Begin("VMAP").Id("TXUV").U2(2).S0("uv");
    // Point i gets u = 0.25 * i and v = 0.5. The u values differ from 0.9, which later identifies
    // the corner that was overridden.
    for (int i = 0; i < 5; ++i)
        w.Vx(uint32_t(i)).F4(0.25f * i).F4(0.5f);
    w.End();
    // Polygon 3 sees point 0 at another coordinate.
    w.Begin("VMAD").Id("TXUV").U2(2).S0("uv").Vx(0).Vx(3).F4(0.9f).F4(0.9f).End();
    w.Begin("SURF").S0("Flat").S0("").End();
    w.Begin("SURF").S0("Tex").S0("").BeginSub("COLR").Vec(0, 0, 1).Vx(0).End();
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("PROJ").U2(5).End();
    // IMAG refers to the clip written above with number 1, and VMAP names the map that supplies
    // the coordinates.
    w.BeginSub("IMAG").Vx(1).End();
    w.BeginSub("VMAP").S0("uv").End();
    w.End();
    w.End();
    Write("obj/split.lwo", LwoForm("LWO2", w.Bytes()));

    SceneObject o;
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\split.lwo", "split.lwo", {}, o));
    const SceneMaterial& flat = o.triangles.materials.at(0);
    EXPECT_EQ(flat.vertexCount, 6) << "the shared edge's corners differ in their normals";
    const SceneMaterial& tex = o.triangles.materials.at(1);
    EXPECT_EQ(tex.vertexCount, 5) << "point 0 has two coordinates, point 2 one";
    EXPECT_EQ(tex.textureNames, std::vector<std::string>{"img\\a.png"});
    // Red is the telling channel: the surface colour is blue, so r would be 0 if that colour were
    // taken over, while b is 1 either way.
    EXPECT_EQ(tex.r, 1.0f) << "a textured surface's material is white";
    EXPECT_EQ(tex.b, 1.0f);
    for (int i = tex.firstVertex; i < tex.firstVertex + tex.vertexCount; ++i) {
        const VertexAttributes& a = o.triangles.vertices[size_t(i)].attributes.at(0);
        ASSERT_TRUE(a.hasUv);
        EXPECT_EQ(PackSceneColor(a.color), 0xFFFFFFFFu);
        // The exact comparison works because u passes through unchanged. The file's v is turned
        // into 1 - v, so 0.9 becomes 0.1 and 0.5 stays as it is.
        const bool moved = a.uv[0] == 0.9f;
        EXPECT_FLOAT_EQ(a.uv[1], moved ? 0.1f : 0.5f) << "v is flipped";
    }
}

TEST_F(SceneObjectFiles, VertexColoursComeFromTheSurfaceMapAndSplitCorners) {
    LwoWriter w;
    w.Begin("TAGS").S0("Paint").End();
    Points(w);
    Polygons(w, {{0, 1, 2}, {0, 2, 3}}, {0, 0});
    w.Begin("VMAP").Id("RGBA").U2(4).S0("paint");
    // Point 1 is red and points 0, 2 and 3 are blue, all opaque.
    for (int i = 0; i < 4; ++i)
        w.Vx(uint32_t(i)).F4(i == 1 ? 1.0f : 0.0f).F4(0.0f).F4(i == 1 ? 0.0f : 1.0f).F4(1.0f);
    w.End();
    // Polygon 1 sees point 0 in green.
    w.Begin("VMAD").Id("RGBA").U2(4).S0("paint").Vx(0).Vx(1).F4(0).F4(1).F4(0).F4(1).End();
    w.Begin("SURF").S0("Paint").S0("").BeginSub("COLR").Vec(0.5f, 0.5f, 0.5f).Vx(0).End();
    // The surface has to name the colour map by type and name for its corners to use it.
    w.BeginSub("VCOL").F4(1.0f).Vx(0).Id("RGBA").S0("paint").End().End();
    Write("obj/paint.lwo", LwoForm("LWO2", w.Bytes()));

    SceneObject o;
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\paint.lwo", "paint.lwo", {}, o));
    const SceneMaterial& m = o.triangles.materials.at(0);
    EXPECT_EQ(m.vertexCount, 5) << "point 0 has two colours, point 2 one";
    // Counts vertices by packed colour. Blue remains at point 0 in polygon 0 and at points 2 and
    // 3; red is point 1 and green is point 0 in polygon 1. Point 2 counts once, as both faces lie
    // in one plane and see it in blue.
    std::map<uint32_t, int> colours;
    for (const SceneVertex& v : o.triangles.vertices)
        ++colours[PackSceneColor(v.attributes.at(0).color)];
    EXPECT_EQ(colours, (std::map<uint32_t, int>{{0xFF0000FFu, 3}, {0xFFFF0000u, 1}, {0xFF00FF00u, 1}}))
        << "map colours, not the surface's grey";
}

TEST_F(SceneObjectFiles, PrimitivesGoToThePartOfTheirCornerCount) {
    LwoWriter lines;
    lines.Begin("TAGS").S0("L").End();
    Points(lines);
    Polygons(lines, {{0, 1}, {1, 2}, {2, 3}}, {0, 0, 0});
    lines.Begin("SURF").S0("L").S0("").End();
    Write("obj/lines.lwo", LwoForm("LWO2", lines.Bytes()));
    LwoWriter none;
    Points(none);
    Write("obj/none.lwo", LwoForm("LWO2", none.Bytes()));

    SceneObject o;
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\lines.lwo", "lines.lwo", {}, o));
    EXPECT_TRUE(o.triangles.vertices.empty());
    EXPECT_TRUE(o.points.vertices.empty());
    ASSERT_EQ(o.lines.materials.size(), 1u);
    // Three two-point polygons give index pairs into four vertices, because the inner points 1 and
    // 2 are shared by neighbouring lines.
    EXPECT_EQ(o.lines.materials.at(0).indices, (std::vector<int>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(o.lines.vertices.size(), 4u);

    SceneObject empty;
    // A file with points but no polygons is a valid load with nothing to draw, unlike a missing
    // file, which makes Load return false.
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\none.lwo", "none.lwo", {}, empty));
    EXPECT_TRUE(empty.empty);
    SceneObject untouched;
    // The marker shows that a failed load leaves the caller's object as it was.
    untouched.fileName = "kept";
    EXPECT_FALSE(SceneObjectBuilder::Load("obj\\missing.lwo", "missing.lwo", {}, untouched));
    EXPECT_EQ(untouched.fileName, "kept");
    EXPECT_FALSE(SceneObjectBuilder::Load("obj\\" + std::string(300, 'a') + ".lwo", "x", {}, untouched));
}

// Point and polygon numbers start again at 0 in each layer, while the tag list serves the whole
// file. The Door triangle therefore has key 1 in the materials even though it is its layer's only
// surface.
TEST_F(SceneObjectFiles, AScenesLayerNumberPicksThatLayerOfTheFile) {
    LwoWriter w;
    w.Begin("TAGS").S0("Hull").S0("Door").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS").Vec(0, 0, 0).Vec(0, 1, 0).Vec(1, 1, 0).Vec(1, 0, 0).End();
    w.Begin("POLS").Id("FACE").U2(4).Vx(0).Vx(1).Vx(2).Vx(3).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).End();
    w.Begin("LAYR").U2(1).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS").Vec(0, 0, 0).Vec(0, 1, 0).Vec(1, 0, 0).End();
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(1).End();
    Write("obj/layers.lwo", LwoForm("LWO2", w.Bytes()));

    // The layer argument counts from 1, whereas the file numbers its layers from 0: 2 picks the
    // layer written as 1. With 0 the first layer is loaded, and a layer the file lacks fails the
    // load.
    const struct {
        int layer;
        bool loads;
        size_t vertices;
        int material;
    } cases[] = {{0, true, 4, 0}, {1, true, 4, 0}, {2, true, 3, 1}, {3, false, 0, 0}};
    for (const auto& c : cases) {
        SceneObject o;
        ASSERT_EQ(SceneObjectBuilder::Load("obj\\layers.lwo", "layers.lwo", {}, o, c.layer), c.loads) << c.layer;
        if (!c.loads)
            continue;
        EXPECT_EQ(o.triangles.vertices.size(), c.vertices) << c.layer;
        ASSERT_EQ(o.triangles.materials.size(), 1u) << c.layer;
        EXPECT_EQ(o.triangles.materials.begin()->first, c.material) << c.layer;
    }
}

// Builds an active bone lying along x from x0 to x1 at a height of y = 0.5, halfway up the square
// made by Points.
SceneObjectBone Bone(int id, const char* map, const char* item, float x0, float x1, int falloff = 1) {
    SceneObjectBone b;
    b.id = id;
    b.active = true;
    b.weightMapName = map;
    b.itemName = item;
    b.segmentStart[0] = x0;
    b.segmentEnd[0] = x1;
    b.segmentStart[1] = b.segmentEnd[1] = 0.5f;
    b.falloff = falloff;
    return b;
}

// One matching weight map is enough to switch the whole object to map weights. Vertices that the
// map leaves out then have no weights at all instead of falling back to distances.
TEST_F(SceneObjectFiles, WeightsFromNamedMapsOrFromBoneDistances) {
    auto write = [](const char* path, bool withMap) {
        LwoWriter w;
        w.Begin("TAGS").S0("S").End();
        Points(w);
        Polygons(w, {{0, 1, 2}, {0, 2, 3}}, {0, 0});
        if (withMap) {
            w.Begin("VMAP").Id("WGHT").U2(1).S0("Arm");
            w.Vx(0).F4(1.0f).Vx(1).F4(0.5f);
            w.End();
        }
        w.Begin("SURF").S0("S").S0("").End();
        Write(path, LwoForm("LWO2", w.Bytes()));
    };
    write("obj/mapped.lwo", true);
    write("obj/plain.lwo", false);

    // The second bone has no map name of its own; its item name names the map.
    SceneObject mapped;
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\mapped.lwo", "mapped.lwo",
                                         {Bone(5, "", "Arm", 0, 1), Bone(6, "Leg", "Leg", 0, 1)}, mapped));
    EXPECT_EQ(mapped.boneIds, (std::vector<int>{5, 6}));
    for (const SceneVertex& v : mapped.triangles.vertices) {
        // These are points 0 and 1, the two that the map lists. Point 1 has a raw weight of 0.5,
        // but as its only share this normalises to 0.5 / 0.5 = 1.
        const bool weighted = (v.x == 0 && (v.y == 0 || v.y == 1));
        ASSERT_EQ(v.weights.size(), weighted ? 1u : 0u) << v.x << "," << v.y;
        if (weighted) {
            EXPECT_EQ(v.weights[0].bone, 5);
            EXPECT_EQ(v.weights[0].weight, 1.0f) << "a single map's weight is all of it";
        }
    }

    // No map for any bone: distance weights. Bones 5 and 6 both pass through x = 0.5,
    // y = 0.5; bone 7 is inactive.
    SceneObjectBone off = Bone(7, "", "Off", 0, 1);
    off.active = false;
    // Turns bone 6 upright: it runs from y = 0 to y = 1 at x = 0.5 and crosses bone 5 in the
    // middle of the square. Each corner is then 0.5 away from both.
    SceneObjectBone across = Bone(6, "", "B", 0.5f, 0.5f);
    across.segmentStart[1] = 0.0f;
    across.segmentEnd[1] = 1.0f;
    SceneObject plain;
    ASSERT_TRUE(SceneObjectBuilder::Load("obj\\plain.lwo", "plain.lwo", {Bone(5, "", "A", 0, 1), across, off},
                                         plain));
    for (const SceneVertex& v : plain.triangles.vertices) {
        // Every corner of the square is as far from the two segments: equal shares.
        ASSERT_EQ(v.weights.size(), 2u);
        EXPECT_FLOAT_EQ(v.weights[0].weight, 0.5f);
        EXPECT_EQ(v.weights[1].bone, 6);
    }
    // Distance weights need no object data, so the builder can be examined without a file. The raw
    // values seen here are those before normalising.
    SceneObjectBuilder builder(nullptr, {Bone(5, "", "A", 0, 1), across, off});
    EXPECT_EQ(builder.GetWeightMode(), SceneObjectBuilder::kDistanceWeights);
    // Both distances are 0 at the crossing, so their ratio is undefined; the builder must still
    // give both bones the full value.
    const float onBoth[3] = {0.5f, 0.5f, 0.0f};
    const auto raw = builder.DistanceWeights(onBoth);
    EXPECT_EQ(raw, (std::map<int, double>{{5, 1.0}, {6, 1.0}})) << "on both segments: one each";
    const float nearer[3] = {0.25f, 0.0f, 0.0f}; // 0.5 from bone 5, 0.25 from bone 6
    const auto far = builder.DistanceWeights(nearer);
    // Distances count relative to the nearest bone, which therefore gets 1. Bone 5 is twice as
    // far, and with a falloff of 1 that gives 1 / 2^2 = 0.25.
    EXPECT_DOUBLE_EQ(far.at(6), 1.0);
    EXPECT_DOUBLE_EQ(far.at(5), 0.25) << "distance ratio 2, squared once";
}

TEST_F(SceneObjectFiles, SceneInstanceReadsItsObjectItems) {
    LwoWriter w;
    w.Begin("TAGS").S0("S").End();
    Points(w);
    Polygons(w, {{0, 1, 2}}, {0});
    w.Begin("SURF").S0("S").S0("").End();
    Write("scene/tri.lwo", LwoForm("LWO2", w.Bytes()));
    // Items are numbered from 1 in the order of the text, and the null object takes a number too:
    // the triangle is 1, the pivot 2 and the missing file 3. A file that cannot be loaded must not
    // fail the whole scene.
    const std::string text = "LWSC\n3\n\nLoadObjectLayer 1 tri.lwo\n\nAddNullObject Pivot\n\n"
                             "LoadObjectLayer 1 gone.lwo\n";
    Write("scene/s.lws", std::vector<uint8_t>(text.begin(), text.end()));
    // The scene text names tri.lwo without a folder; the second argument supplies the folder in
    // which it is found.
    SceneInstance* s = SceneInstance::Load("scene\\s.lws", "scene");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Objects().count(1), 1u);
    EXPECT_EQ(s->Objects().at(1).fileName, "tri.lwo");
    EXPECT_FALSE(s->Objects().at(1).empty);
    EXPECT_EQ(s->Objects().at(1).triangles.vertices.size(), 3u);
    ASSERT_EQ(s->Objects().count(2), 1u);
    EXPECT_TRUE(s->Objects().at(2).empty) << "a null object";
    EXPECT_TRUE(s->Objects()[3].triangles.vertices.empty()) << "a missing file leaves the object empty";
    // A count of 0 shows that Load handed out a single reference. The instance must not be used
    // after this call.
    EXPECT_EQ(s->Release(), 0);
}

} // namespace
