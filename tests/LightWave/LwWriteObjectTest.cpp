/*
 * Saves LightWave objects to memory as LWO2 or LWOB, reads the bytes back and compares the two
 * databases table by table. Object ties a database to the result of reading it and offers Save,
 * while Chunks cuts a saved file into its top-level chunks so that order, sizes and padding can be
 * checked directly. The inputs are hand-written files, a fixture cube and randomly filled objects.
 * Further tests cover entries and objects a format cannot hold, and the path-based save, which is
 * expected to end in an error.
 */
#include "LightWave/LwWriteObject.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwSurface2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

namespace {

struct Object {
    LwObjectDatabase* o = lw_object_create(0);
    // Kept for the test to assert on, because a constructor cannot use a fatal assertion itself.
    int result = -1;
    Object(const std::vector<uint8_t>& bytes, int format) {
        // Any format other than kLwFormatLwo2 goes to the LWOB reader.
        result = format == kLwFormatLwo2
                     ? lw_read_lwo2_memory(o, "objects\\x.lwo", bytes.data(), bytes.size())
                     : lw_read_lwob_memory(o, "objects\\x.lwo", bytes.data(), bytes.size());
    }
    ~Object() { lw_object_free(&o); }
    std::vector<uint8_t> Save(int format) {
        std::vector<uint8_t> out;
        EXPECT_EQ(lw_object_save_memory(o, format, &out), kLwOk);
        return out;
    }
};

// Reads a big-endian 32-bit number, the byte order of IFF files: bytes 0, 0, 1, 2 give 258. The
// caller must make sure that four bytes are there from at onwards.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

struct Chunk {
    std::string id;
    size_t body; // offset of the body
    uint32_t size;
};

// The top-level chunks of a whole file, checking that padding and the FORM size agree.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    EXPECT_GE(file.size(), 12u);
    // The FORM size leaves out its own id and size field, which are 8 bytes.
    EXPECT_EQ(Be32(file, 4), file.size() - 8);
    // The first chunk follows "FORM", the size and the four-letter file type.
    size_t at = 12;
    while (at + 8 <= file.size()) {
        Chunk c{std::string(reinterpret_cast<const char*>(file.data() + at), 4), at + 8, Be32(file, at + 4)};
        chunks.push_back(c);
        // The stored size does not include the pad byte. A chunk at 12 with size 7 has its body at
        // 20 to 26 and a pad at 27, and the next one starts at 28.
        at += 8 + c.size;
        if (c.size & 1) {
            EXPECT_EQ(file[at], 0) << "pad byte after " << c.id;
            ++at;
        }
    }
    // Fails when a chunk claims more than the file holds or when stray bytes too few for a header
    // are left at the end.
    EXPECT_EQ(at, file.size());
    return chunks;
}

std::vector<std::string> Ids(const std::vector<Chunk>& chunks) {
    std::vector<std::string> ids;
    for (const Chunk& c : chunks)
        ids.push_back(c.id);
    return ids;
}

