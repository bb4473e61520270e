/*
 * Loads small LWO2 objects built in memory and checks how a surface's texture block becomes a
 * runtime texture layer and then per-corner UV coordinates. Textured assembles the bytes from
 * points, corner lists and a Tex, and Loaded reads them into a database it owns. Tests that look
 * at coordinates call lw_make_uvs first and then read them back through Loaded::Uvs. Vertex maps
 * and extra tags are spliced in after the polygons they refer to.
 */
#include "LightWave/LwUv.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace {

// The defaults describe a planar projection along z with a texture two units wide, so positions
// from -1 to 1 cover u and v from 0 to 1. An empty uvMap leaves the VMAP sub-chunk out of the
// block.
struct Tex {
    int projection = 0;
    int axis = 2;
    float size = 2;
    std::string uvMap;
};

struct Pt {
    float x, y, z;
};

// One layer with the given points, one polygon per corner list, and surface "T" whose colour
// channel has one texture block of clip 1.
std::vector<uint8_t> Textured(const std::vector<Pt>& points, const std::vector<std::vector<int>>& polygons,
                              const Tex& tex, const std::vector<uint8_t>& extraChunks = {}) {
    LwoWriter w;
    // "T" must be the first tag string: the PTAG below gives each polygon tag index 0. A TAGS
    // chunk passed in extraChunks adds its strings after it, so its first one has index 1.
    w.Begin("TAGS").S0("T").End();
    w.Begin("CLIP").U4(1).BeginSub("STIL").S0("images/wood.tga").End().End();
    lwfix::Layer(w, 1);
    w.Begin("PNTS");
    for (auto& p : points)
        w.Vec(p.x, p.y, p.z);
    w.End();
    w.Begin("POLS").Id("FACE");
    for (auto& poly : polygons) {
        // LWO2 keeps only the low ten bits of this word for the corner count, the upper six being
        // flags, so a corner list has to stay below 1,024 entries.
        w.U2(uint16_t(poly.size()));
        for (int c : poly)
            w.Vx(uint32_t(c));
    }
    w.End();
    w.Begin("PTAG").Id("SURF");
    for (size_t i = 0; i < polygons.size(); ++i)
        w.Vx(uint32_t(i)).U2(0);
    w.End();
    // PTAG and VMAD chunks refer to polygons of the POLS before them, which is why the extra
    // chunks can only go in after the polygons.
    w.Raw(extraChunks);
    w.Begin("SURF").S0("T").S0("");
    w.BeginSub("COLR").Vec(1, 1, 1).Vx(0).End();
    w.BeginSub("BLOK");
    // The block header has to be the first sub-chunk of BLOK, since it tells the reader which type
    // of block follows.
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().BeginSub("ENAB").U2(1).End().End();
    w.BeginSub("TMAP");
    w.BeginSub("CNTR").Vec(0, 0, 0).Vx(0).End();
    w.BeginSub("SIZE").Vec(tex.size, tex.size, tex.size).Vx(0).End();
    w.BeginSub("ROTA").Vec(0, 0, 0).Vx(0).End();
    w.BeginSub("CSYS").U2(0).End();
    w.End();
    w.BeginSub("PROJ").U2(uint16_t(tex.projection)).End();
    w.BeginSub("AXIS").U2(uint16_t(tex.axis)).End();
    w.BeginSub("IMAG").Vx(1).End();
    if (!tex.uvMap.empty())
        w.BeginSub("VMAP").S0(tex.uvMap).End();
    w.End(); // BLOK
    w.End(); // SURF
    return LwoForm("LWO2", w.Bytes());
}

struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    explicit Loaded(const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(lw_read_lwo2_memory(o, "mem.lwo", bytes.data(), bytes.size()), kLwOk);
    }
    ~Loaded() { lw_object_free(&o); }
    // Follows the polygon's selected corner set into the database's UV records and copies one (u,
    // v) pair per corner, in corner order. A negative selectedSet means no coordinates were
    // assigned and gives an empty list. The polygon index must exist, as the pointer is used
    // unchecked.
    std::vector<std::pair<double, double>> Uvs(int polygon) {
        std::vector<std::pair<double, double>> out;
        LwPolygon* p = lw_polygon_get(o, polygon);
        if (p->selectedSet < 0)
            return out;
        for (int32_t i : p->cornerSets[size_t(p->selectedSet)].uvs)
            out.push_back({lw_uv_get(o, i)->u, lw_uv_get(o, i)->v});
        return out;
    }
};

