/*
 * Checks the steps that follow reading: computing normals, sorting polygons and building runtime
 * surfaces. Cubes from the shared fixtures or meshes built by hand go through one such step, and
 * the tests then compare counts, indices and values. Polygons refer to normals by index, while tag
 * maps and discontinuous maps refer to polygons by index, so the sort has to update those
 * references together. Flag bits passed to the normal computation choose how corners share
 * normals.
 */
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    explicit Loaded(const std::vector<uint8_t>& bytes) {
        // EXPECT rather than ASSERT, because gtest's fatal checks cannot be used in a constructor.
        EXPECT_EQ(lw_read_lwo2_memory(o, "mem.lwo", bytes.data(), bytes.size()), kLwOk);
    }
    ~Loaded() { lw_object_free(&o); }
};

// Collects the normal indices the polygon corners really use. When the set is as large as the
// normal count, no stored normal is left unused.
std::set<int> DistinctNormalIndices(LwObjectDatabase* o) {
    std::set<int> used;
    for (int i = 0; i < lw_polygon_count(o); ++i)
        for (int32_t n : lw_polygon_get(o, i)->normals)
            used.insert(n);
    return used;
}

TEST(LwNormals, CubeCornersByFlag) {
    // The angle 1.5620 is in radians, just under the right angle of 1.5708 between cube faces, so
    // nothing is smoothed: 6 faces with 4 corners give 24 normals. Flag 0x01 ignores the angle,
    // and 0x02 merges corners by point, both giving 8.
    const struct {
        float smoothing;
        uint32_t flags;
        int normals;
        const char* what;
    } cases[] = {
        {1.5620f, 0x00, 24, "89.5 degrees keeps the right-angled faces apart"},
        {1.5620f, 0x04, 24, "sharing finds no equal normal across faces"},
        {1.5620f, 0x01, 8, "smoothing every neighbour gives one normal per point"},
        {0.0f, 0x00, 6, "no smoothing: one normal per polygon"},
        {0.0f, 0x02, 8, "one normal per point"},
    };
    for (const auto& c : cases) {
        Loaded l(lwfix::Cube(c.smoothing));
        ASSERT_EQ(lw_compute_normals(l.o, c.flags), kLwOk) << c.what;
        EXPECT_EQ(lw_normal_count(l.o), c.normals) << c.what;
        EXPECT_EQ(int(DistinctNormalIndices(l.o).size()), c.normals) << c.what;
        for (int i = 0; i < lw_normal_count(l.o); ++i) {
            LwNormal* n = lw_normal_get(l.o, i);
            // The squared length is enough to test for unit length.
            EXPECT_NEAR(n->x * n->x + n->y * n->y + n->z * n->z, 1.0, 1e-9) << c.what;
        }
    }
}

TEST(LwNormals, PerPointNormalsAverageTheFaces) {
    Loaded l(lwfix::Cube());
    ASSERT_EQ(lw_compute_normals(l.o, 0x02), kLwOk);
    for (int p = 0; p < 8; ++p) {
        LwPoint* pt = lw_point_get(l.o, p);
        // With flag 0x02 the normal has the same index as its point.
        LwNormal* n = lw_normal_get(l.o, p);
        // Three perpendicular unit normals add up to a vector of length sqrt(3), so each component
        // of the unit average is 1 / sqrt(3), about 0.577.
        const double s = 1 / std::sqrt(3.0);
        // Inward-facing faces average to the direction towards the centre.
        EXPECT_NEAR(n->x, pt->x > 0 ? -s : s, 1e-9);
        EXPECT_NEAR(n->y, pt->y > 0 ? -s : s, 1e-9);
        EXPECT_NEAR(n->z, pt->z > 0 ? -s : s, 1e-9);
    }
}

