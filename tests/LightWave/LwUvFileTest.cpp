/*
 * Loads texture coordinates from a .uv text file that sits beside the object file. The fixture
 * reads a small object from memory under a path in a temporary directory, a test writes obj.uv
 * there, and lw_load_uv finds it through the object's name. The tests cover the line-based version
 * 1 layout, the keyword-based version 4, the messages for bad files and the flags that select
 * colours, normals and sharing. The last two reach the same loader through lw_make_uvs and through
 * a complete object load.
 */
#include "LightWave/LwUvFile.h"
#include "LightWave/LwClip.h"
#include "LightWave/LwColours.h"
#include "LightWave/LwEdges.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwUv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A quad of surface "A" and a triangle of surface "B" sharing points 1 and 2.
std::vector<uint8_t> QuadAndTriangle() {
    LwoWriter w;
    w.Begin("TAGS").S0("A").S0("B").End();
    lwfix::Layer(w, 1);
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0, 1, 0).Vec(2, 0, 0).End();
    // Each polygon is a corner count followed by point indices. The triangle lists points 1, 4 and
    // 2, so its corner 0 is the quad's corner 1 and its corner 2 is the quad's corner 2.
    w.Begin("POLS").Id("FACE").U2(4).Vx(0).Vx(1).Vx(2).Vx(3).U2(3).Vx(1).Vx(4).Vx(2).End();
    // Pairs of polygon and tag index: polygon 0 gets "A" and polygon 1 gets "B", following the
    // order in TAGS.
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).Vx(1).U2(1).End();
    w.Begin("SURF").S0("A").S0("").BeginSub("COLR").Vec(1, 0, 0).Vx(0).End().End();
    w.Begin("SURF").S0("B").S0("").BeginSub("COLR").Vec(0, 1, 0).Vx(0).End().End();
    return LwoForm("LWO2", w.Bytes());
}

class LwUvFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal
        // pointer.
        char pattern[] = "/tmp/lwuvXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The side file is read through this opener, which is shared by the whole program and is
        // therefore reset in TearDown.
        lw_set_file_opener(lw_open_disk_file);
        auto bytes = QuadAndTriangle();
        o_ = lw_object_create(0);
        // The bytes come from memory and no obj.lwo exists on disk yet. The path matters only
        // because the side file's name is derived from it.
        ASSERT_EQ(lw_read_lwo2_memory(o_, (dir_ + "/obj.lwo").c_str(), bytes.data(), bytes.size()), kLwOk);
    }
    void TearDown() override {
        lw_object_free(&o_);
        lw_set_file_opener(nullptr);
        // rmdir removes only an empty directory, so the files go first. A test may not have
        // created both, and the results are ignored.
        unlink((dir_ + "/obj.uv").c_str());
        unlink((dir_ + "/obj.lwo").c_str());
        rmdir(dir_.c_str());
    }
    void Write(const std::string& text) {
        ASSERT_TRUE(LwoWriteFile(dir_ + "/obj.uv", std::vector<uint8_t>(text.begin(), text.end())));
    }
    std::string FileName() const { return dir_ + "/obj.uv"; }
    // The coordinate of a corner through the polygon's selected set; w < 0 when it has none.
    LwTexCoord Corner(int polygon, int corner) {
        // The corner must be below the polygon's corner count. A missing polygon, no selected set
        // and an unknown coordinate index all give the same w of -1.
        LwPolygon* p = lw_polygon_get(o_, polygon);
        if (!p || p->selectedSet < 0)
            return {nullptr, 0, 0, -1};
        const LwTexCoord* t = lw_uv_get(o_, p->cornerSets[size_t(p->selectedSet)].uvs[size_t(corner)]);
        return t ? *t : LwTexCoord{nullptr, 0, 0, -1};
    }
    std::string dir_;
    LwObjectDatabase* o_ = nullptr;
};