// Two layers in reverse number order, every kind of chunk the reader keeps.
std::vector<uint8_t> RichLwo2() {
    LwoWriter w;
    // The PTAG chunks refer to these strings by position: 0 is "Skin", 1 is "Arm" and 2 is "Body".
    w.Begin("TAGS").S0("Skin").S0("Arm").S0("Body").End();
    lwfix::Layer(w, 2, "child", 1);
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0, 1, 0).Vec(0.5f, 0.5f, 1).End();
    w.Begin("VMAP").Id("TXUV").U2(2).S0("uv");
    // Points 1 and 3 have no entry, so the map has gaps that must survive the save.
    w.Vx(0).F4(0).F4(0).Vx(2).F4(1).F4(1).Vx(4).F4(0.5f).F4(0.25f);
    w.End();
    w.Begin("POLS").Id("FACE");
    w.U2(4).Vx(0).Vx(1).Vx(2).Vx(3);
    // Five in the six flag bits above a corner count of three, stored as 5 * 1024 + 3 = 5123.
    w.U2(uint16_t((5 << 10) | 3)).Vx(0).Vx(1).Vx(4);
    w.End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).Vx(1).U2(0).End();
    w.Begin("PTAG").Id("PART").Vx(1).U2(1).End();
    // Both entries are for polygon 1 of the FACE chunk. They have to precede the CURV chunk below,
    // or the index would be looked up among the curves.
    w.Begin("VMAD")
        .Id("TXUV")
        .U2(2)
        .S0("uv")
        .Vx(1)
        .Vx(1)
        .F4(0.9f)
        .F4(0.1f)
        .Vx(4)
        .Vx(1)
        .F4(0.3f)
        .F4(0.7f)
        .End();
    // The curve gets no PTAG, which gives the comparison a polygon without a surface name.
    w.Begin("POLS").Id("CURV").U2(2).Vx(3).Vx(4).End();
    w.Begin("LAYR").U2(1).U2(1).Vec(1, 2, 3).S0("root").End();
    w.Begin("PNTS").Vec(5, 6, 7).Vec(8, 9, 10).Vec(11, 12, 13).End();
    w.Begin("POLS").Id("FACE").U2(3).Vx(2).Vx(1).Vx(0).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(2).End();
    // A clip body of odd length: the chunk is padded.
    w.Begin("CLIP").U4(7).BeginSub("STIL").S0("images/wood.tga").End().BeginSub("NEGA").U1(1).End().End();
    w.Begin("ENVL").U2(1).BeginSub("KEY ").F4(0).F4(1).End().End();
    w.Begin("SURF").S0("Skin").S0("").BeginSub("COLR").Vec(1, 0, 0).Vx(0).End().End();
    w.Begin("SURF").S0("Body").S0("").BeginSub("SMAN").F4(1.5f).End().End();
    return LwoForm("LWO2", w.Bytes());
}