// No lw_make_uvs call is needed here: reading the object already builds the layer. The clip's
// forward slash comes out as a backslash in the image name, and asking for a second layer on the
// same channel gives null because there is just one block.
TEST(LwUv, SurfaceBlockBecomesATextureLayer) {
    Loaded l(Textured({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, Tex{}));
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->textureCount, 1);
    LwRuntimeTexture* t = lw_rtex_find(l.o, s, 0x01, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->projection, 0);
    EXPECT_EQ(t->axis, 2);
    EXPECT_FLOAT_EQ(t->size[1], 2);
    EXPECT_TRUE(t->flagsA & 0x02);
    EXPECT_STREQ(t->image, "images\\wood.tga");
    EXPECT_EQ(lw_rtex_find(l.o, s, 0x01, 1), nullptr);
}

TEST(LwUv, PlanarZMapsTheSquareOntoTheTexture) {
    // With centre 0 and size 2, a coordinate c maps to c / 2 + 0.5, so 1 gives 1 and -1 gives 0.
    Loaded l(Textured({{1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, {{0, 1, 2}}, Tex{}));
    ASSERT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwOk);
    auto uv = l.Uvs(0);
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_DOUBLE_EQ(uv[0].first, 1);
    EXPECT_DOUBLE_EQ(uv[0].second, 1);
    EXPECT_DOUBLE_EQ(uv[1].first, 0);
    EXPECT_DOUBLE_EQ(uv[1].second, 0);
    EXPECT_DOUBLE_EQ(uv[2].first, 1);
    EXPECT_DOUBLE_EQ(uv[2].second, 0);
}

TEST(LwUv, CubicUsesThePlanarAxisTheFaceLooksAlong) {
    // A polygon in the plane x = 0.5: cubic becomes planar x (u from z, v from y).
    Loaded l(Textured({{0.5f, -1, -1}, {0.5f, 1, -1}, {0.5f, 1, 1}}, {{0, 1, 2}}, Tex{3, 1, 2, ""}));
    // The block itself says axis 1. Planar mapping along y would take u from x and give 0.5 / 2 +
    // 0.5 = 0.75 for the first corner, so the expected 0 shows that the face decides the axis.
    ASSERT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwOk);
    auto uv = l.Uvs(0);
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_DOUBLE_EQ(uv[0].first, 0);
    EXPECT_DOUBLE_EQ(uv[0].second, 0);
    EXPECT_DOUBLE_EQ(uv[2].first, 1);
    EXPECT_DOUBLE_EQ(uv[2].second, 1);
}

TEST(LwUv, CylindricalSeamQuadStaysNarrow) {
    // A quad around y straddling the seam behind the axis (negative z).
    Loaded l(Textured({{-0.2f, 0, -1}, {0.2f, 0, -1}, {0.2f, 1, -1}, {-0.2f, 1, -1}}, {{0, 1, 2, 3}},
                      Tex{1, 1, 2, ""}));
    // The corners lie about 11.3 degrees to each side of the seam, so the quad covers roughly 0.06
    // of the turn. Left unadjusted, its u values would sit near both ends of the texture, about
    // 0.94 apart.
    ASSERT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwOk);
    auto uv = l.Uvs(0);
    ASSERT_EQ(uv.size(), 4u);
    double lo = 10, hi = -10;
    for (auto& c : uv) {
        lo = std::min(lo, c.first);
        hi = std::max(hi, c.first);
    }
    EXPECT_LT(hi - lo, 0.5) << "the polygon does not span the whole texture";
}

TEST(LwUv, UvMapGivesCoordinatesAndAMissingCornerGivesError13) {
    LwoWriter maps;
    maps.Begin("VMAP")
        .Id("TXUV")
        .U2(2)
        .S0("uv")
        .Vx(0)
        .F4(0.1f)
        .F4(0.2f)
        .Vx(1)
        .F4(0.3f)
        .F4(0.4f)
        .Vx(2)
        .F4(0.5f)
        .F4(0.6f)
        .End();
    // This entry is for point 1 in polygon 0 only. The plain map has 0.3 for that point, so
    // reading 0.9 there shows which of the two was used.
    maps.Begin("VMAD").Id("TXUV").U2(2).S0("uv").Vx(1).Vx(0).F4(0.9f).F4(0.9f).End();
    Loaded full(Textured({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}},
                         Tex{5, 2, 1, "uv"}, maps.Bytes()));
    // Polygon 1 has corners 1, 3 and 2, and the map stops at point 2. The call reports the error,
    // yet the coordinates of polygon 0 are kept.
    EXPECT_EQ(lw_make_uvs(full.o, 1, 1, 0), kLwErrUvTexture) << "point 3 has no value";
    auto uv = full.Uvs(0);
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_FLOAT_EQ(float(uv[0].first), 0.1f);
    EXPECT_FLOAT_EQ(float(uv[1].first), 0.9f) << "the discontinuous value wins for its polygon";
    EXPECT_FLOAT_EQ(float(uv[2].second), 0.6f);
    EXPECT_TRUE(full.Uvs(1).empty()) << "the polygon with a missing corner gets no coordinates";
}