TEST_F(LwUvFile, VersionOneGivesCoordinatesOnlyToSurfacesWithAnImage) {
    // All surface names come first, then one image per surface in the same order, so A gets
    // images/a.tga and B gets NULL. Polygons follow as an index and a corner count, then one line
    // of u, v and w per corner. Blank lines, comments and a carriage return at a line's end are
    // passed over.
    Write("1\n"
          "# surfaces\n"
          "2\n"
          "A\r\n"
          "\n"
          "B\n"
          "images/a.tga\n"
          "NULL\n"
          "2\n"
          "0 4\n"
          "0 0 1\n"
          "1 0.25 1\n"
          "1 1 1\n"
          "# comment inside a polygon\n"
          "0 1 0.5\n"
          "1 3\n"
          "9 9 9\n"
          "9 9 9\n"
          "9 9 9\n");
    ASSERT_EQ(lw_load_uv(o_, 0), kLwOk);
    // Only the quad's four corners count; the triangle's three lines are read to get past them but
    // not kept.
    EXPECT_EQ(lw_uv_count(o_), 4);
    EXPECT_DOUBLE_EQ(Corner(0, 1).u, 1.0);
    EXPECT_DOUBLE_EQ(Corner(0, 1).v, 0.75) << "stored as 1 - v";
    EXPECT_DOUBLE_EQ(Corner(0, 3).w, 0.5);
    EXPECT_LT(Corner(1, 0).w, 0) << "surface B has no image";

    LwStoredSurface* a = lw_surface_find(o_, "A");
    LwRuntimeSurface* s = lw_rsurf_get(o_, a->index);
    LwRuntimeTexture* t = lw_rtex_find(o_, s, 0x01, 0);
    ASSERT_NE(t, nullptr);
    // Projection 5 is explicit UV mapping, one past the five projections that have LWOB names.
    EXPECT_EQ(t->projection, 5);
    EXPECT_TRUE(t->flagsA & 0x02);
    // The forward slash of the file becomes a backslash, and the clip is stored under that same
    // spelling.
    EXPECT_STREQ(t->image, "images\\a.tga");
    EXPECT_EQ(std::string(s->uvFile), FileName());
    const int id = lw_clip_find_name(o_, "images\\a.tga");
    ASSERT_NE(id, 0);
    EXPECT_STREQ(lw_clip_name_of(o_, id), "images\\a.tga");
    EXPECT_EQ(lw_clip_add_file(o_, "images\\a.tga"), id) << "an existing clip is reused";
}

TEST_F(LwUvFile, MissingFileChangesNothing) {
    EXPECT_EQ(lw_load_uv(o_, 0), kLwErrOpen);
    EXPECT_EQ(lw_uv_count(o_), 0);
}

TEST_F(LwUvFile, BadFilesNameTheFaultAndTheFile) {
    // The expected detail is the message followed by the file name, so an empty message stands for
    // the name alone. A polygon's corner count must match the object: polygon 0 has four corners,
    // so "0 3" fails although the index is good. Keywords must match in full, so VERSIONS leaves
    // the version at 0.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"3\n", "BAD_VERSION {3} "},
        {"", "BAD_VERSION {} "},
        {"1\n1\nC\n", "BAD_SURFACE [0] {C} "},
        {"2\n1\nA\nNULL\n3\n", "BAD_NUMOFPOLY {3} "},
        {"2\n0\n2\n7 4\n", "BAD_POLY IDX[7] NUM[4] "},
        {"2\n0\n2\n0 3\n", "BAD_POLY IDX[0] NUM[3] "},
        {"2\n0\n2\n-5 4\n", "BAD_POLY IDX[-5] NUM[4] "},
        {"1\n2000000000\nA\n", ""},                     // announced lines past the end of the file
        {"1\n1\nA\nimages/a.tga\n2\n0 4\n0 0 1\n", ""}, // corner lines missing
        {"4\nVERSION 3\n", "BAD VERSION [3]"},
        {"4\nVERSIONS 4\n", "BAD VERSION [0]"},
        {"4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 0\nSURFACE_NAME\nZ\n", "BAD_SURFACE [0] {Z} "},
        {"4\nVERSION 4\nPOLY_COUNT 5\n", "BAD_NUMOFPOLY {5} "},
        {"4\nVERSION 4\nPOLY 9\nPOLY_VERT_COUNT 4\n", "BAD_POLY IDX[9] NUM[4] "},
        {"4\nVERSION 4\nPOLY 1\nPOLY_VERT_COUNT 4\n", "BAD_POLY IDX[1] NUM[4] "},
    };
    for (const auto& c : cases) {
        Write(c.text);
        EXPECT_EQ(lw_load_uv(o_, 0), kLwErrFormat) << c.text;
        EXPECT_EQ(std::string(o_->detail), c.message + FileName()) << c.text;
        // The fault is reported by the return value and the detail text, while the object's own
        // error field stays clear. This lets one object serve all the cases.
        EXPECT_EQ(o_->error, kLwOk);
    }
}