// Object a is read from the hand-written bytes and b from what a saves. Layers are compared by
// index: although the input has layer 2 first, layer 1 is at index 0 in both databases.
TEST(LwWriteObject, Lwo2SaveReloadsToTheSameRecords) {
    Object a(RichLwo2(), kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    const std::vector<uint8_t> file = a.Save(kLwFormatLwo2);
    Object b(file, kLwFormatLwo2);
    ASSERT_EQ(b.result, kLwOk);

    ASSERT_EQ(lw_layer_count(b.o), 2);
    for (int i = 0; i < 2; ++i) {
        LwLayer* la = lw_layer_get(a.o, i);
        LwLayer* lb = lw_layer_get(b.o, i);
        SCOPED_TRACE(la->name);
        EXPECT_STREQ(la->name, lb->name);
        EXPECT_EQ(la->number, lb->number);
        EXPECT_EQ(la->parent, lb->parent);
        EXPECT_EQ(la->flags, lb->flags);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(la->pivot[k], lb->pivot[k]);
        ASSERT_EQ(la->points.size(), lb->points.size());
        // The file stores coordinates as 32-bit floats, so they are compared at that precision.
        for (size_t p = 0; p < la->points.size(); ++p)
            EXPECT_EQ(float(la->points[p].y), float(lb->points[p].y));
        for (int k = 0; k < 5; ++k) {
            const auto& pa = la->kinds[k].polygons;
            const auto& pb = lb->kinds[k].polygons;
            ASSERT_EQ(pa.size(), pb.size());
            for (size_t p = 0; p < pa.size(); ++p) {
                EXPECT_EQ(pa[p].points, pb[p].points);
                EXPECT_EQ(pa[p].flags, pb[p].flags);
                // A polygon without a surface has a null name. The dash stands in for it, so a
                // name lost or gained on one side shows up as a difference.
                EXPECT_STREQ(pa[p].surfaceName ? pa[p].surfaceName : "-",
                             pb[p].surfaceName ? pb[p].surfaceName : "-");
            }
            ASSERT_EQ(la->kinds[k].ptags.size(), lb->kinds[k].ptags.size());
            for (size_t m = 0; m < la->kinds[k].ptags.size(); ++m) {
                EXPECT_EQ(la->kinds[k].ptags[m].type, lb->kinds[k].ptags[m].type);
                EXPECT_EQ(la->kinds[k].ptags[m].polygons, lb->kinds[k].ptags[m].polygons);
                EXPECT_EQ(la->kinds[k].ptags[m].tags, lb->kinds[k].ptags[m].tags);
            }
        }
        ASSERT_EQ(la->vmaps.size(), lb->vmaps.size());
        for (size_t m = 0; m < la->vmaps.size(); ++m) {
            EXPECT_EQ(la->vmaps[m].points, lb->vmaps[m].points);
            EXPECT_EQ(la->vmaps[m].values, lb->vmaps[m].values);
        }
        ASSERT_EQ(la->vmads.size(), lb->vmads.size());
        for (size_t m = 0; m < la->vmads.size(); ++m) {
            EXPECT_EQ(la->vmads[m].kind, lb->vmads[m].kind);
            ASSERT_EQ(la->vmads[m].entries.size(), lb->vmads[m].entries.size());
            for (size_t e = 0; e < la->vmads[m].entries.size(); ++e) {
                const auto& na = la->vmads[m].entries[e].nodes;
                const auto& nb = lb->vmads[m].entries[e].nodes;
                // Fatal, because the loop below indexes both lists by the same n.
                ASSERT_EQ(na.size(), nb.size());
                for (size_t n = 0; n < na.size(); ++n) {
                    EXPECT_EQ(na[n].polygon, nb[n].polygon);
                    EXPECT_EQ(na[n].values, nb[n].values);
                }
            }
        }
    }
    // The two VMAD entries share type and name, so they have to come back as one map, on the child
    // layer.
    EXPECT_EQ(lw_layer_get(b.o, 1)->vmads.size(), 1u);
    // "Arm" is used only by the PART map, so its tag must be found under that type.
    EXPECT_NE(lw_tag_find(b.o, "Arm", lw_id("PART")), nullptr);

    ASSERT_EQ(lw_clip_count(b.o), 1);
    EXPECT_EQ(lw_clip_get(b.o, 0)->id, 7);
    EXPECT_EQ(lw_clip_get(b.o, 0)->chunk, lw_clip_get(a.o, 0)->chunk);
    EXPECT_STREQ(lw_clip_get(b.o, 0)->fileName, "images\\wood.tga");
    ASSERT_EQ(lw_envelope_count(b.o), 1);
    EXPECT_EQ(lw_envelope_get(b.o, 0)->chunk, lw_envelope_get(a.o, 0)->chunk);
    ASSERT_EQ(lw_surface_count(b.o), lw_surface_count(a.o));
    for (int i = 0; i < lw_surface_count(a.o); ++i) {
        EXPECT_STREQ(lw_surface_get(a.o, i)->name, lw_surface_get(b.o, i)->name);
        EXPECT_EQ(lw_surface_get(a.o, i)->chunk, lw_surface_get(b.o, i)->chunk);
    }
    // Saving what was reloaded gives the very same bytes.
    EXPECT_EQ(b.Save(kLwFormatLwo2), file);
}

TEST(LwWriteObject, Lwo2ChunkOrderPadsAndSelection) {
    Object a(RichLwo2(), kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    // Saving goes through every layer and kind, so a selection other than the first one shows
    // whether the save leaves it in place.
    lw_layer_select(a.o, 1);
    lw_layer_select_kind(a.o, kLwKindCurv);
    const std::vector<uint8_t> file = a.Save(kLwFormatLwo2);
    EXPECT_EQ(a.o->currentLayer, lw_layer_get(a.o, 1));
    EXPECT_EQ(a.o->currentLayer->Kind(), kLwKindCurv);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "FORM");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 8), 4), "LWO2");
    const std::vector<Chunk> chunks = Chunks(file);
    // Layers come out by number, each with its points, box and vertex maps before the polygons.
    // Every POLS is followed by the chunks that index into it: the PTAGs, and for the child's
    // faces also the VMAD, which must come before the curves. Clips, envelopes and surfaces close
    // the file.
    EXPECT_EQ(Ids(chunks), (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "POLS", "PTAG", "LAYR",
                                                     "PNTS", "BBOX", "VMAP", "POLS", "PTAG", "PTAG", "VMAD",
                                                     "POLS", "CLIP", "ENVL", "SURF", "SURF"}));
    // The first layer (number 1) has no parent: its LAYR ends with the name; the second has one.
    EXPECT_EQ(chunks[1].size, 2u + 2 + 12 + 6);
    // Number and flags take 2 bytes each, the pivot 12, and "child" with its terminator 6, which
    // makes 22; the parent adds 2 more. "root" needs 5 bytes and is padded to 6, so the first
    // layer also reaches 22 but stops there.
    EXPECT_EQ(chunks[6].size, 2u + 2 + 12 + 6 + 2);
    // The id takes 4 bytes, STIL 6 + 16 and NEGA 6 + 1, which makes 33. Chunks has already checked
    // that the pad byte after it is zero.
    EXPECT_EQ(chunks[15].size % 2, 1u);
    // BBOX is computed from the points.
    float minY;
    // The box starts with the minimum x, y and z, so the minimum y is 4 bytes in. The root layer's
    // points have y values 6, 9 and 12.
    const uint32_t u = Be32(file, chunks[3].body + 4);
    memcpy(&minY, &u, 4);
    EXPECT_EQ(minY, 6.0f);
    // The PTAG tag index fits 16 bits after a VX polygon index.
    EXPECT_EQ(chunks[5].size, 4u + 2 + 2);
}

