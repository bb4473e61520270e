/*
 * Tests the LWO2 reader and the load steps built on it. Object bytes are built in memory with
 * LwoWriter, wrapped by LwoForm, then either parsed straight from memory through Loaded or written
 * to a temporary directory by the LwObjectFiles fixture and loaded by path. The later tests share
 * one mixed shape: MixedShapeOf gives its geometry, MixedObject serialises it, and the loads are
 * compared both with stored digests and with values worked out from the geometry. Changing that
 * shape, its order or the surface settings therefore changes the digests as well. Queries go
 * through the selected layer and polygon kind, so tests select these before counting or fetching
 * polygons of a particular kind.
 */
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwTriangulate.h"
#include "LightWave/LwUv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using lwfix::Layer;

// Owns one database for the length of a test. The gtest ASSERT macros return from the test
// function at once, so the destructor is what frees the database on those early exits too,
// including after a load that failed halfway.
struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    int result = -1;
    // The tests pass a temporary vector that is gone once the declaration ends. Everything they
    // read from the database afterwards must be held by the database itself, not point into these
    // bytes.
    explicit Loaded(const std::vector<uint8_t>& bytes) {
        result = lw_read_lwo2_memory(o, "mem.lwo", bytes.data(), bytes.size());
    }
    ~Loaded() { lw_object_free(&o); }
};

// Gives a test its own directory and the disk file opener. The opener is set for the whole
// process, so it is put back to null afterwards to keep it from reaching other tests.
class LwObjectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/lwtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        lw_set_file_opener(lw_open_disk_file);
    }
    void TearDown() override {
        lw_set_file_opener(nullptr);
        // The files go first because rmdir removes only an empty directory. A test that creates a
        // file without Write has to delete it itself, or the directory stays behind.
        for (auto& f : files_)
            unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    // The path is remembered even if writing failed, so a partly written file is still removed in
    // TearDown.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir_ + "/" + name;
        EXPECT_TRUE(LwoWriteFile(path, bytes));
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

TEST(LwReadLwo2, CubeLoadsPointsPolygonsAndSurface) {
    Loaded l(lwfix::Cube());
    ASSERT_EQ(l.result, kLwOk);
    EXPECT_EQ(l.o->format, kLwFormatLwo2);
    EXPECT_EQ(lw_layer_count(l.o), 1);
    EXPECT_EQ(lw_point_count(l.o), 8);
    EXPECT_EQ(lw_polygon_count(l.o), 6);
    EXPECT_EQ(lw_corner_total(l.o), 24);
    EXPECT_EQ(lw_surface_count(l.o), 1);
    LwPolygon* p = lw_polygon_get(l.o, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->surfaceName, "Skin");
    EXPECT_EQ(p->surfaceIndex, 0);
    EXPECT_EQ(lw_polygon_count_surface(l.o, "Skin"), 6);
    EXPECT_EQ(lw_tag_get(l.o, 0)->type, kLwTagSurf);
    LwStoredSurface* s = lw_surface_find(l.o, "Skin");
    ASSERT_NE(s, nullptr);
    // The stored chunk leaves out the surface name and the source name, so its size is less than
    // the body of the SURF chunk.
    EXPECT_EQ(s->chunk.size(), 20u) << "the sub-chunk area after the two names";
}

TEST(LwReadLwo2, LayersAreSortedByNumberWithParents) {
    LwoWriter w;
    // Layer 2 is written before layer 1, so file order and number order differ and the sorting is
    // really exercised.
    Layer(w, 2, "upper", 1);
    Layer(w, 1, "lower");
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    LwLayer* first = lw_layer_get(l.o, 0);
    LwLayer* second = lw_layer_get(l.o, 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->index, 0);
    EXPECT_STREQ(first->name, "lower");
    EXPECT_EQ(first->parent, -1);
    EXPECT_EQ(second->number, 2);
    EXPECT_EQ(second->index, 1);
    // The parent is a layer number, not a position: 1 means the layer numbered 1, "lower", whose
    // index is 0. A layer without a parent has -1.
    EXPECT_EQ(second->parent, 1);
}

TEST(LwReadLwo2, CurvesGoToTheirOwnKind) {
    LwoWriter w;
    Layer(w, 1);
    lwfix::CubePoints(w);
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    // The corner count sits in the low ten bits and the flags in the six above. 2 | (1 << 10) is
    // 1026, which reads back as 2 corners and flags 1; the second curve has plain 2, so no flags.
    w.Begin("POLS").Id("CURV").U2(2 | (1 << 10)).Vx(3).Vx(4).U2(2).Vx(5).Vx(6).End();
    w.Begin("POLS").Id("XXXX").U2(1).Vx(7).End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    // Counts and indexes apply to the selected kind only, so polygon 0 here is the first curve,
    // while polygon 0 after the next selection is a face.
    lw_layer_select_kind(l.o, kLwKindCurv);
    ASSERT_EQ(lw_polygon_count(l.o), 2);
    EXPECT_EQ(lw_polygon_get(l.o, 0)->flags, 1u);
    lw_layer_select_kind(l.o, kLwKindFace);
    ASSERT_EQ(lw_polygon_count(l.o), 1) << "an unknown kind replaces FACE, CURV leaves it alone";
    EXPECT_EQ(lw_polygon_get(l.o, 0)->points[0], 7);
}

TEST(LwReadLwo2, PolygonTagsNameSurfacesAndParts) {
    LwoWriter w;
    w.Begin("TAGS").S0("Hull").S0("Wing").End();
    Layer(w, 1);
    lwfix::CubePoints(w);
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).U2(3).Vx(2).Vx(3).Vx(4).End();
    // The second number of each pair is a position in TAGS: both polygons get tag 0, "Hull". The
    // PART chunk then gives tag 1, "Wing", to polygon 1 alone, which is why polygon 0 has no part
    // value below.
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).Vx(1).U2(0).End();
    w.Begin("PTAG").Id("PART").Vx(1).U2(1).End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    EXPECT_EQ(lw_surface_count(l.o), 1) << "a tag with no SURF chunk still gets a stored surface";
    EXPECT_NE(lw_surface_find(l.o, "Hull"), nullptr);
    EXPECT_EQ(lw_tag_get(l.o, 1)->type, lw_id("PART"));
    LwPolygonTagMap* part = lw_ptag_next(l.o, nullptr, lw_id("PART"));
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(lw_ptag_value(l.o, part, 1)->text, "Wing");
    EXPECT_EQ(lw_ptag_value(l.o, part, 0), nullptr);
}