// The announced surface count is far too large, yet this file loads, so in version 4 the count is
// not relied on. UNKNOWN_KEY is skipped. The count of 99 in channel 1 would be an error for
// polygon 0 if that channel were applied.
const char* kVersion4 = "4\n"
                        "VERSION 4\n"
                        "SURFACE_COUNT 2000000000\n"
                        "SURFACE 0\n"
                        "SURFACE_NAME\n"
                        "A\n"
                        "SURFACE_IMAGE_FILE\n"
                        "a.tga\n"
                        "SURFACE 1\n"
                        "SURFACE_NAME\n"
                        "B\n"
                        "CLAMP 1\n"
                        "SURFACE_IMAGE_FILE\n"
                        "b.tga\n"
                        "UNKNOWN_KEY 7\n"
                        "POLY_COUNT 2\n"
                        "POLY 0\n"
                        "POLY_SURF 0\n"
                        "POLY_USER 3\n"
                        "POLY_VERT_COUNT 4\n"
                        "VERT 0\nVERT_UV 0 0\nVERT_RGB 1 0 0\nVERT_NORMAL 0 0 1\n"
                        "# a comment between keyword lines\n"
                        "VERT 1\nVERT_CUV 99 0.5 0.25\nVERT_RGB 0 1 0\nVERT_NORMAL 0 0 1\n"
                        "VERT 2\nVERT_UV 1\t1\nVERT_RGB 0 0 1\nVERT_NORMAL 0 0 1\n"
                        "VERT 3\nVERT_UV 0 1\nVERT_RGB 1 1 1\nVERT_NORMAL 0 0 1\n"
                        "POLY 1\n"
                        "POLY_SURF 1\n"
                        "POLY_VERT_COUNT 3\n"
                        "VERT 0\nVERT_UV 0.5 0.25\n"
                        "VERT 1\nVERT_UV 0.7 0.7\n"
                        "VERT 2\nVERT_UV 1 1\n"
                        "CHANNEL 1\n"
                        "POLY 0\nPOLY_VERT_COUNT 99\n"; // other channels are not applied

TEST_F(LwUvFile, VersionFourReadsKeywordsInAnyChannelZeroOrder) {
    Write(kVersion4);
    ASSERT_EQ(lw_load_uv(o_, kLwUvSideColours | kLwUvSideNormals), kLwOk);
    // The line is "99 0.5 0.25", so u is 0.5 and v is 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(Corner(0, 1).u, 0.5) << "VERT_CUV skips its first number";
    EXPECT_DOUBLE_EQ(Corner(0, 1).v, 0.75);
    EXPECT_DOUBLE_EQ(Corner(0, 2).u, 1.0);
    EXPECT_DOUBLE_EQ(Corner(0, 2).v, 0.0);
    EXPECT_DOUBLE_EQ(Corner(1, 1).u, 0.7);
    EXPECT_EQ(lw_uv_count(o_), 7) << "no sharing without flag 0x02";
    LwPolygon* p = lw_polygon_get(o_, 0);
    ASSERT_EQ(p->colours.size(), 4u);
    // A polygon holds indices into the object's colour list. The file gives three numbers per
    // colour, and alpha is filled in as 1.
    EXPECT_FLOAT_EQ(lw_colour_get(o_, p->colours[1])->g, 1.0f);
    EXPECT_FLOAT_EQ(lw_colour_get(o_, p->colours[1])->a, 1.0f);
    ASSERT_EQ(p->normals.size(), 4u);
    EXPECT_DOUBLE_EQ(lw_normal_get(o_, p->normals[3])->z, 1.0);
    // The triangle has no VERT_RGB lines, so it gets no colours even with the flag set.
    EXPECT_TRUE(lw_polygon_get(o_, 1)->colours.empty());
}