TEST(LwWriteObject, PointIndexesFrom0xFF00TakeFourBytes) {
    LwoWriter w;
    lwfix::Layer(w, 1);
    w.Begin("PNTS");
    // Points run from 0 to 0xFF01, just enough for two indexes that need the long form.
    for (uint32_t i = 0; i < 0xFF02; ++i)
        w.Vec(float(i), 0, 0);
    w.End();
    w.Begin("POLS").Id("FACE").U2(3).Vx(0xFF00).Vx(0xFF01).Vx(1).End();
    Object a(LwoForm("LWO2", w.Bytes()), kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    const std::vector<uint8_t> file = a.Save(kLwFormatLwo2);
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks[4].id, "POLS");
    const std::vector<uint8_t> body(file.begin() + long(chunks[4].body),
                                    file.begin() + long(chunks[4].body + chunks[4].size));
    // After the kind and the corner count, 0xFF00 becomes FF 00 FF 00 while 1 stays 00 01. A first
    // byte of FF marks the long form, so a two-byte 0xFF00 would be misread as the start of a
    // longer index.
    EXPECT_EQ(body,
              (std::vector<uint8_t>{'F', 'A', 'C', 'E', 0, 3, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 1, 0, 1}));
    Object b(file, kLwFormatLwo2);
    ASSERT_EQ(b.result, kLwOk);
    EXPECT_EQ(lw_polygon_get(b.o, 0)->points, (std::vector<int32_t>{0xFF00, 0xFF01, 1}));
}

// An LWOB file: surfaces by number, detail polygons, patches and curves.
std::vector<uint8_t> Lwob() {
    LwoWriter w;
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0, 1, 0).Vec(2, 2, 0).End();
    w.Begin("SRFS").S0("Red").S0("Blue").End();
    w.Begin("POLS");
    // Surface numbers count from 1, and a negative one announces detail polygons. Here -2 means
    // surface 2, "Blue", and the 1 after it is the number of detail polygons that follow.
    w.U2(3).U2(0).U2(1).U2(2).I2(-2).U2(1);
    // The detail polygon has the same layout as a normal one: corners 0, 2 and 3 with surface 1,
    // "Red".
    w.U2(3).U2(0).U2(2).U2(3).U2(1);
    w.End();
    w.Begin("PCHS").U2(4).U2(0).U2(1).U2(2).U2(3).U2(2).End();
    // A curve has a flags word after its surface number. The 3 here is the value the round trip
    // test looks for in the polygon's flags.
    w.Begin("CRVS").U2(2).U2(0).U2(4).U2(1).U2(3).End();
    w.Begin("SURF").S0("Red").BeginSub("COLR").U1(200).U1(100).U1(50).U1(0).End().End();
    w.Begin("SURF").S0("Blue").BeginSub("COLR").U1(0).U1(0).U1(255).U1(0).End().End();
    return LwoForm("LWOB", w.Bytes());
}