TEST(LwNormals, SharingReusesAnEqualNormalAtThePoint) {
    LwObjectDatabase* o = lw_object_create(0);
    o->format = kLwFormatLwo2;
    lw_layer_create(o, "");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            lw_point_add(o, x, y, 0);
    // Points are numbered row by row, three to a row, so the two quads lie side by side in one
    // plane and share the edge from 1 to 4.
    const int32_t a[4] = {0, 3, 4, 1}, b[4] = {1, 4, 5, 2};
    lw_polygon_add(o, 4, a, nullptr);
    lw_polygon_add(o, 4, b, nullptr);
    ASSERT_EQ(lw_compute_normals(o, 0), kLwOk);
    // One normal per polygon, although the two are equal.
    EXPECT_EQ(lw_normal_count(o), 2);
    ASSERT_EQ(lw_compute_normals(o, 0x04), kLwOk);
    // A second run replaces the earlier normals; adding to them would give 3.
    EXPECT_EQ(lw_normal_count(o), 1);
    lw_object_free(&o);
}

TEST(LwNormals, ObjectWithoutSurfacesUsesDefaults) {
    LwoWriter w;
    lwfix::Layer(w, 1);
    lwfix::CubePoints(w);
    // Two triangles in one POLS chunk, each a corner count followed by its point indices.
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).U2(3).Vx(1).Vx(3).Vx(2).End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    EXPECT_EQ(lw_surface_count(l.o), 0);
    EXPECT_EQ(lw_rsurf_get(l.o, 0), nullptr);
    ASSERT_EQ(lw_compute_normals(l.o, 0), kLwOk);
    // The default is no smoothing, so each triangle has its own normal.
    EXPECT_EQ(lw_normal_count(l.o), 2);
}

TEST(LwFaceNormal, ShortPolygonsHaveNone) {
    LwObjectDatabase* o = lw_object_create(0);
    lw_layer_create(o, "");
    lw_point_add(o, 0, 0, 0);
    lw_point_add(o, 1, 0, 0);
    lw_point_add(o, 0, 1, 0);
    const int32_t two[2] = {0, 1}, three[3] = {0, 1, 2};
    lw_polygon_add(o, 2, two, nullptr);
    lw_polygon_add(o, 3, three, nullptr);
    double n[3];
    // Two corners span no plane; the call still succeeds and gives a zero vector, so callers that
    // divide by its length must check.
    ASSERT_EQ(lw_polygon_get_normal(o, 0, n), kLwOk);
    EXPECT_EQ(std::make_tuple(n[0], n[1], n[2]), std::make_tuple(0.0, 0.0, 0.0));
    ASSERT_EQ(lw_polygon_get_normal(o, 1, n), kLwOk);
    // The corners run from the origin to +x and then +y, which points the normal to +z.
    EXPECT_DOUBLE_EQ(n[2], 1.0);
    // There are two polygons, so index 2 is out of range, which is an error and not a zero normal.
    EXPECT_EQ(lw_polygon_get_normal(o, 2, n), kLwErrParam);
    lw_object_free(&o);
}