TEST_F(LwUvFile, VersionFourWithoutColourFlagsKeepsOnlyCoordinates) {
    Write(kVersion4);
    ASSERT_EQ(lw_load_uv(o_, 0), kLwOk);
    EXPECT_TRUE(lw_polygon_get(o_, 0)->colours.empty());
    EXPECT_TRUE(lw_polygon_get(o_, 0)->normals.empty());
    // Besides leaving the polygons without colours, the load must not add unused entries to the
    // object's list.
    EXPECT_EQ(lw_colour_count(o_), 0);
}

TEST_F(LwUvFile, SharingJoinsEqualCoordinatesOfOnePoint) {
    Write(kVersion4);
    ASSERT_EQ(lw_load_uv(o_, kLwUvShare), kLwOk);
    // Points 1 and 2 carry equal coordinates in both polygons; the triangle's point 4 is its own.
    EXPECT_EQ(lw_uv_count(o_), 5);
    // The quad's corner 1 and the triangle's corner 0 are both point 1 with 0.5 0.25, so they hold
    // the same index. The two merges at points 1 and 2 take the count from 7 to 5.
    EXPECT_EQ(lw_polygon_get(o_, 0)->cornerSets[0].uvs[1], lw_polygon_get(o_, 1)->cornerSets[0].uvs[0]);
    EXPECT_EQ(lw_polygon_get(o_, 0)->cornerSets[0].uvs[2], lw_polygon_get(o_, 1)->cornerSets[0].uvs[2]);
}

TEST_F(LwUvFile, CornerValuesOutsideThePolygonOrIncompleteAreDropped) {
    // The triangle has corners 0 to 2, so -1 and 3 are ignored, as is the surface number 5.
    // Corners 0 and 2 do arrive, but a polygon with a gap gets no coordinates, which is why corner
    // 0 is the one tested.
    Write("4\nVERSION 4\nSURFACE_COUNT 1\nSURFACE 0\nSURFACE_NAME\nB\nSURFACE_IMAGE_FILE\nb.tga\n"
          "POLY 1\nPOLY_SURF 0\nPOLY_VERT_COUNT 3\n"
          "VERT -1\nVERT_UV 0 0\nVERT 3\nVERT_UV 0 0\n"
          "VERT 0\nVERT_UV 0 0\nVERT 2\nVERT_UV 1 1\n"
          "POLY_SURF 5\n");
    ASSERT_EQ(lw_load_uv(o_, 0), kLwOk);
    EXPECT_LT(Corner(1, 0).w, 0) << "corner 1 never arrived";
}

TEST_F(LwUvFile, MakeUvsReadsTheSideFileFirstWhenAsked) {
    Write("3\n");
    // The call still succeeds with an unreadable version, since the side file is only the first
    // source it tries.
    ASSERT_EQ(lw_make_uvs(o_, 0x01, 1, kLwUvSideFile), kLwOk);
    EXPECT_EQ(lw_uv_count(o_), 0) << "a bad side file falls back to projections, and there are none";
    Write(kVersion4);
    ASSERT_EQ(lw_make_uvs(o_, 0x01, 1, 0), kLwOk);
    EXPECT_EQ(lw_uv_count(o_), 0) << "without the flag the file is not read";
    ASSERT_EQ(lw_make_uvs(o_, 0x01, 1, kLwUvSideFile), kLwOk);
    EXPECT_DOUBLE_EQ(Corner(0, 1).u, 0.5);
    EXPECT_EQ(lw_uv_count(o_), 7);
}

TEST_F(LwUvFile, LoadingWithSideFileAndEdgeStepsRunsBoth) {
    Write(kVersion4);
    // This load opens the object by its path, so unlike in the other tests obj.lwo must really be
    // on disk.
    ASSERT_TRUE(LwoWriteFile(dir_ + "/obj.lwo", QuadAndTriangle()));
    LwLoadOptions options;
    options.flags = kLwLoadUvs | kLwLoadEdges;
    options.projectionFlags = kLwUvSideFile;
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_EQ(lw_object_load_format(o, (dir_ + "/obj.lwo").c_str(), kLwFormatLwo2, &options), kLwOk);
    EXPECT_EQ(lw_uv_count(o), 7);
    // The quad has four edges and the triangle three, and the edge between points 1 and 2 is
    // common to both: 4 + 3 - 1 = 6.
    EXPECT_EQ(lw_edge_count(o), 6) << "four quad edges and two of the triangle's own";
    lw_object_free(&o);
}

} // namespace