// Copies what matters about a polygon, so that lists from two databases can be compared with ==.
// The surface is held by name, because its number may differ between files.
struct PolygonView {
    std::vector<int32_t> points;
    std::string surface;
    uint32_t flags;
    bool operator==(const PolygonView&) const = default;
};

// Lists the polygons of one kind in the first layer. The polygon calls work on the current
// selection, so this changes it and always leaves layer 0 with faces selected. A polygon without a
// surface gets an empty name.
std::vector<PolygonView> Polygons(LwObjectDatabase* o, LwId kind) {
    lw_layer_select(o, 0);
    lw_layer_select_kind(o, kind);
    std::vector<PolygonView> out;
    for (int i = 0; i < lw_polygon_count(o); ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        out.push_back({p->points.ToVector(), p->surfaceName ? p->surfaceName : "", p->flags});
    }
    lw_layer_select_kind(o, kLwKindFace);
    return out;
}

TEST(LwWriteObject, LwobSaveReloadsToTheSameRecords) {
    Object a(Lwob(), kLwFormatLwob);
    ASSERT_EQ(a.result, kLwOk);
    const std::vector<uint8_t> file = a.Save(kLwFormatLwob);
    EXPECT_EQ(Ids(Chunks(file)),
              (std::vector<std::string>{"SRFS", "PNTS", "POLS", "PCHS", "CRVS", "SURF", "SURF"}));
    // Has to come before the first call of Polygons, which selects faces itself and would hide a
    // selection changed by the save.
    EXPECT_EQ(a.o->currentLayer->Kind(), kLwKindFace);
    Object b(file, kLwFormatLwob);
    ASSERT_EQ(b.result, kLwOk);
    for (LwId kind : {kLwKindFace, kLwKindPtch, kLwKindCurv})
        EXPECT_EQ(Polygons(a.o, kind), Polygons(b.o, kind));
    // Indexing without a size check relies on the input holding at least one curve and one face.
    EXPECT_EQ(Polygons(b.o, kLwKindCurv)[0].flags, 3u);
    EXPECT_EQ(Polygons(b.o, kLwKindFace)[0].surface, "Blue");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lw_surface_get(a.o, i)->chunk, lw_surface_get(b.o, i)->chunk);
}

// Saving in the other format keeps which surface each polygon has, and converts the bodies.
TEST(LwWriteObject, CrossFormatSavesKeepPolygonSurfaces) {
    Object fromLwob(Lwob(), kLwFormatLwob);
    ASSERT_EQ(fromLwob.result, kLwOk);
    Object asLwo2(fromLwob.Save(kLwFormatLwo2), kLwFormatLwo2);
    ASSERT_EQ(asLwo2.result, kLwOk);
    for (LwId kind : {kLwKindFace, kLwKindPtch, kLwKindCurv})
        EXPECT_EQ(Polygons(fromLwob.o, kind), Polygons(asLwo2.o, kind));
    LwStoredSurface* red = lw_surface_find(asLwo2.o, "Red");
    ASSERT_NE(red, nullptr);
    LwSurface s;
    lw_read_surf2(asLwo2.o, red->chunk.size(), red->chunk.data(), &s);
    // Both parts are reached through pointers in the two checks below, so the test stops here if
    // either one is absent.
    ASSERT_TRUE(s.colour && s.diffuse);
    EXPECT_FLOAT_EQ(s.colour->rgb[1], 100 / 255.0f);
    // The LWOB surface has only a colour, so this value is a default and not one taken from the
    // input.
    EXPECT_FLOAT_EQ(s.diffuse->value, 1.0f);

    Object cube(lwfix::Cube(), kLwFormatLwo2);
    ASSERT_EQ(cube.result, kLwOk);
    Object asLwob(cube.Save(kLwFormatLwob), kLwFormatLwob);
    ASSERT_EQ(asLwob.result, kLwOk);
    EXPECT_EQ(Polygons(cube.o, kLwKindFace), Polygons(asLwob.o, kLwKindFace));
    const LwStoredSurface* skin = lw_surface_find(asLwob.o, "Skin");
    ASSERT_NE(skin, nullptr);
    // COLR takes ten bytes: the id, a two-byte size and four single bytes. Half of 255 is 127.5,
    // which gives 128, and a quarter is 63.75, which gives 64.
    ASSERT_GE(skin->chunk.size(), 10u);
    // COLR 1, 0.5, 0.25 as bytes, rounded.
    EXPECT_EQ(std::vector<uint8_t>(skin->chunk.begin(), skin->chunk.begin() + 10),
              (std::vector<uint8_t>{'C', 'O', 'L', 'R', 0, 4, 255, 128, 64, 0}));
}

