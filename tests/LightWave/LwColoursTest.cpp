/*
 * Checks how polygon corners get their colours, either from vertex maps inside an LWO2 object or
 * from a .vcl text file beside it. The map tests build a two-triangle object in memory, load it
 * and run lw_make_vertex_colours; the file tests go through LwVclFile::Run, which calls
 * lw_load_vcl first. A polygon holds indexes into the database's colour list, one per corner, so
 * the tests look up colours through those indexes. The last test covers the token splitter used on
 * text lines.
 */
#include "LightWave/LwColours.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLineReader.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"

#include <gtest/gtest.h>

#include "Data/PackFileSystem.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Two triangles over four points; surface "S" of colour (0.5, 0.25, 1).
LwoWriter TwoTriangles() {
    LwoWriter w;
    w.Begin("TAGS").S0("S").S0("paint").End();
    lwfix::Layer(w, 1);
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(1, 1, 0).Vec(0, 1, 0).End();
    // A square cut along the diagonal from point 0 to point 2. Those two points belong to both
    // polygons, point 1 only to polygon 0 and point 3 only to polygon 1.
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).U2(3).Vx(0).Vx(2).Vx(3).End();
    // Tag 0 is the surface name "S"; tag 1, "paint", is left for the tests that name a colour map
    // through a tag.
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).Vx(1).U2(0).End();
    return w;
}

// With vcol set, the surface itself names the RGBA map "paint" at full intensity, so no polygon
// tag is needed to find it.
void Surface(LwoWriter& w, bool vcol) {
    w.Begin("SURF").S0("S").S0("");
    w.BeginSub("COLR").Vec(0.5f, 0.25f, 1).Vx(0).End();
    if (vcol)
        w.BeginSub("VCOL").F4(1).Vx(0).Id("RGBA").S0("paint").End();
    w.End();
}

struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    explicit Loaded(const std::vector<uint8_t>& bytes, const char* name = "mem.lwo") {
        EXPECT_EQ(lw_read_lwo2_memory(o, name, bytes.data(), bytes.size()), kLwOk);
    }
    ~Loaded() { lw_object_free(&o); }
    // Needs a polygon that has colours: an uncoloured one has an empty index list, and this does
    // not check for it.
    LwColour Corner(int polygon, int corner) {
        return *lw_colour_get(o, lw_polygon_get(o, polygon)->colours[size_t(corner)]);
    }
};

TEST(LwColours, RgbMapThroughPolygonTagsWithSurfaceFallback) {
    LwoWriter w = TwoTriangles();
    w.Begin("VMAP")
        .Id("RGB ")
        .U2(3)
        .S0("paint")
        .Vx(0)
        .Vec(1, 0, 0)
        .Vx(1)
        .Vec(0, 1, 0)
        .Vx(2)
        .Vec(0, 0, 1)
        .End();
    // Ties both polygons to the map through tag 1, "paint".
    w.Begin("PTAG").Id("RGB ").Vx(0).U2(1).Vx(1).U2(1).End();
    Surface(w, false);
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(lw_make_vertex_colours(l.o, kLwColourSurfaceFallback), kLwOk);
    LwColour c = l.Corner(0, 1);
    EXPECT_FLOAT_EQ(c.g, 1);
    // An RGB map has no fourth value, so alpha is filled in as 1.
    EXPECT_FLOAT_EQ(c.a, 1);
    LwColour s = l.Corner(1, 2); // point 3 has no value: the whole polygon takes the surface colour
    EXPECT_FLOAT_EQ(s.r, 0.5f);
    EXPECT_FLOAT_EQ(s.b, 1);
    // Running again replaces the earlier result. Polygon 1 had the surface colour and must now
    // lose it.
    ASSERT_EQ(lw_make_vertex_colours(l.o, 0), kLwOk);
    EXPECT_TRUE(lw_polygon_get(l.o, 1)->colours.empty()) << "no fallback without flag 0x02";
}