TEST(LwSortPolygons, RenumbersEveryReference) {
    LwObjectDatabase* o = lw_object_create(0);
    lw_layer_create(o, "");
    for (int i = 0; i < 6; ++i)
        lw_point_add(o, i, i % 2, i % 3);
    lw_surface_add(o, "A");
    lw_surface_add(o, "B");
    const int32_t quad[4] = {0, 1, 2, 3}, tri[3] = {3, 4, 5};
    lw_polygon_add(o, 4, quad, "B"); // key 1 | 4 << 16
    lw_polygon_add(o, 3, tri, "B");  // key 1 | 3 << 16
    lw_polygon_add(o, 4, quad, "A"); // key 0 | 4 << 16
    lw_polygon_add(o, 3, tri, "A");  // key 0 | 3 << 16
    // The tag and the discontinuous value are attached to polygon 0 before the sort, so that they
    // have to move with it.
    lw_ptag_set(o, 0, lw_id("PART"), "first");
    int vmad = lw_vmad_add(o, lw_id("TXUV"), "uv", 2);
    const float uv[2] = {0.5f, 0.5f};
    lw_vmad_set(o, vmad, 3, 0, uv);
    ASSERT_EQ(lw_sort_polygons(o), kLwOk);
    // The corner count sits in the upper half of the key, so triangles come before quads whatever
    // their surface: 0x30000, 0x30001, 0x40000, 0x40001.
    const int expected[4][2] = {{3, 0}, {3, 1}, {4, 0}, {4, 1}}; // corners, surface
    for (int i = 0; i < 4; ++i) {
        LwPolygon* p = lw_polygon_get(o, i);
        EXPECT_EQ(p->index, i);
        EXPECT_EQ(p->CornerCount(), expected[i][0]);
        EXPECT_EQ(p->surfaceIndex, expected[i][1]);
    }
    // The old polygon 0 (quad, "B") is now at position 3.
    LwPolygonTagMap* part = lw_ptag_next(o, nullptr, lw_id("PART"));
    EXPECT_STREQ(lw_ptag_value(o, part, 3)->text, "first");
    EXPECT_EQ(lw_ptag_value(o, part, 0), nullptr);
    LwPolygonTagMap* surf = lw_ptag_next(o, nullptr, kLwTagSurf);
    // The map is kept in two directions: polygons gives the polygon of an entry, inverse gives the
    // entry of a polygon. After the sort they must still undo each other.
    for (int e = 0; e < surf->Count(); ++e)
        EXPECT_EQ(surf->inverse[size_t(surf->polygons[size_t(e)])], e);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(lw_ptag_value(o, surf, i)->text, lw_polygon_get(o, i)->surfaceName);
    LwDiscVertexMap* d = lw_vmad_find(o, lw_id("TXUV"), "uv");
    // The value belongs to point 3 in the old polygon 0, so it is now found under polygon 3 and no
    // longer under 0.
    EXPECT_NE(lw_vmad_value(o, d, 3, 3), nullptr);
    EXPECT_EQ(lw_vmad_value(o, d, 3, 0), nullptr);
    lw_object_free(&o);
}

TEST(LwSortPolygons, EqualKeysKeepTheirOrderAndTheirCorners) {
    LwObjectDatabase* o = lw_object_create(0);
    lw_layer_create(o, "");
    for (int i = 0; i < 8; ++i)
        lw_point_add(o, i, i % 3, i % 2);
    lw_surface_add(o, "A");
    lw_surface_add(o, "B");
    const char* surfaces[4] = {"B", "A", "B", "A"};
    for (int i = 0; i < 4; ++i) {
        // Each triangle has its own corner list, so a mix-up would show. The last one wraps
        // around: 6, 7, 0.
        const int32_t tri[3] = {2 * i, 2 * i + 1, (2 * i + 2) % 8};
        lw_polygon_add(o, 3, tri, surfaces[i]);
    }
    // With equal corner counts the surface alone decides, and polygons with equal keys must not
    // change places.
    ASSERT_EQ(lw_sort_polygons(o), kLwOk);
    // A's two triangles (once 1 and 3) first, then B's (once 0 and 2), each in its old order.
    const int from[4] = {1, 3, 0, 2};
    for (int i = 0; i < 4; ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        EXPECT_EQ(p->index, i);
        // The corners are worked out again from the old number: position 0 holds old triangle 1,
        // which is 2, 3, 4.
        EXPECT_EQ(p->points, (std::vector<int32_t>{2 * from[i], 2 * from[i] + 1, (2 * from[i] + 2) % 8}));
        EXPECT_STREQ(p->surfaceName, surfaces[from[i]]);
    }
    lw_object_free(&o);
}