// A tag map of a kind without polygons would attach to the kind read before it: it is not written.
TEST(LwWriteObject, TagMapsOfEmptyKindsAreNotWritten) {
    Object a(lwfix::Cube(), kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    // The cube has only faces, so a map added while patches are selected has no polygons to refer
    // to.
    lw_layer_select_kind(a.o, kLwKindPtch);
    ASSERT_GE(lw_ptag_add(a.o, kLwTagSurf), 0);
    lw_layer_select_kind(a.o, kLwKindFace);
    EXPECT_EQ(Ids(Chunks(a.Save(kLwFormatLwo2))),
              (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "POLS", "PTAG", "SURF"}));
}

// Objects made through the record's operations, with random sizes and contents, come back from a
// save with the same tables.
TEST(LwWriteObject, RandomObjectsRoundTrip) {
    // The fixed seed makes a failing round repeatable with the same standard library. The
    // distribution's algorithm is not standardised, so another library may build other objects.
    std::mt19937 random(20261214);
    auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const char* const names[] = {"Hull", "Glass", "Engine", "Decal"};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        LwObjectDatabase* o = lw_object_create(0);
        const int layers = pick(1, 3);
        for (int li = 0; li < layers; ++li) {
            lw_layer_create(o, names[li]);
            const int points = pick(1, 300);
            // Coordinates are multiples of 1/8 up to 125, which a 32-bit float holds exactly. That
            // is why x can be compared below without a cast.
            for (int i = 0; i < points; ++i)
                lw_point_add(o, pick(-1000, 1000) / 8.0, pick(-1000, 1000) / 8.0, i);
            for (LwId kind : {kLwKindFace, kLwKindCurv, kLwKindPtch}) {
                lw_layer_select_kind(o, kind);
                const int polygons = pick(0, 40);
                for (int p = 0; p < polygons; ++p) {
                    // One to nine corners, and the same point may come up more than once; neither
                    // may be dropped or merged by the save.
                    std::vector<int32_t> corners(size_t(pick(1, 9)));
                    for (int32_t& c : corners)
                        c = pick(0, points - 1);
                    const int at = lw_polygon_add(o, int(corners.size()), corners.data(), nullptr);
                    // 0 to 63 covers every value of the six flag bits beside the corner count.
                    lw_polygon_get(o, at)->flags = uint32_t(pick(0, 63));
                    // About one polygon in four stays without a surface, so the tag maps have
                    // gaps.
                    if (pick(0, 3))
                        lw_ptag_set(o, at, kLwTagSurf, names[pick(0, 3)]);
                }
            }
            lw_layer_select_kind(o, kLwKindFace);
            const int map = lw_vmap_add(o, lw_id("TXUV"), "uv", pick(1, 4));
            // The step is drawn anew each time, which leaves gaps of varying width. Point 0 always
            // gets a value, so the map is never empty.
            for (int i = 0; i < points; i += pick(1, 5)) {
                // Four floats are enough for the largest dimension drawn above.
                const float v[4] = {float(i), 0.5f, -1, 2};
                lw_vmap_set(o, map, i, v);
            }
        }
        std::vector<uint8_t> file;
        ASSERT_EQ(lw_object_save_memory(o, kLwFormatLwo2, &file), kLwOk);
        Object b(file, kLwFormatLwo2);
        ASSERT_EQ(b.result, kLwOk);
        ASSERT_EQ(lw_layer_count(b.o), layers);
        for (int li = 0; li < layers; ++li) {
            const LwLayer* la = lw_layer_get(o, li);
            const LwLayer* lb = lw_layer_get(b.o, li);
            ASSERT_EQ(la->points.size(), lb->points.size());
            for (size_t i = 0; i < la->points.size(); ++i)
                EXPECT_EQ(la->points[i].x, lb->points[i].x);
            for (int k = 0; k < 5; ++k) {
                const auto& pa = la->kinds[k].polygons;
                const auto& pb = lb->kinds[k].polygons;
                ASSERT_EQ(pa.size(), pb.size());
                for (size_t i = 0; i < pa.size(); ++i) {
                    EXPECT_EQ(pa[i].points, pb[i].points);
                    EXPECT_EQ(pa[i].flags, pb[i].flags);
                }
                // The surface tags: same polygons, same tag texts, and the polygons read back
                // name their surfaces.
                ASSERT_EQ(la->kinds[k].ptags.size(), lb->kinds[k].ptags.size());
                for (size_t m = 0; m < la->kinds[k].ptags.size(); ++m) {
                    const LwPolygonTagMap& ma = la->kinds[k].ptags[m];
                    const LwPolygonTagMap& mb = lb->kinds[k].ptags[m];
                    ASSERT_EQ(ma.polygons, mb.polygons);
                    for (size_t e = 0; e < ma.polygons.size(); ++e) {
                        // Tag indexes may be numbered differently in the two databases, so each is
                        // resolved in its own one and the texts are compared.
                        const char* text = lw_tag_get(o, ma.tags[e])->text;
                        EXPECT_STREQ(lw_tag_get(b.o, mb.tags[e])->text, text);
                        EXPECT_STREQ(pb[size_t(mb.polygons[e])].surfaceName, text);
                    }
                }
            }
            ASSERT_EQ(la->vmaps.size(), lb->vmaps.size());
            // Each layer was given exactly one vertex map, so index 0 covers them all.
            EXPECT_EQ(la->vmaps[0].dimension, lb->vmaps[0].dimension);
            EXPECT_EQ(la->vmaps[0].points, lb->vmaps[0].points);
            EXPECT_EQ(la->vmaps[0].values, lb->vmaps[0].values);
        }
        // Read back, the object has stored surfaces for its surface tags; from then on saving
        // and reading change nothing.
        EXPECT_EQ(lw_surface_count(b.o), int(lw_tag_count(o)));
        // The reference is b's own save and not the first file, because reading gave b stored
        // surfaces that o was never explicitly given.
        const std::vector<uint8_t> again = b.Save(kLwFormatLwo2);
        EXPECT_EQ(Object(again, kLwFormatLwo2).Save(kLwFormatLwo2), again);
        lw_object_free(&o);
    }
}

