/*
 * Checks the data attached to points and polygons: polygon tags, vertex maps, discontinuous vertex
 * maps with one value per point and polygon, lists of the polygons that use a point, and per-point
 * user blocks. Mesh supplies a layer with the wanted number of points and triangles, and each test
 * then sets values by index and reads them back through the map. Maps are addressed both by index
 * and by type and name, so several checks look at how indices change when a map is removed.
 */
#include "LightWave/LwMaps.h"

#include <gtest/gtest.h>

namespace {

// A layer with `points` points on a line and `polygons` triangles over them.
struct Mesh {
    LwObjectDatabase* o = lw_object_create(0);
    Mesh(int points, int polygons) {
        lw_layer_create(o, "");
        for (int i = 0; i < points; ++i)
            lw_point_add(o, i, i * i, 0);
        for (int i = 0; i < polygons; ++i) {
            // Corners wrap around the points, so with 10 points triangle 9 is 9, 0, 1. It takes at
            // least three points to give three different corners; with no polygons the loop does
            // not run.
            int32_t c[3] = {i % points, (i + 1) % points, (i + 2) % points};
            lw_polygon_add(o, 3, c, nullptr);
        }
    }
    ~Mesh() { lw_object_free(&o); }
};

TEST(LwMaps, PolygonTagsSurviveGrowth) {
    // Tagging around 50 first and around 1500 later makes the map grow while it already holds
    // entries, which must keep their values.
    Mesh m(10, 2000);
    for (int p = 50; p < 60; ++p)
        ASSERT_NE(lw_ptag_set(m.o, p, lw_id("PART"), p % 2 ? "odd" : "even"), nullptr);
    for (int p = 1500; p < 1510; ++p)
        ASSERT_NE(lw_ptag_set(m.o, p, lw_id("PART"), "late"), nullptr);
    LwPolygonTagMap* map = lw_ptag_next(m.o, nullptr, lw_id("PART"));
    ASSERT_NE(map, nullptr);
    for (int p = 50; p < 60; ++p)
        EXPECT_STREQ(lw_ptag_value(m.o, map, p)->text, p % 2 ? "odd" : "even");
    EXPECT_STREQ(lw_ptag_value(m.o, map, 1505)->text, "late");
    // An existing polygon without a tag gives null, not an empty tag.
    EXPECT_EQ(lw_ptag_value(m.o, map, 10), nullptr);
    EXPECT_EQ(lw_ptag_set(m.o, 2000, lw_id("PART"), "beyond"), nullptr) << "only existing polygons";
    // Type 0 matches any type, so this finds the PART map through polygon 51.
    EXPECT_EQ(lw_ptag_find_polygon(m.o, nullptr, 51, 0), map);
    EXPECT_EQ(lw_ptag_find_polygon(m.o, nullptr, 49, 0), nullptr);
    EXPECT_EQ(lw_tag_count(m.o), 3) << "equal texts of one type share a tag string";

    ASSERT_NE(lw_ptag_set(m.o, 51, lw_id("PART"), "changed"), nullptr);
    // Ten tags around 50 and ten around 1500; giving polygon 51 a new text replaces its entry and
    // adds none.
    EXPECT_EQ(map->Count(), 20);
    lw_ptag_copy(m.o, 51, 3);
    EXPECT_STREQ(lw_ptag_value(m.o, map, 3)->text, "changed");
    lw_ptag_add(m.o, lw_id("SMGP"));
    EXPECT_EQ(lw_ptag_count(m.o, 0), 2);
    lw_ptag_free(m.o, lw_id("PART"));
    EXPECT_EQ(lw_ptag_count(m.o, 0), 1);
    // The remaining SMGP map moves up to index 0, so an index kept from before the removal is
    // stale.
    EXPECT_EQ(lw_ptag_get(m.o, 0)->index, 0);
}

TEST(LwMaps, VertexMapSetTwiceKeepsOneEntry) {
    Mesh m(4, 1);
    int map = lw_vmap_add(m.o, lw_id("TXUV"), "uv", 2);
    const float a[2] = {1, 2}, b[2] = {3, 4};
    EXPECT_EQ(lw_vmap_set(m.o, map, 2, a), kLwOk);
    EXPECT_EQ(lw_vmap_set(m.o, map, 2, b), kLwOk);
    // The points are 0 to 3, so 4 is the first index refused.
    EXPECT_EQ(lw_vmap_set(m.o, map, 4, b), kLwErrParam) << "no such point";
    EXPECT_EQ(lw_vmap_set(m.o, map + 1, 0, b), kLwErrParam);
    LwVertexMap* vm = lw_vmap_find(m.o, lw_id("TXUV"), "uv");
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->Count(), 1);
    EXPECT_FLOAT_EQ(lw_vmap_value(m.o, vm, 2)[1], 4);
    EXPECT_EQ(lw_vmap_value(m.o, vm, 1), nullptr);
    // Reading far outside the points gives null in the same way as a point without a value.
    EXPECT_EQ(lw_vmap_value(m.o, vm, 5000), nullptr);
    // Type and name must both match.
    EXPECT_EQ(lw_vmap_find(m.o, lw_id("RGBA"), "uv"), nullptr);
}