TEST(LwUv, MapsTooSmallForCoordinatesCountAsMissing) {
    LwoWriter maps;
    // Every point has an entry, but with dimension 1 it holds a single number where u and v need
    // two.
    maps.Begin("VMAP").Id("TXUV").U2(1).S0("uv").Vx(0).F4(0.1f).Vx(1).F4(0.3f).Vx(2).F4(0.5f).End();
    Loaded l(Textured({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, Tex{5, 2, 1, "uv"}, maps.Bytes()));
    EXPECT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwErrUvTexture);
    EXPECT_TRUE(l.Uvs(0).empty());
}

TEST(LwUv, SharingGivesEqualCornersOneCoordinate) {
    const std::vector<Pt> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (uint32_t flags : {0u, uint32_t(kLwUvShare)}) {
        Loaded l(Textured(pts, {{0, 1, 2}, {0, 2, 3}}, Tex{}));
        ASSERT_EQ(lw_make_uvs(l.o, 1, 1, flags), kLwOk);
        // The two triangles have six corners on four distinct points. Without the flag each corner
        // gets its own record; with it, equal coordinates share one.
        EXPECT_EQ(lw_uv_count(l.o), flags ? 4 : 6);
        EXPECT_EQ(l.Uvs(1)[0], l.Uvs(0)[0]);
    }
}

TEST(LwUv, PolygonTagOverridesCoordinates) {
    LwoWriter tags;
    tags.Begin("TAGS").S0("0.25 0.5 1 1").End();
    tags.Begin("PTAG").Id("TXUV").Vx(0).U2(1).End();
    // The second corner would get u = 0 from the projection, so the expected 1 can only come from
    // the tag.
    Loaded l(Textured({{1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, {{0, 1, 2}}, Tex{}, tags.Bytes()));
    ASSERT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwOk);
    auto uv = l.Uvs(0);
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_DOUBLE_EQ(uv[0].first, 0.25);
    EXPECT_DOUBLE_EQ(uv[0].second, 0.5);
    EXPECT_DOUBLE_EQ(uv[1].first, 1);
    EXPECT_DOUBLE_EQ(uv[2].first, 1) << "a third pair is missing: the projection stays";
}

TEST(LwUv, ExtraTagPairsStopAtTheLastCorner) {
    LwoWriter tags;
    tags.Begin("TAGS").S0("0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1.0").End();
    tags.Begin("PTAG").Id("TXUV").Vx(0).U2(1).End();
    // Five pairs meet three corners: the third pair, 0.5 0.6, lands on the last corner and the
    // other two are dropped.
    Loaded l(Textured({{1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}, {{0, 1, 2}}, Tex{}, tags.Bytes()));
    ASSERT_EQ(lw_make_uvs(l.o, 1, 1, 0), kLwOk);
    auto uv = l.Uvs(0);
    ASSERT_EQ(uv.size(), 3u);
    EXPECT_DOUBLE_EQ(uv[2].first, 0.5);
    EXPECT_DOUBLE_EQ(uv[2].second, 0.6);
}

TEST(LwUv, UnknownClipLeavesNoImage) {
    LwoWriter w;
    lwfix::Layer(w, 1);
    w.Begin("SURF").S0("T").S0("");
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("IMAG").Vx(42).End();
    w.End();
    w.End();
    // This object is written by hand because Textured supplies clip 1. Nothing defines clip 42
    // here, yet the block must still count as a layer, with the image bit clear and an empty name.
    Loaded l(LwoForm("LWO2", w.Bytes()));
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->textureCount, 1);
    EXPECT_FALSE(s->textures->flagsA & 0x02);
    EXPECT_STREQ(s->textures->image, "");
}

} // namespace

namespace {

TEST(LwUv, NonFiniteCoordinatesStayHarmless) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int projection : {0, 1, 2, 3}) {
        // The third Tex value is the size, so the texture has zero extent on top of the non-finite
        // points. Just the result code and the corner count are checked, since a NaN would compare
        // unequal even to itself.
        Loaded l(Textured({{nan, 0, 0}, {inf, 1, 0}, {0, -inf, 1}}, {{0, 1, 2}}, Tex{projection, 1, 0, ""}));
        EXPECT_EQ(lw_make_uvs(l.o, 1, 1, kLwUvWholeUnits), kLwOk);
        EXPECT_EQ(l.Uvs(0).size(), 3u);
    }
}

} // namespace