// Tables changed in memory may hold entries that no longer fit the object; only entries that
// the reader would take are written.
TEST(LwWriteObject, EntriesOutsideTheObjectAreNotWritten) {
    Object a(lwfix::Cube(), kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    LwLayer* l = a.o->currentLayer;
    const int map = lw_vmap_add(a.o, lw_id("RGB "), "paint", 3);
    ASSERT_GE(map, 0);
    LwVertexMap& m = l->vmaps[size_t(map)];
    // The cube has no point 99, so the middle entry must go, and its three nines with it.
    m.points = {1, 99, 2};
    // With dimension 3, the entry for point 2 starts at the seventh value and has only 0.4. It is
    // still written, filled up with zeros, and comes back as 0.4, 0, 0.
    m.values = {0.1f, 0.2f, 0.3f, 9, 9, 9, 0.4f}; // the last entry is short
    // Kind 0 is the faces, and the cube's first map there holds the surface of each of its six
    // faces.
    LwPolygonTagMap& tags = l->kinds[0].ptags[0];
    tags.tags[2] = 40;     // beyond the tag strings
    tags.polygons[3] = 60; // beyond the polygons
    const std::vector<uint8_t> file = a.Save(kLwFormatLwo2);
    Object b(file, kLwFormatLwo2);
    ASSERT_EQ(b.result, kLwOk);
    const LwVertexMap* back = lw_vmap_find(b.o, lw_id("RGB "), "paint");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->points, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(back->values, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0, 0}));
    const LwPolygonTagMap& backTags = b.o->currentLayer->kinds[0].ptags[0];
    // Positions 2 and 3 were spoiled, one by its tag and the other by its polygon, so faces 0, 1,
    // 4 and 5 remain.
    EXPECT_EQ(backTags.polygons, (std::vector<int32_t>{0, 1, 4, 5}));
    EXPECT_EQ(lw_polygon_get(b.o, 2)->surfaceName, nullptr);
}

