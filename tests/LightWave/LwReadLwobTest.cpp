/*
 * Builds LWOB files in memory chunk by chunk and checks what the reader makes of them: result
 * codes, polygons, curves and surface values. Base gives the points and surface names that the
 * other chunks refer to, a test appends its own chunks, and LwoForm wraps the bytes for Loaded,
 * which creates a database and reads into it at once. A test therefore checks the result before it
 * looks into the database. The last test goes by way of a real file and lw_object_load instead.
 */
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Points of a unit square and a fifth point, surfaces "Red" and "Blue".
LwoWriter Base() {
    LwoWriter w;
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0, 1, 0).Vec(2, 2, 0).End();
    // The order of the names sets the surface numbers: in POLS and CRVS 1 means "Red" and 2 means
    // "Blue", while surfaceIndex counts from 0.
    w.Begin("SRFS").S0("Red").S0("Blue").End();
    return w;
}

// The database exists before the constructor body reads into it, and the destructor frees it
// whether or not the read succeeded.
struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    int result;
    explicit Loaded(const std::vector<uint8_t>& bytes) {
        result = lw_read_lwob_memory(o, "objects\\old.lwo", bytes.data(), bytes.size());
    }
    ~Loaded() { lw_object_free(&o); }
};

TEST(LwReadLwob, PolygonsDetailsAndCurves) {
    LwoWriter w = Base();
    w.Begin("POLS");
    // A negative surface number announces detail polygons: -2 stands for surface 2, and the 1
    // after it is the number of details.
    w.U2(3).U2(0).U2(1).U2(2).I2(-2).U2(1); // surface 2 with one detail polygon
    w.U2(3).U2(0).U2(2).U2(3).U2(1);        // the detail polygon, surface 1
    w.U2(2).U2(1).U2(2).U2(4).U2(2);        // one short: word 4 > 2 surfaces is a corner
    w.End();
    w.Begin("CRVS").U2(2).U2(0).U2(4).U2(1).U2(3).End();
    w.Begin("SURF")
        .S0("Red")
        .BeginSub("COLR")
        .U1(200)
        .U1(100)
        .U1(50)
        .U1(0)
        .End()
        .BeginSub("FLAG")
        .U2(0x104)
        .End()
        .End();
    Loaded l(LwoForm("LWOB", w.Bytes()));
    ASSERT_EQ(l.result, kLwOk);
    EXPECT_EQ(l.o->format, kLwFormatLwob);
    EXPECT_STREQ(lw_layer_get(l.o, 0)->name, "objects\\old.lwo");
    // The detail polygon counts as a polygon of its own, directly after its parent.
    ASSERT_EQ(lw_polygon_count(l.o), 3);
    EXPECT_STREQ(lw_polygon_get(l.o, 0)->surfaceName, "Blue");
    EXPECT_EQ(lw_polygon_get(l.o, 0)->surfaceIndex, 1);
    EXPECT_STREQ(lw_polygon_get(l.o, 1)->surfaceName, "Red");
    // The count said 2, but the word 4 became the third corner and the 2 after it the surface.
    EXPECT_EQ(lw_polygon_get(l.o, 2)->points, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_STREQ(lw_polygon_get(l.o, 2)->surfaceName, "Blue");
    // Curves are kept as a separate kind, and the polygon calls work on the selected one.
    lw_layer_select_kind(l.o, kLwKindCurv);
    ASSERT_EQ(lw_polygon_count(l.o), 1);
    EXPECT_EQ(lw_polygon_get(l.o, 0)->flags, 3u);
    EXPECT_STREQ(lw_polygon_get(l.o, 0)->surfaceName, "Red");
    LwRuntimeSurface* red = lw_rsurf_get(l.o, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(red->colour.r, 200 / 255.0, 1e-6);
    EXPECT_TRUE(red->flagsA & kLwSurfSmoothing);
    EXPECT_TRUE(red->flagsA & kLwSurfDoubleSided);
}

TEST(LwReadLwob, GlossinessBecomesSpecularPower) {
    // Both pairs lie on 1.2 * glos - 25.6: 64 gives 76.8 - 25.6 = 51.2. Zero gives a negative
    // power, which is not clamped.
    for (auto [glos, power] : {std::pair{64, 51.2f}, std::pair{0, -25.6f}}) {
        LwoWriter w = Base();
        w.Begin("SURF").S0("Red").BeginSub("GLOS").U2(uint16_t(glos)).End().End();
        Loaded l(LwoForm("LWOB", w.Bytes()));
        ASSERT_EQ(l.result, kLwOk);
        EXPECT_NEAR(lw_rsurf_get(l.o, 0)->specularPower, power, 1e-4);
    }
}

TEST(LwReadLwob, MalformedFilesFailCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    {
        LwoWriter w;
        w.Begin("PNTS").Vec(0, 0, 0).End();
        w.Begin("POLS").U2(1).U2(0).U2(1).End();
        cases.push_back({"polygons before surfaces", LwoForm("LWOB", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w = Base();
        w.Begin("POLS").I2(-3).U2(0).U2(1).End();
        cases.push_back({"negative corner count", LwoForm("LWOB", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w = Base();
        w.Begin("POLS").U2(40).U2(0).U2(1).End();
        cases.push_back({"corner count beyond the body", LwoForm("LWOB", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w = Base();
        // After corners 0 and 1 the 9 is no valid surface, so it is taken as a corner, and no word
        // is left for the surface.
        w.Begin("POLS").U2(2).U2(0).U2(1).U2(9).End();
        cases.push_back({"repair runs off the end", LwoForm("LWOB", w.Bytes()), kLwErrFormat});
    }
    {
        LwoWriter w = Base();
        // The layout is whole, but there are five points and no point 7, hence the polygon error
        // instead of the format error.
        w.Begin("POLS").U2(3).U2(0).U2(1).U2(7).U2(1).End();
        cases.push_back({"corner beyond the points", LwoForm("LWOB", w.Bytes()), kLwErrPolygon});
    }
    {
        LwoWriter w = Base();
        w.Begin("CRVS").U2(3).U2(0).U2(1).End();
        cases.push_back({"curve cut short", LwoForm("LWOB", w.Bytes()), kLwErrFormat});
    }
    {
        auto bytes = LwoForm("LWOB", Base().Bytes());
        // The sizes written in the file still announce the full length, so the reader runs out of
        // bytes.
        bytes.resize(bytes.size() - 3);
        cases.push_back({"truncated", bytes, kLwErrRead});
    }
    cases.push_back({"an LWO2 file", lwfix::Cube(), kLwErrUnknownType});
    cases.push_back({"header cut short", {'F', 'O', 'R', 'M', 0, 0}, kLwErrRead});
    for (const Case& c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.result, c.error) << c.what;
    }
}

TEST(LwReadLwob, ObjectLoadFallsBackToLwob) {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/lwobXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/old.lwo";
    LwoWriter w = Base();
    w.Begin("POLS").U2(3).U2(0).U2(1).U2(2).U2(1).End();
    ASSERT_TRUE(LwoWriteFile(path, LwoForm("LWOB", w.Bytes())));
    lw_set_file_opener(lw_open_disk_file);
    LwLoadOptions options;
    options.flags = kLwLoadNormals | kLwLoadSortPolygons | kLwLoadTriangulate | kLwLoadUvs;
    LwObjectDatabase* o = lw_object_load(path.c_str(), &options);
    // The opener is shared state; it is reset before the checks so that a failed load does not
    // leave it set for later tests.
    lw_set_file_opener(nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->format, kLwFormatLwob);
    EXPECT_EQ(lw_normal_count(o), 1);
    lw_object_free(&o);
    // rmdir removes empty folders only, so the file goes first.
    unlink(path.c_str());
    rmdir(pattern);
}

} // namespace