TEST(LwReadLwo2, ClipsGetTheirDisplayName) {
    LwoWriter w;
    w.Begin("CLIP").U4(1).BeginSub("STIL").S0("images/wood.tga").End().End();
    w.Begin("CLIP")
        .U4(2)
        .BeginSub("ISEQ")
        .U1(3)
        .U1(0)
        .I2(0)
        .I2(0)
        .I2(1)
        .I2(5)
        .S0("seq/frame")
        .S0(".tga")
        .End()
        .End();
    w.Begin("ENVL").U2(1).BeginSub("KEY ").F4(0).F4(1).End().End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    ASSERT_EQ(lw_clip_count(l.o), 2);
    EXPECT_STREQ(lw_clip_get(l.o, 0)->fileName, "images\\wood.tga");
    // A sequence is shown as its prefix plus a fixed suffix; the ".tga" ending is left out.
    // Slashes become backslashes, as they do for a still image.
    EXPECT_STREQ(lw_clip_get(l.o, 1)->fileName, "seq\\frame (sequence)");
    EXPECT_EQ(lw_clip_next_id(l.o), 3);
    // The lookup ignores case and returns the index number stored in the file, 1, rather than the
    // clip's position in the list, which is 0.
    EXPECT_EQ(lw_clip_find_name(l.o, "IMAGES\\WOOD.TGA"), 1);
    ASSERT_EQ(lw_envelope_count(l.o), 1);
    // The two-byte envelope index is not kept. What remains is the KEY sub-chunk: 4 bytes of id, 2
    // of size and two floats of 4, together 14.
    EXPECT_EQ(lw_envelope_get(l.o, 0)->chunk.size(), 14u);
}

TEST(LwReadLwo2, VertexMapsKeepTheirRecords) {
    LwoWriter w;
    Layer(w, 1);
    lwfix::CubePoints(w);
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    // Only points 0 and 2 have records, so the count is 2 and asking for point 1 must give null
    // instead of a default value.
    w.Begin("VMAP").Id("TXUV").U2(2).S0("uv").Vx(0).F4(0.25f).F4(0.5f).Vx(2).F4(1).F4(1).End();
    // Same type and name as the VMAP, but for one corner of one polygon. The two are looked up
    // separately, so 0.75 here must not overwrite the 0.25 stored for point 0.
    w.Begin("VMAD").Id("TXUV").U2(2).S0("uv").Vx(0).Vx(0).F4(0.75f).F4(0.5f).End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    LwVertexMap* m = lw_vmap_find(l.o, lw_id("TXUV"), "uv");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Count(), 2);
    const float* v = lw_vmap_value(l.o, m, 0);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    EXPECT_EQ(lw_vmap_value(l.o, m, 1), nullptr);
    LwDiscVertexMap* d = lw_vmad_find(l.o, lw_id("TXUV"), "uv");
    ASSERT_NE(d, nullptr);
    const float* dv = lw_vmad_value(l.o, d, 0, 0);
    ASSERT_NE(dv, nullptr);
    EXPECT_FLOAT_EQ(dv[0], 0.75f);
}