TEST(LwColours, SurfaceVertexColourMapBlendsRgbaOverTheSurface) {
    LwoWriter w = TwoTriangles();
    // Only point 0 has a value, white at alpha 0.5. The VMAD below gives the same point opaque
    // black, but for polygon 1 alone.
    w.Begin("VMAP").Id("RGBA").U2(4).S0("paint").Vx(0).Vec(1, 1, 1).F4(0.5f).End();
    w.Begin("VMAD").Id("RGBA").U2(4).S0("paint").Vx(0).Vx(1).Vec(0, 0, 0).F4(1).End();
    Surface(w, true);
    Loaded l(LwoForm("LWO2", w.Bytes()));
    ASSERT_EQ(lw_make_vertex_colours(l.o, kLwColourSurfaceFallback), kLwOk);
    LwColour blended = l.Corner(0, 0);
    // Half white over half the surface colour: 0.5 * 1 + 0.5 * 0.5 = 0.75 for red and 0.5 * 1 +
    // 0.5 * 0.25 = 0.625 for green. Alpha is the map's own 0.5.
    EXPECT_FLOAT_EQ(blended.r, 0.75f);
    EXPECT_FLOAT_EQ(blended.g, 0.625f);
    EXPECT_FLOAT_EQ(blended.a, 0.5f);
    LwColour disc = l.Corner(1, 0);
    EXPECT_FLOAT_EQ(disc.r, 0);
    EXPECT_FLOAT_EQ(disc.a, 1);
    // Point 1 has no value in either map, so this corner shows the plain surface colour.
    LwColour none = l.Corner(0, 1);
    EXPECT_FLOAT_EQ(none.g, 0.25f);
}

TEST(LwColours, NarrowMapsCountAsAbsent) {
    LwoWriter w = TwoTriangles();
    // The id says RGBA but the map stores two values per point where a colour needs four.
    w.Begin("VMAP").Id("RGBA").U2(2).S0("paint").Vx(0).F4(1).F4(1).End();
    Surface(w, true);
    Loaded l(LwoForm("LWO2", w.Bytes()));
    // Colours appear even with flags 0, because the surface names a vertex colour map; the
    // fallback flag is not involved.
    ASSERT_EQ(lw_make_vertex_colours(l.o, 0), kLwOk);
    EXPECT_FLOAT_EQ(l.Corner(0, 0).r, 0.5f) << "a two-value map cannot colour: the surface colour stays";
}

// Runs the loader on a real file in a fresh temporary directory. The file opener is global, so
// SetUp installs the disk opener and TearDown takes it out again to keep it from reaching other
// tests.
class LwVclFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/lwvclXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        lw_set_file_opener(lw_open_disk_file);
    }
    void TearDown() override {
        lw_set_file_opener(nullptr);
        // Goes before rmdir, which removes only empty directories. The result is ignored because
        // some tests never write the file.
        unlink((dir_ + "/obj.vcl").c_str());
        rmdir(dir_.c_str());
    }
    void WriteVcl(const std::string& text) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        ASSERT_TRUE(LwoWriteFile(dir_ + "/obj.vcl", bytes));
    }
    // Returns the result of lw_load_vcl only. The object is read from memory, but its path inside
    // dir_ matters, since the loader looks for obj.vcl beside it. With keep set, the caller owns
    // the database and must free it.
    int Run(uint32_t flags, LwObjectDatabase** keep = nullptr) {
        LwoWriter w = TwoTriangles();
        Surface(w, false);
        auto bytes = LwoForm("LWO2", w.Bytes());
        LwObjectDatabase* o = lw_object_create(0);
        lw_read_lwo2_memory(o, (dir_ + "/obj.lwo").c_str(), bytes.data(), bytes.size());
        int r = lw_load_vcl(o, flags);
        lw_make_vertex_colours(o, flags);
        if (keep)
            *keep = o;
        else
            lw_object_free(&o);
        return r;
    }
    std::string dir_;
};

// Comment lines and blank lines do not count. After the keyword come two ignored lines, the point
// count 4 and the total of 6 entries. Each point then gives its number of entries (2, 1, 2, 1) and
// one line per entry: polygon, red, green, blue, alpha. The last line has no line end.
const char* kGoodVcl = "# written by hand\n"
                       "VCLFILE\n"
                       "ignored\n"
                       "\n"
                       "ignored too\n"
                       "4\n"
                       "6\n"
                       "2\n"
                       "0 255 0 0 255\n"
                       "1 255 0 0 255 extra fields\n"
                       "1\n"
                       "# a comment between entries\n"
                       "0 0 255 0 255\n"
                       "2\n"
                       "0 0 0 255 255\n"
                       "1 0 0 255 255\n"
                       "1\n"
                       "1 10 20 30 40";