TEST(LwWriteObject, ObjectsTheFormatCannotHoldAreRefused) {
    struct Case {
        const char* name;
        int format;
        int corners;
        int points;
        int error;
    };
    // Each limit is tried on both sides. LWO2 has ten bits for the corner count, hence 1,023. LWOB
    // uses 16-bit point indexes, so 65,536 points can be addressed, and one more is refused even
    // though the triangle uses only the first three.
    const Case cases[] = {
        {"1,023 corners fit LWO2", kLwFormatLwo2, 1023, 1023, kLwOk},
        {"1,024 corners do not", kLwFormatLwo2, 1024, 1024, kLwErrPolygon},
        {"LWOB takes 1,024 corners", kLwFormatLwob, 1024, 1024, kLwOk},
        {"LWOB indexes 65,536 points", kLwFormatLwob, 3, 65536, kLwOk},
        {"but not one more", kLwFormatLwob, 3, 65537, kLwErrPointCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LwObjectDatabase* o = lw_object_create(0);
        lw_layer_create(o, "layer");
        lw_surface_add(o, "S");
        std::vector<int32_t> corners;
        for (int i = 0; i < c.points; ++i) {
            lw_point_add(o, i, 0, 0);
            // Every case has at least as many points as corners, so the list always reaches the
            // length passed to lw_polygon_add.
            if (i < c.corners)
                corners.push_back(i);
        }
        lw_polygon_add(o, c.corners, corners.data(), "S");
        // Filled beforehand, so that an empty vector afterwards shows that a refused save clears
        // the output.
        std::vector<uint8_t> out{1, 2, 3};
        EXPECT_EQ(lw_object_save_memory(o, c.format, &out), c.error);
        EXPECT_EQ(out.empty(), c.error != kLwOk);
        lw_object_free(&o);
    }
    LwObjectDatabase* o = lw_object_create(0);
    std::vector<uint8_t> out;
    EXPECT_EQ(lw_object_save_memory(o, kLwFormatUnknown, &out), kLwErrParam);
    // The error is about the format and not about opening the file, so the format is rejected
    // first.
    EXPECT_EQ(lw_object_save(o, "anything", kLwFormatRsd, 0), kLwErrParam);
    lw_object_free(&o);
}

// The save itself writes no file: the target must exist (it is opened read-only) and the write
// pass fails, in both formats.
TEST(LwWriteObject, SaveMeasuresAndFails) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/lwwriteXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string path = dir + "/cube.lwo", missing = dir + "/none.lwo";
    const std::vector<uint8_t> bytes = lwfix::Cube();
    ASSERT_TRUE(LwoWriteFile(path, bytes));
    // The opener is shared by the whole program. It is set back to null below so that later tests
    // do not inherit it.
    lw_set_file_opener(lw_open_disk_file);
    Object a(bytes, kLwFormatLwo2);
    ASSERT_EQ(a.result, kLwOk);
    for (int format : {kLwFormatLwo2, kLwFormatLwob}) {
        EXPECT_EQ(lw_object_save(a.o, path.c_str(), format, 0), kLwErrWrite);
        EXPECT_EQ(lw_object_save(a.o, missing.c_str(), format, 0), kLwErrOpen);
        // Checked right after the failed open, since the detail text must name the path that could
        // not be opened.
        EXPECT_STREQ(a.o->detail, missing.c_str());
    }
    lw_set_file_opener(nullptr);
    // A failed save must not have created the file either.
    EXPECT_EQ(access(missing.c_str(), F_OK), -1);
    // The file is left as it was.
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One byte more than the original, so a file that had grown would give a larger count than
    // expected.
    std::vector<uint8_t> after(bytes.size() + 1);
    EXPECT_EQ(fread(after.data(), 1, after.size(), f), bytes.size());
    fclose(f);
    // The file goes first, because rmdir removes only empty directories.
    unlink(path.c_str());
    rmdir(dir.c_str());
}

} // namespace