TEST(LwMaps, DiscontinuousValuesPerPolygonInCallOrder) {
    Mesh m(4, 3);
    int map = lw_vmad_add(m.o, lw_id("TXUV"), "uv", 2);
    const float a[2] = {1, 1}, b[2] = {2, 2}, c[2] = {3, 3};
    lw_vmad_set(m.o, map, 2, 1, a);
    lw_vmad_set(m.o, map, 2, 0, b);
    lw_vmad_set(m.o, map, 2, 1, c); // overwrites polygon 1's node
    LwDiscVertexMap* d = lw_vmad_find(m.o, lw_id("TXUV"), "uv");
    ASSERT_NE(d, nullptr);
    // Point 2 was given three values but has two nodes, in the order polygons 1 and 0 were first
    // set.
    ASSERT_EQ(d->entries[0].nodes.size(), 2u);
    EXPECT_EQ(d->entries[0].nodes[0].polygon, 1);
    EXPECT_EQ(d->entries[0].nodes[1].polygon, 0);
    EXPECT_FLOAT_EQ(lw_vmad_value(m.o, d, 2, 1)[0], 3);
    EXPECT_FLOAT_EQ(lw_vmad_value(m.o, d, 2, 0)[0], 2);
    // Polygon 2 has point 2 as a corner, but no value was set for that pair.
    EXPECT_EQ(lw_vmad_value(m.o, d, 2, 2), nullptr);
}

TEST(LwMaps, FreeingVertexMapsAlsoFreesDiscontinuousOnes) {
    Mesh m(4, 1);
    lw_vmap_add(m.o, lw_id("TXUV"), "uv", 2);
    lw_vmap_add(m.o, lw_id("WGHT"), "w", 1);
    lw_vmad_add(m.o, lw_id("TXUV"), "uv", 2);
    // Renaming a vertex map also renames the discontinuous map of the same type and name.
    lw_vmap_rename(m.o, 0, "uv2");
    EXPECT_NE(lw_vmad_find(m.o, lw_id("TXUV"), "uv2"), nullptr);
    lw_vmap_remove(m.o, 0);
    EXPECT_EQ(lw_vmad_count(m.o, 0), 0);
    EXPECT_EQ(lw_vmap_count(m.o, 0), 1);
    EXPECT_EQ(lw_vmap_next(m.o, nullptr, 0)->index, 0) << "the rest renumbered";
    lw_vmad_add(m.o, lw_id("WGHT"), "w", 1);
    // Type 0 frees every vertex map, and the discontinuous one added just before goes too.
    lw_vmap_free(m.o, 0);
    EXPECT_EQ(lw_vmap_count(m.o, 0), 0);
    EXPECT_EQ(lw_vmad_count(m.o, 0), 0);
}

TEST(LwMaps, PointListsNameEveryCornerThatUsesAPoint) {
    Mesh m(5, 0);
    const int32_t twice[4] = {0, 1, 0, 2}; // visits point 0 twice
    const int32_t other[3] = {2, 3, 0};
    lw_polygon_add(m.o, 4, twice, nullptr);
    lw_polygon_add(m.o, 3, other, nullptr);
    ASSERT_EQ(lw_build_point_polygons(m.o), kLwOk);
    const LwUseList* u = lw_point_polygons(m.o, 0);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->count, 3);
    // The two arrays run in parallel: point 0 is corner 0 and corner 2 of polygon 0, and corner 2
    // of polygon 1.
    EXPECT_EQ(std::vector<int32_t>(u->polygons.begin(), u->polygons.end()), (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(std::vector<int32_t>(u->corners.begin(), u->corners.end()), (std::vector<int32_t>{0, 2, 2}));
    // An unused point has an empty list; null means that no lists are built.
    EXPECT_EQ(lw_point_polygons(m.o, 4)->count, 0);
    // The lists hang on the points' user field, so it cannot hold other data while they exist.
    EXPECT_EQ(lw_point_get(m.o, 0)->user, static_cast<const void*>(u));
    lw_free_point_polygons(m.o);
    EXPECT_EQ(lw_point_polygons(m.o, 0), nullptr);
    EXPECT_EQ(lw_point_get(m.o, 0)->user, nullptr);
}

TEST(LwMaps, UserBlocksNeedItems) {
    LwObjectDatabase* o = lw_object_create(0);
    lw_layer_create(o, "");
    // The layer has no points yet, so there is nothing to allocate for.
    EXPECT_EQ(lw_point_alloc_user(o, 8), kLwErrDatabase);
    EXPECT_EQ(o->error, kLwErrDatabase);
    EXPECT_EQ(lw_build_point_polygons(o), kLwErrMemory);
    lw_point_add(o, 0, 0, 0);
    lw_point_add(o, 1, 0, 0);
    // The failures above left their code in the database, so it is cleared before the call that
    // should succeed.
    o->error = 0;
    ASSERT_EQ(lw_point_alloc_user(o, 8), kLwOk);
    // The points share one block, cut into consecutive pieces of the requested 8 bytes.
    EXPECT_EQ(static_cast<char*>(lw_point_get(o, 1)->user) - static_cast<char*>(lw_point_get(o, 0)->user), 8);
    lw_point_free_user(o);
    EXPECT_EQ(lw_point_get(o, 1)->user, nullptr);
    lw_object_free(&o);
}

} // namespace