// The size field says 1 although the chunk takes 2 bytes in the file. A reader that trusted the
// size alone would read the next chunk header one byte early and miss the layer and its points.
TEST(LwReadLwo2, OddSizedChunksSkipTheirPadByte) {
    LwoWriter w;
    w.Begin("XTRA").U1(7).End(); // body of 1 byte, padded
    Layer(w, 1);
    lwfix::CubePoints(w);
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    EXPECT_EQ(lw_point_count(l.o), 8);
}

// Each malformed file ends with an error number, in bounded time, without reading outside its data.
TEST(LwReadLwo2, MalformedFilesFailCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    {
        LwoWriter w;
        Layer(w, 1);
        lwfix::CubePoints(w);
        // A cube has points 0 to 7, so 8 is the first index out of range. Index faults give the
        // polygon error, while data that runs out gives the format error, as in the case of the
        // polygon cut short.
        w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(8).End();
        cases.push_back({"point index beyond the points", LwoForm("LWO2", w.Bytes()), kLwErrPolygon});
    }
    {
        LwoWriter w;
        Layer(w, 1);
        w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
        cases.push_back({"polygons before points", LwoForm("LWO2", w.Bytes()), kLwErrPolygon});
    }
    {
        LwoWriter w;
        lwfix::CubePoints(w);
        cases.push_back({"points before any layer", LwoForm("LWO2", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w;
        Layer(w, 1);
        w.Begin("SURF").S0("a very long surface name").End();
        auto bytes = LwoForm("LWO2", w.Bytes());
        // Declare the SURF body shorter than its two names.
        LwoWriter fixed;
        fixed.Raw(bytes);
        // Offset of the SURF size field: 12 bytes of form header, 26 for the whole LAYR chunk and
        // 4 for the SURF id, so 42.
        const size_t surfSize = 12 + 26 + 4;
        fixed.PatchU4(surfSize, 8);
        // The form size counts everything after its own 8-byte header: 4 for the form type, 26 for
        // LAYR, 8 for the SURF header and 8 of body, so 46. The file is then cut to 46 + 8 = 54
        // bytes, leaving both sizes consistent. The only thing wrong is the name, which stops
        // after 8 characters with no terminating zero.
        fixed.PatchU4(4, 4 + 26 + 8 + 8);
        auto b = fixed.Bytes();
        b.resize(12 + 26 + 8 + 8);
        cases.push_back({"SURF shorter than its names", b, kLwErrFormat});
    }
    {
        LwoWriter w;
        // A clip index takes four bytes and only two are present.
        w.Begin("CLIP").U2(1).End();
        cases.push_back({"CLIP shorter than its index", LwoForm("LWO2", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w;
        Layer(w, 1);
        auto bytes = LwoForm("LWO2", w.Bytes());
        LwoWriter big;
        // Offset 4 holds the form size. A value this close to the 32-bit limit also catches size
        // sums that would wrap round.
        big.Raw(bytes).PatchU4(4, 0xFFFFFFF0u);
        cases.push_back({"form size beyond the file", big.Bytes(), kLwErrRead});
    }
    {
        auto bytes = lwfix::Cube();
        // The form size still claims the full length, so this is a read error and not a format
        // error.
        bytes.resize(bytes.size() - 30);
        cases.push_back({"truncated file", bytes, kLwErrRead});
    }
    {
        LwoWriter w;
        Layer(w, 1);
        w.Begin("PNTS").Vec(0, 0, 0).End();
        auto bytes = LwoForm("LWO2", w.Bytes());
        LwoWriter big;
        // Here the form size is right and only the PNTS size, at offset 42, is too large. The
        // chunk is checked against the form around it, hence the format error instead of the read
        // error.
        big.Raw(bytes).PatchU4(12 + 26 + 4, 0xFFFFFF00u);
        cases.push_back({"chunk larger than the form", big.Bytes(), kLwErrFormat});
    }
    {
        LwoWriter w;
        // The reader skips a pad byte that is not there and so loses the L of LAYR. It then takes
        // "AYR" and a zero byte as the id and 0x00001200, or 4608, as the size, which runs past
        // the end of the form.
        w.Begin("XTRA").U1(7).End(false); // odd body without its pad byte
        Layer(w, 1);
        cases.push_back({"odd-sized body without pad", LwoForm("LWO2", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w;
        Layer(w, 1);
        lwfix::CubePoints(w);
        w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).End();
        cases.push_back({"polygon cut short", LwoForm("LWO2", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w;
        w.Begin("ENVL").U1(1).End();
        cases.push_back({"ENVL shorter than its index", LwoForm("LWO2", w.Bytes()), kLwErrFormat});
    }
    // Five bytes are less than a form header, yet the answer is the unknown type error and not a
    // read error.
    cases.push_back({"not an IFF file", {'h', 'e', 'l', 'l', 'o'}, kLwErrUnknownType});
    cases.push_back({"LWOB given to the LWO2 reader", LwoForm("LWOB", {}), kLwErrUnknownType});
    for (const Case& c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.result, c.error) << c.what;
    }
}

// Records that name missing points, polygons or tags are dropped; the rest of the file loads.
TEST(LwReadLwo2, OutOfRangeMapRecordsAreSkipped) {
    LwoWriter w;
    w.Begin("TAGS").S0("Only").End();
    Layer(w, 1);
    lwfix::CubePoints(w);
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    // Three records in one chunk: a point that does not exist, a good one, and one with two bytes
    // where a float needs four. LWO2 writes indices from 0xFF00 up in four bytes, so 100000 also
    // checks that the reader steps over a long index and stays aligned for the good record.
    w.Begin("VMAP").Id("WGHT").U2(1).S0("w").Vx(100000).F4(1).Vx(1).F4(0.5f).Vx(2).U2(0).End();
    w.Begin("VMAD").Id("TXUV").U2(2).S0("uv").Vx(0).Vx(9).F4(1).F4(1).Vx(0).Vx(0).F4(2).F4(2).End();
    // Both records are bad in different ways: polygon 0 names tag 5 of a one-entry list, and
    // polygon 7 does not exist although tag 0 does. Neither may create a stored surface, so the
    // surface count stays 0.
    w.Begin("PTAG").Id("SURF").Vx(0).U2(5).Vx(7).U2(0).End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    LwVertexMap* m = lw_vmap_find(l.o, lw_id("WGHT"), "w");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Count(), 1) << "point 100000 skipped, the cut-short last record dropped";
    EXPECT_FLOAT_EQ(*lw_vmap_value(l.o, m, 1), 0.5f);
    LwDiscVertexMap* d = lw_vmad_find(l.o, lw_id("TXUV"), "uv");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(lw_vmad_value(l.o, d, 0, 9), nullptr);
    EXPECT_NE(lw_vmad_value(l.o, d, 0, 0), nullptr);
    EXPECT_EQ(lw_polygon_get(l.o, 0)->surfaceName, nullptr) << "tag 5 does not exist";
    EXPECT_EQ(lw_surface_count(l.o), 0);
}

TEST_F(LwObjectFiles, LoadsFromDiskAndReportsMissingFiles) {
    std::string path = Write("cube.lwo", lwfix::Cube());
    LwObjectDatabase* o = lw_object_load(path.c_str(), nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->format, kLwFormatLwo2);
    EXPECT_STREQ(o->fileName, path.c_str());
    lw_object_free(&o);

    // lw_object_load reports failure only as null. The error number and the file name in detail
    // are available when the caller creates the database and reads into it.
    EXPECT_EQ(lw_object_load((dir_ + "/missing.lwo").c_str(), nullptr), nullptr);
    LwObjectDatabase* r = lw_object_create(0);
    EXPECT_EQ(lw_read_lwo2(r, (dir_ + "/missing.lwo").c_str(), 0), kLwErrOpen);
    EXPECT_STREQ(r->detail, (dir_ + "/missing.lwo").c_str());
    lw_object_free(&r);
}

TEST_F(LwObjectFiles, AFailingStepFailsTheLoadEvenWhenLaterStepsSucceed) {
    // A UV-mapped texture whose map misses a corner: the UV step reports 13; the polygon sort that
    // runs after it must not turn the load into a success.
    LwoWriter w;
    w.Begin("TAGS").S0("T").End();
    Layer(w, 1);
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(0, 1, 0).End();
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).End();
    // Only point 0 of the triangle has a coordinate; corners 1 and 2 have none.
    w.Begin("VMAP").Id("TXUV").U2(2).S0("uv").Vx(0).F4(0).F4(0).End();
    w.Begin("SURF").S0("T").S0("");
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("PROJ").U2(5).End();
    w.BeginSub("VMAP").S0("uv").End();
    w.End();
    w.End();
    std::string path = Write("partial.lwo", LwoForm("LWO2", w.Bytes()));
    LwLoadOptions options;
    options.flags = kLwLoadUvs | kLwLoadSortPolygons;
    LwObjectDatabase* o = lw_object_create(0);
    // With this call the caller keeps the database after a failure and must free it, whereas
    // lw_object_load returns null and leaves nothing to free.
    EXPECT_EQ(lw_object_load_format(o, path.c_str(), kLwFormatLwo2, &options), kLwErrUvTexture);
    lw_object_free(&o);
    EXPECT_EQ(lw_object_load(path.c_str(), &options), nullptr);
    // The same file loads once the coordinate step is left out, which shows that the errors above
    // come from that step and not from reading the file.
    options.flags = kLwLoadSortPolygons;
    o = lw_object_load(path.c_str(), &options);
    EXPECT_NE(o, nullptr);
    lw_object_free(&o);
}

TEST_F(LwObjectFiles, SavingAlwaysFails) {
    std::string path = Write("cube.lwo", lwfix::Cube());
    LwObjectDatabase* o = lw_object_load(path.c_str(), nullptr);
    ASSERT_NE(o, nullptr);
    // The error depends on the path: an existing file gives the write error, and a name not yet on
    // disk gives the open error.
    EXPECT_EQ(lw_object_save(o, path.c_str(), kLwFormatLwo2, 0), kLwErrWrite);
    EXPECT_EQ(lw_object_save(o, (dir_ + "/new.lwo").c_str(), kLwFormatLwo2, 0), kLwErrOpen);
    lw_object_free(&o);
}

} // namespace

namespace {

// The engine's own load: coordinates, normals, triangles and the polygon sort in one pass.
TEST_F(LwObjectFiles, EngineOptionsGiveTrianglesWithNormalsAndCoordinates) {
    LwoWriter w;
    w.Begin("TAGS").S0("T").End();
    w.Begin("CLIP").U4(1).BeginSub("STIL").S0("images/ship.tga").End().End();
    Layer(w, 1);
    // Point 3 lies inside the square's outline, so the pentagon is concave there and cannot simply
    // be cut into a fan from any corner.
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0.5f, 0.4f, 0).Vec(0, 1, 0).End();
    w.Begin("POLS").Id("FACE").U2(5).Vx(0).Vx(1).Vx(2).Vx(3).Vx(4).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).End();
    w.Begin("VMAP").Id("TXUV").U2(2).S0("uv");
    // u is a tenth of the point's number, so a coordinate tells which point it belongs to. A
    // corner on point 3 must show 0.3 wherever triangulation and sorting have moved it.
    for (int i = 0; i < 5; ++i)
        w.Vx(uint32_t(i)).F4(0.1f * i).F4(0.2f * i);
    w.End();
    w.Begin("SURF").S0("T").S0("");
    w.BeginSub("SMAN").F4(1.5620f).End();
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("PROJ").U2(5).End();
    w.BeginSub("IMAG").Vx(1).End();
    w.BeginSub("VMAP").S0("uv").End();
    w.End();
    w.End();
    std::string path = Write("ship.lwo", LwoForm("LWO2", w.Bytes()));
    LwLoadOptions options;
    options.flags = 0x0F;
    options.channelMask = 3;
    options.projectionFlags = 2;
    LwObjectDatabase* o = lw_object_load(path.c_str(), &options);
    ASSERT_NE(o, nullptr);
    // A polygon of n corners splits into n - 2 triangles: 5 - 2 = 3.
    ASSERT_EQ(lw_polygon_count(o), 3);
    for (int i = 0; i < 3; ++i) {
        LwPolygon* p = lw_polygon_get(o, i);
        EXPECT_EQ(p->index, i);
        ASSERT_EQ(p->CornerCount(), 3);
        ASSERT_EQ(p->normals.size(), 3u);
        // selectedSet is used as an index into cornerSets below, so a negative value has to stop
        // the test here.
        ASSERT_GE(p->selectedSet, 0);
        for (int c = 0; c < 3; ++c) {
            const LwTexCoord* t = lw_uv_get(o, p->cornerSets[size_t(p->selectedSet)].uvs[size_t(c)]);
            ASSERT_NE(t, nullptr);
            EXPECT_NEAR(t->u, 0.1 * p->points[size_t(c)], 1e-6) << "coordinates follow their corners";
            // The polygon is flat, so smoothing has nothing to bend and each corner normal must
            // agree with the face normal.
            EXPECT_NEAR(lw_normal_get(o, p->normals[size_t(c)])->z, p->faceNormal[2], 1e-9);
        }
    }
    // Three triangles have 9 corners, but corners on the same point share one entry, leaving one
    // for each of the 5 points.
    EXPECT_EQ(lw_uv_count(o), 5) << "shared at each point";
    lw_object_free(&o);
}

} // namespace

namespace {

// A bumpy grid of quads under a smoothed, a flat and a textured surface, with a concave hexagon, a
// pentagon, a quad that repeats a corner, a triangle and a line beside it. Polygon i is on surface
// i mod 3; every polygon runs anticlockwise seen from +z.
struct MixedShape {
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<uint32_t>> polygons;
};
// The order must match the TAGS chunk in MixedObject, because polygon i is given tag i % 3 and the
// tests turn names back into these positions.
const char* const kMixedSurfaces[] = {"Smooth", "Flat", "Tex"};

// Gives 9 x 7 = 63 grid points followed by 11 outline points, and 48 quads followed by 5 other
// polygons. Both orders matter: polygons refer to points by position, and a polygon's position
// decides its surface.
MixedShape MixedShapeOf() {
    constexpr int kAcross = 8, kDown = 6;
    MixedShape shape;
    for (int y = 0; y <= kDown; ++y)
        for (int x = 0; x <= kAcross; ++x)
            shape.points.push_back({float(x), float(y), float((x * 7 + y * 3) % 5) * 0.3f});
    // An L-shaped hexagon, then a pentagon.
    const float outline[][2] = {{0, 0}, {3, 0}, {3, 1},    {1, 1},    {1, 3},   {0, 3},
                                {5, 0}, {6, 0}, {6.5f, 1}, {5.5f, 2}, {4.5f, 1}};
    for (auto& p : outline)
        shape.points.push_back({p[0], p[1], -2});
    // Index of the first outline point, 63: the hexagon uses 63 to 68 and the pentagon 69 to 73.
    const uint32_t grid = (kAcross + 1) * (kDown + 1);
    auto& polygons = shape.polygons;
    for (uint32_t y = 0; y < kDown; ++y)
        for (uint32_t x = 0; x < kAcross; ++x) {
            // Lower left corner of the cell. For x = 2, y = 1 it is 11, and the quad is 11, 12,
            // 21, 20, which runs anticlockwise.
            const uint32_t p = y * (kAcross + 1) + x;
            polygons.push_back({p, p + 1, p + kAcross + 2, p + kAcross + 1});
        }
    polygons.push_back({grid, grid + 1, grid + 2, grid + 3, grid + 4, grid + 5});
    polygons.push_back({grid + 6, grid + 7, grid + 8, grid + 9, grid + 10});
    // The repeated corner leaves a quad that covers only the triangle 0, 1, 9, so triangulation
    // meets an edge of zero length.
    polygons.push_back({0, 1, 1, kAcross + 1});
    polygons.push_back({grid + 1, grid + 2, grid + 3});
    // Two corners make a line. It has no area and cannot be triangulated, so it has to pass
    // through the steps as it is.
    polygons.push_back({grid + 4, grid + 5});
    return shape;
}

std::vector<uint8_t> MixedObject() {
    const MixedShape shape = MixedShapeOf();
    const auto& polygons = shape.polygons;
    LwoWriter w;
    w.Begin("TAGS").S0("Smooth").S0("Flat").S0("Tex").End();
    w.Begin("CLIP").U4(1).BeginSub("STIL").S0("images/grid.tga").End().End();
    Layer(w, 1);
    w.Begin("PNTS");
    for (auto& p : shape.points)
        w.Vec(p[0], p[1], p[2]);
    w.End();
    w.Begin("POLS").Id("FACE");
    for (auto& polygon : polygons) {
        w.U2(uint16_t(polygon.size()));
        for (uint32_t c : polygon)
            w.Vx(c);
    }
    w.End();
    w.Begin("PTAG").Id("SURF");
    for (uint32_t i = 0; i < polygons.size(); ++i)
        w.Vx(i).U2(uint16_t(i % 3));
    w.End();
    w.Begin("SURF").S0("Smooth").S0("");
    w.BeginSub("COLR").Vec(0.8f, 0.7f, 0.6f).Vx(0).End();
    w.BeginSub("SMAN").F4(0.6f).End();
    w.End();
    // This surface has no SMAN sub-chunk, unlike the other two, so the shape has unsmoothed faces
    // next to smoothed ones.
    w.Begin("SURF").S0("Flat").S0("");
    w.BeginSub("COLR").Vec(0.2f, 0.3f, 0.4f).Vx(0).End();
    w.End();
    w.Begin("SURF").S0("Tex").S0("");
    w.BeginSub("SMAN").F4(1.2f).End();
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("TMAP");
    // Centre (4, 3) with size 8 by 6 spans x from 0 to 8 and y from 0 to 6, exactly the extent of
    // the grid. This texture is projected along an axis and needs no vertex map.
    w.BeginSub("CNTR").Vec(4, 3, 0).Vx(0).End();
    w.BeginSub("SIZE").Vec(8, 6, 2).Vx(0).End();
    w.End();
    w.BeginSub("PROJ").U2(0).End();
    w.BeginSub("AXIS").U2(2).End();
    w.BeginSub("IMAG").Vx(1).End();
    w.End();
    w.End();
    return LwoForm("LWO2", w.Bytes());
}

// FNV-1a over everything a load leaves in the first layer's faces and tables, bit for bit.
class LoadDigest {
public:
    // Hashes the raw bytes of the value, so T must have no padding, whose content is not defined.
    // That is why callers copy fields into arrays of one type instead of passing whole structures.
    // It also makes 0.0 and -0.0 differ.
    template <class T> void Add(const T& value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        for (size_t i = 0; i < sizeof value; ++i)
            hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ull;
    }
    template <class Array> void AddArray(const Array& values) {
        // The length goes in first so that moving a value from one list to the next changes the
        // digest: {1, 2} then {} must not hash like {1} then {2}.
        Add(uint64_t(values.size()));
        for (int32_t v : values)
            Add(v);
    }
    // Leaves layer 0 and the face kind selected on the object. The hash carries on from its
    // current state, so use a fresh LoadDigest for each object. The order of the Add calls is part
    // of the result: reordering, adding or dropping one invalidates the stored digests.
    uint64_t Of(LwObjectDatabase* o) {
        LwLayer* l = o->firstLayer;
        lw_layer_select(o, 0);
        lw_layer_select_kind(o, kLwKindFace);
        Add(uint64_t(l->points.size()));
        for (const LwPoint& p : l->points)
            Add(std::array<double, 3>{p.x, p.y, p.z});
        Add(uint64_t(l->normals.size()));
        for (const LwNormal& n : l->normals)
            Add(std::array<double, 3>{n.x, n.y, n.z});
        Add(uint64_t(l->uvs.size()));
        for (const LwTexCoord& t : l->uvs)
            Add(std::array<double, 3>{t.u, t.v, t.w});
        Add(uint64_t(l->Polygons().size()));
        for (const LwPolygon& p : l->Polygons()) {
            Add(std::array<int32_t, 5>{p.index, p.surfaceIndex, int32_t(p.flags), p.selectedSet, p.edge});
            AddArray(p.points);
            AddArray(p.normals);
            AddArray(p.colours);
            Add(uint64_t(p.cornerSets.size()));
            for (const LwCornerSet& s : p.cornerSets) {
                Add(std::array<uint16_t, 2>{s.channelMask, s.layer});
                AddArray(s.uvs);
            }
            Add(std::array<double, 3>{p.faceNormal[0], p.faceNormal[1], p.faceNormal[2]});
            // Hashes the length of the name, since the pointer differs from run to run. The
            // fixture's names have lengths 6, 4 and 3, so they stay distinct, and 99 marks a
            // missing name.
            Add(uint64_t(p.surfaceName ? std::string(p.surfaceName).size() : 99));
        }
        for (const LwPolygonTagMap& m : l->Ptags()) {
            Add(m.type);
            AddArray(m.polygons);
            AddArray(m.tags);
        }
        return hash_;
    }

private:
    uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The loads of a mixed object give what they gave before their tables and passes were reworked for
// speed: the digests were taken from that earlier code.
TEST_F(LwObjectFiles, LoadsOfAMixedObjectKeepEveryBit) {
    const std::string path = Write("mixed.lwo", MixedObject());
    LwLoadOptions engine;
    engine.flags = 0x0F;
    engine.channelMask = 3;
    engine.projectionFlags = 2;
    LwLoadOptions edgesAndColours;
    edgesAndColours.flags = 0x3F;
    const struct {
        const char* what;
        const LwLoadOptions* options;
        bool triangulate; // afterwards, as qfdata lwo does
        uint64_t digest;
    } cases[] = {
        {"as read", nullptr, false, 1643295590627208253ull},
        {"read, then triangulated", nullptr, true, 17856787631872678625ull},
        {"the engine's options", &engine, false, 4426300398138918999ull},
        {"every step", &edgesAndColours, false, 5763124729535465011ull},
    };
    for (const auto& c : cases) {
        LwObjectDatabase* o = lw_object_load(path.c_str(), c.options);
        ASSERT_NE(o, nullptr) << c.what;
        if (c.triangulate) {
            // Triangulation works on the current selection, so the faces of the first layer are
            // chosen before the call.
            lw_layer_select(o, 0);
            lw_layer_select_kind(o, kLwKindFace);
            lw_triangulate(o, 0);
        }
        EXPECT_EQ(LoadDigest().Of(o), c.digest) << c.what;
        if (c.options == &engine) {
            // The fixture reaches the shared coordinates and the smoothing on both sides of its angle.
            EXPECT_GT(lw_uv_count(o), 0) << c.what;
            // More normals than points means that some point carries several, so smoothing was
            // broken somewhere. Fewer than three per polygon means that some corners share one, so
            // smoothing also took place.
            EXPECT_GT(lw_normal_count(o), lw_point_count(o)) << c.what;
            EXPECT_LT(lw_normal_count(o), 3 * lw_polygon_count(o)) << c.what;
        }
        lw_object_free(&o);
    }
}


// Twice the signed area of a polygon's outline seen from +z.
double TwiceAreaXY(const std::vector<std::array<double, 3>>& corners) {
    double sum = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto& a = corners[i];
        const auto& b = corners[(i + 1) % corners.size()];
        sum += a[0] * b[1] - b[0] * a[1];
    }
    return sum;
}

// What the digests above stand for, worked out from the shape itself: the points as written, the
// polygons with their corners and surfaces, triangles that tile each polygon without turning it
// over, and the engine's face and corner normals.
TEST_F(LwObjectFiles, LoadsOfAMixedObjectGiveItsShape) {
    const MixedShape shape = MixedShapeOf();
    const std::string path = Write("mixed.lwo", MixedObject());
    const auto cornersOf = [](LwObjectDatabase* o, const LwPolygon& p) {
        std::vector<std::array<double, 3>> corners;
        for (int32_t c : p.points) {
            const LwPoint* point = lw_point_get(o, c);
            corners.push_back({point->x, point->y, point->z});
        }
        return corners;
    };
    // The outline area on each surface, from the shape.
    double expectedArea[3] = {};
    for (size_t i = 0; i < shape.polygons.size(); ++i) {
        std::vector<std::array<double, 3>> corners;
        for (uint32_t c : shape.polygons[i])
            corners.push_back({shape.points[c][0], shape.points[c][1], shape.points[c][2]});
        // Signed areas add up, so triangles that tile an outline must reach the same sum. The
        // L-shaped hexagon contributes 10, and the line contributes 0 because its two terms
        // cancel, which is why it can be skipped later.
        expectedArea[i % 3] += TwiceAreaXY(corners);
    }
    // Returns the position in kMixedSurfaces, or -1 for a polygon with no name or an unknown one.
    // Callers must check for -1 before using it as an array index.
    const auto surfaceNumber = [](const LwPolygon& p) {
        for (int s = 0; s < 3; ++s)
            if (p.surfaceName != nullptr && std::string(p.surfaceName) == kMixedSurfaces[s])
                return s;
        return -1;
    };

    {
        SCOPED_TRACE("as read");
        LwObjectDatabase* o = lw_object_load(path.c_str(), nullptr);
        ASSERT_NE(o, nullptr);
        lw_layer_select(o, 0);
        lw_layer_select_kind(o, kLwKindFace);
        ASSERT_EQ(lw_point_count(o), int(shape.points.size()));
        for (size_t i = 0; i < shape.points.size(); ++i) {
            const LwPoint* p = lw_point_get(o, int(i));
            // Exact comparison is intended: a float converts to double without loss, so any
            // difference means the reader changed the value.
            EXPECT_EQ(p->x, shape.points[i][0]) << i;
            EXPECT_EQ(p->y, shape.points[i][1]) << i;
            EXPECT_EQ(p->z, shape.points[i][2]) << i;
        }
        ASSERT_EQ(lw_polygon_count(o), int(shape.polygons.size()));
        for (size_t i = 0; i < shape.polygons.size(); ++i) {
            const LwPolygon* p = lw_polygon_get(o, int(i));
            std::vector<uint32_t> corners(p->points.begin(), p->points.end());
            EXPECT_EQ(corners, shape.polygons[i]) << i;
            EXPECT_EQ(surfaceNumber(*p), int(i % 3)) << i;
        }
        EXPECT_EQ(lw_surface_count(o), 3);
        lw_object_free(&o);
    }

    LwLoadOptions engineOptions;
    engineOptions.flags = 0x0F;
    engineOptions.channelMask = 3;
    engineOptions.projectionFlags = 2;
    for (const bool byEngine : {false, true}) {
        SCOPED_TRACE(byEngine ? "the engine's options" : "read, then triangulated");
        LwObjectDatabase* o = lw_object_load(path.c_str(), byEngine ? &engineOptions : nullptr);
        ASSERT_NE(o, nullptr);
        lw_layer_select(o, 0);
        lw_layer_select_kind(o, kLwKindFace);
        // The engine's options already include triangulation; only the plain load needs the
        // separate call.
        if (!byEngine)
            lw_triangulate(o, 0);
        double area[3] = {};
        for (int i = 0; i < lw_polygon_count(o); ++i) {
            const LwPolygon& p = *lw_polygon_get(o, i);
            const int surface = surfaceNumber(p);
            ASSERT_GE(surface, 0) << i;
            const auto corners = cornersOf(o, p);
            if (p.CornerCount() < 3)
                continue; // the line
            ASSERT_EQ(p.CornerCount(), 3) << i;
            const double twice = TwiceAreaXY(corners);
            // The small margin allows for rounding and for triangles of zero area, such as one
            // from the quad with the repeated corner.
            EXPECT_GE(twice, -1e-9) << "triangle " << i << " turned over";
            area[surface] += twice;
            // twice equals the z part of the cross product below, so passing this test keeps
            // length above zero for the division.
            if (!byEngine || twice < 1e-9)
                continue;
            // The face normal: (p1 - p0) x (p2 - p0), made unit; every corner has a unit normal.
            const auto& a = corners[0];
            const auto& b = corners[1];
            const auto& c = corners[2];
            double cross[3] = {(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
                               (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
                               (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])};
            const double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(p.faceNormal[k], cross[k] / length, 1e-9) << i;
            ASSERT_EQ(p.normals.size(), 3u) << i;
            for (int32_t n : p.normals) {
                const LwNormal* m = lw_normal_get(o, n);
                ASSERT_NE(m, nullptr) << i;
                EXPECT_NEAR(m->x * m->x + m->y * m->y + m->z * m->z, 1.0, 1e-6) << i;
            }
        }
        for (int s = 0; s < 3; ++s)
            EXPECT_NEAR(area[s], expectedArea[s], 1e-6) << kMixedSurfaces[s];
        lw_object_free(&o);
    }
}

} // namespace