TEST(LwLoadFormat, NoOptionBitsLeaveTheObjectAsRead) {
    Loaded plain(lwfix::Cube(1.5620f));
    LwObjectDatabase* o = lw_object_create(0);
    // The memory reader stands in for the file; then the same steps as a load with flags 0.
    auto bytes = lwfix::Cube(1.5620f);
    ASSERT_EQ(lw_read_lwo2_memory(o, "c", bytes.data(), bytes.size()), kLwOk);
    // Reading creates no normals; they come from a separate call to lw_compute_normals.
    EXPECT_EQ(lw_normal_count(o), 0);
    EXPECT_EQ(lw_polygon_count(o), lw_polygon_count(plain.o));
    for (int i = 0; i < lw_polygon_count(o); ++i)
        EXPECT_EQ(lw_polygon_get(o, i)->points, lw_polygon_get(plain.o, i)->points);
    lw_object_free(&o);
}

TEST(LwRuntimeSurface, ColourOnlyAndTransparency) {
    LwoWriter w;
    lwfix::Layer(w, 1);
    w.Begin("SURF").S0("Plain").S0("");
    w.BeginSub("COLR").Vec(0.5f, 0.25f, 1.0f).Vx(0).End();
    w.End();
    w.Begin("SURF").S0("Glass").S0("");
    w.BeginSub("COLR").Vec(1, 1, 1).Vx(0).End();
    w.BeginSub("TRAN").F4(0.25f).Vx(0).End();
    w.BeginSub("SIDE").U2(3).U2(0).End();
    w.BeginSub("SMAN").F4(0.5f).End();
    w.End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    LwRuntimeSurface* plain = lw_rsurf_get(l.o, 0);
    ASSERT_NE(plain, nullptr);
    // No diffuse level is given, so the surface colour is taken at full strength.
    EXPECT_FLOAT_EQ(plain->diffuseColour.g, 0.25f);
    // Without a specular level the highlight colour is black.
    EXPECT_FLOAT_EQ(plain->specularColour.r, 0);
    EXPECT_FLOAT_EQ(plain->colour.a, 1);
    EXPECT_FALSE(plain->flagsA & kLwSurfSmoothing);
    EXPECT_EQ(lw_rsurf_get(l.o, 0), plain) << "the same record at the same time";
    LwRuntimeSurface* glass = lw_rsurf_get(l.o, 1);
    ASSERT_NE(glass, nullptr);
    // Transparency 0.25 gives an alpha of 1 - 0.25 = 0.75, repeated in each of the four colours.
    for (float a :
         {glass->colour.a, glass->diffuseColour.a, glass->specularColour.a, glass->luminousColour.a})
        EXPECT_FLOAT_EQ(a, 0.75f);
    EXPECT_TRUE(glass->flagsA & kLwSurfDoubleSided) << "SIDE with 4 bytes; the next sub-chunk still reads";
    EXPECT_TRUE(glass->flagsA & kLwSurfSmoothing);
    EXPECT_FLOAT_EQ(glass->smoothingAngle, 0.5f);
    EXPECT_EQ(lw_rsurf_get(l.o, 2), nullptr);
}

TEST(LwRuntimeSurface, TruncatedLastSubChunkReadsNothingOutside) {
    LwObjectDatabase* o = lw_object_create(0);
    o->format = kLwFormatLwo2;
    lw_surface_add(o, "Cut");
    // COLR declares 14 bytes but only 4 follow.
    const uint8_t area[] = {'C', 'O', 'L', 'R', 0, 14, 0x3F, 0x80, 0, 0};
    // The sub-chunks are stored directly, without the file reader, so lw_rsurf_get itself meets
    // the cut area.
    lw_surface_set_data(o, "Cut", sizeof area, area);
    LwRuntimeSurface* s = lw_rsurf_get(o, 0);
    ASSERT_NE(s, nullptr);
    // The four bytes present, 3F 80 00 00, are the float 1.0 for red; green lies beyond the end
    // and reads as 0.
    EXPECT_FLOAT_EQ(s->colour.r, 1.0f);
    EXPECT_FLOAT_EQ(s->colour.g, 0.0f);
    lw_object_free(&o);
}

} // namespace