TEST_F(LwVclFile, ColoursEveryCornerFromItsEntry) {
    WriteVcl(kGoodVcl);
    LwObjectDatabase* o = nullptr;
    EXPECT_EQ(Run(kLwColourShare, &o), kLwOk);
    ASSERT_NE(o, nullptr);
    const LwPolygon* p0 = lw_polygon_get(o, 0);
    const LwPolygon* p1 = lw_polygon_get(o, 1);
    ASSERT_EQ(p0->colours.size(), 3u);
    EXPECT_FLOAT_EQ(lw_colour_get(o, p0->colours[1])->g, 1);
    EXPECT_EQ(p0->colours[0], p1->colours[0]) << "equal colours at one point are shared";
    EXPECT_NEAR(lw_colour_get(o, p1->colours[2])->a, 40 / 255.0, 1e-6);
    // Six entries but four colours: points 0 and 2 each give both polygons the same colour, and
    // sharing stores it once.
    EXPECT_EQ(lw_colour_count(o), 4);
    EXPECT_EQ(o->error, 0);
    lw_object_free(&o);
}

// Each text breaks one rule. The first, for example, would be a valid file with no entries but for
// the blank after the keyword, and in "ends early" 6 entries are promised and one is there.
TEST_F(LwVclFile, MalformedFilesAreRejected) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"trailing blank on the first line", std::string("VCLFILE \n1\n2\n4\n0\n0\n0\n0\n0\n")},
        {"wrong point count", std::string("VCLFILE\na\nb\n3\n0\n")},
        {"negative entry count", std::string("VCLFILE\na\nb\n4\n-1\n0\n0\n0\n0\n")},
        {"per-point counts beyond the total",
         std::string("VCLFILE\na\nb\n4\n1\n2\n0 1 1 1 1\n0 1 1 1 1\n0\n0\n0\n")},
        {"negative per-point count", std::string("VCLFILE\na\nb\n4\n1\n-1\n0\n0\n0\n")},
        {"ends early", std::string("VCLFILE\na\nb\n4\n6\n2\n0 255 0 0 255\n")},
        {"short entry line", std::string("VCLFILE\na\nb\n4\n1\n1\n0 255\n0\n0\n0\n")},
    };
    for (const auto& c : cases) {
        WriteVcl(c.text);
        EXPECT_EQ(Run(0), kLwErrFormat) << c.what;
    }
}

TEST_F(LwVclFile, MissingFileLeavesNoColours) {
    LwObjectDatabase* o = nullptr;
    EXPECT_EQ(Run(0, &o), kLwErrOpen);
    EXPECT_EQ(lw_colour_count(o), 0);
    // A missing file is reported through the return value alone and leaves no error on the
    // database.
    EXPECT_EQ(o->error, 0);
    lw_object_free(&o);
    EXPECT_EQ(Run(kLwColourSurfaceFallback, &o), kLwErrOpen);
    EXPECT_EQ(lw_colour_count(o), 1) << "one colour per surface";
    // All corners point at the one surface colour, index 0.
    EXPECT_EQ(lw_polygon_get(o, 1)->colours, (std::vector<int32_t>{0, 0, 0}));
    lw_object_free(&o);
}

TEST(LwLineReader, SplitsTokensAndLeavesMissingSlotsNull) {
    char line[] = "  VERT_UV\t0.5   rest of  it ";
    char* tok[4];
    EXPECT_EQ(lw_split_tokens(line, 4, tok), 4);
    EXPECT_STREQ(tok[0], "VERT_UV");
    EXPECT_STREQ(tok[1], "0.5");
    // The last slot takes the rest of the line as it stands, inner and trailing blanks included.
    EXPECT_STREQ(tok[2], "rest");
    EXPECT_STREQ(tok[3], "of  it ");
    char shortLine[] = "VERT_UV 0.5";
    EXPECT_EQ(lw_split_tokens(shortLine, 4, tok), 2);
    // tok still held pointers from the first split, so the null shows that unused slots are
    // overwritten.
    EXPECT_EQ(tok[2], nullptr);
    EXPECT_EQ(tok[3], nullptr);
}

} // namespace
