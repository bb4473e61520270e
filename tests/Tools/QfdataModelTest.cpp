#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Data/PackArchiveSet.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwSurface2.h"
#include "Support/QfdataRecipeTest.h"

namespace fs = std::filesystem;

namespace {

struct ObjectDeleter {
    void operator()(LwObjectDatabase* o) const { lw_object_free(&o); }
};
using ObjectPtr = std::unique_ptr<LwObjectDatabase, ObjectDeleter>;

// Reads an object file from disk with the library, as LWO2 only.
ObjectPtr LoadLwo2(const std::string& path, int& error) {
    lw_set_file_opener(lw_open_disk_file);
    ObjectPtr o(lw_object_create(0));
    error = lw_object_load_format(o.get(), path.c_str(), kLwFormatLwo2, nullptr);
    lw_set_file_opener(nullptr);
    return o;
}

const LwVertexMap* FindMap(const LwLayer* l, const char (&type)[5], const std::string& name) {
    for (const auto& m : l->vmaps)
        if (m.type == lw_id(type) && name == m.name)
            return &m;
    return nullptr;
}

// The values of a point in a map, or empty.
std::vector<float> MapValues(const LwVertexMap& m, int point) {
    for (int i = 0; i < m.Count(); ++i)
        if (m.points[size_t(i)] == point)
            return std::vector<float>(m.values.begin() + i * m.dimension,
                                      m.values.begin() + (i + 1) * m.dimension);
    return {};
}

struct SurfaceDeleter {
    void operator()(LwSurface* s) const {
        lw_free_surf2(nullptr, s);
        delete s;
    }
};

std::unique_ptr<LwSurface, SurfaceDeleter> ParseSurface(LwObjectDatabase* o, const char* name) {
    LwStoredSurface* stored = lw_surface_find(o, name);
    if (!stored)
        return nullptr;
    return std::unique_ptr<LwSurface, SurfaceDeleter>(
        lw_read_surf2(o, stored->chunk.size(), stored->chunk.data(), nullptr));
}

// Volume enclosed by a layer's polygons, positive when every face points outwards in the
// library's sense ((p1 - p0) x (pLast - p0) is the front): signed tetrahedra of each polygon's
// fan from corner 0.
double SignedVolume(const LwLayer* l) {
    double v = 0;
    for (const auto& p : l->kinds[0].polygons) {
        const LwPoint& a = l->points[size_t(p.points[0])];
        for (size_t i = 1; i + 1 < p.points.size(); ++i) {
            const LwPoint& b = l->points[size_t(p.points[i])];
            const LwPoint& c = l->points[size_t(p.points[i + 1])];
            v +=
                a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
        }
    }
    return v / 6;
}

// Every directed edge of a closed surface with consistent winding is used once, and its reverse
// once: counts directed edges that break this.
int OpenOrFlippedEdges(const LwLayer* l) {
    std::map<std::pair<int, int>, int> edges;
    for (const auto& p : l->kinds[0].polygons)
        for (size_t i = 0; i < p.points.size(); ++i)
            ++edges[{p.points[i], p.points[(i + 1) % p.points.size()]}];
    int bad = 0;
    for (const auto& [e, n] : edges) {
        auto reverse = edges.find({e.second, e.first});
        if (n != 1 || reverse == edges.end() || reverse->second != 1)
            ++bad;
    }
    return bad;
}

class QfdataModelTest : public QfdataRecipeTest {
protected:
    // Writes the recipe, runs the tool, and loads the result.
    ObjectPtr Build(const std::string& recipe, int& error) {
        dir_.WriteFile("model.recipe", recipe);
        const ToolRun run = RunQfdata({"model", "model.recipe", "out/model.lwo"});
        EXPECT_EQ(0, run.exitCode) << run.err;
        return LoadLwo2("out/model.lwo", error);
    }
};

TEST_F(QfdataModelTest, RecipeReadsBackWithLayersSurfacesAndMaps) {
    const char* recipe = "# two layers\n"
                         "surface Hull\n"
                         "  colour 0.25 0.5 1\n"
                         "  specular 0.4\n"
                         "  smoothing 45\n"
                         "  sides 2\n"
                         "end\n"
                         "surface Glass\n"
                         "  colour 0.5 0.9 1\n"
                         "  transparency 0.3\n"
                         "  texture tex\\glass.dds planar z uvmap Shine\n"
                         "end\n"
                         "part Body box 2 4 6\n"
                         "  surface Hull\n"
                         "  position 10 0 0\n"
                         "  gradient z 1 0 0 0 0 1\n"
                         "end\n"
                         "part Dome box 1 1 1\n"
                         "  surface Glass\n"
                         "  parent Body\n"
                         "  position 0 2.5 0\n"
                         "  weight Head 0.5\n"
                         "end\n"
                         "layer 5 Wings parent 1 pivot 1 2 3\n"
                         "part Wing wedge 4 1 2\n"
                         "end\n";
    int error = -1;
    ObjectPtr o = Build(recipe, error);
    ASSERT_EQ(kLwOk, error) << lw_error_text_of(error);

    ASSERT_EQ(2, lw_layer_count(o.get()));
    const LwLayer* body = o->firstLayer;
    const LwLayer* wings = body->next;
    // The file numbers layers from 0, one below the recipe's (and a scene's) numbers.
    EXPECT_EQ(0, body->number);
    EXPECT_EQ(-1, body->parent);
    EXPECT_EQ(4, wings->number);
    EXPECT_STREQ("Wings", wings->name);
    EXPECT_EQ(0, wings->parent);
    EXPECT_DOUBLE_EQ(2, wings->pivot[1]);
    ASSERT_EQ(16u, body->points.size());
    ASSERT_EQ(12u, body->kinds[0].polygons.size());
    ASSERT_EQ(6u, wings->points.size());
    ASSERT_EQ(5u, wings->kinds[0].polygons.size());

    // The dome rides on the body: x from the body, y from both.
    EXPECT_DOUBLE_EQ(9, body->bounds[0]);
    EXPECT_DOUBLE_EQ(11, body->bounds[3]);
    EXPECT_DOUBLE_EQ(3, body->bounds[4]);

    std::map<std::string, int> faces;
    for (const LwLayer* l : {body, wings})
        for (const auto& p : l->kinds[0].polygons)
            ++faces[p.surfaceName ? p.surfaceName : ""];
    EXPECT_EQ((std::map<std::string, int>{{"Hull", 6}, {"Glass", 6}, {"Default", 5}}), faces);

    // Gradient along z: the body's back corners red, its front corners blue.
    const LwVertexMap* colours = FindMap(body, "RGB ", "Colours");
    ASSERT_NE(nullptr, colours);
    EXPECT_EQ(8, colours->Count());
    for (int i = 0; i < 8; ++i) {
        const std::vector<float> c = MapValues(*colours, i);
        ASSERT_EQ(3u, c.size());
        const bool front = body->points[size_t(i)].z > 0;
        EXPECT_EQ(front ? 0.0f : 1.0f, c[0]) << "point " << i;
        EXPECT_EQ(front ? 1.0f : 0.0f, c[2]) << "point " << i;
    }
    const LwVertexMap* head = FindMap(body, "WGHT", "Head");
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(8, head->Count());
    EXPECT_EQ(std::vector<float>{0.5f}, MapValues(*head, 12));
    EXPECT_TRUE(MapValues(*head, 0).empty());

    // Planar z projection over the dome's own extent: left-top is (0, 0), right-bottom (1, 1).
    const LwVertexMap* uv = FindMap(body, "TXUV", "Shine");
    ASSERT_NE(nullptr, uv);
    EXPECT_EQ(8, uv->Count());
    for (int i = 8; i < 16; ++i) {
        const LwPoint& p = body->points[size_t(i)];
        const std::vector<float> v = MapValues(*uv, i);
        ASSERT_EQ(2u, v.size());
        EXPECT_FLOAT_EQ(p.x > 10 ? 1.0f : 0.0f, v[0]);
        EXPECT_FLOAT_EQ(p.y > 2.5 ? 0.0f : 1.0f, v[1]);
    }
    EXPECT_TRUE(wings->vmaps.empty());

    auto hull = ParseSurface(o.get(), "Hull");
    ASSERT_TRUE(hull);
    ASSERT_TRUE(hull->colour);
    EXPECT_FLOAT_EQ(0.25f, hull->colour->rgb[0]);
    EXPECT_FLOAT_EQ(1.0f, hull->colour->rgb[2]);
    ASSERT_TRUE(hull->specular);
    EXPECT_FLOAT_EQ(0.4f, hull->specular->value);
    ASSERT_TRUE(hull->smoothing);
    EXPECT_NEAR(45 * 3.14159265 / 180, *hull->smoothing, 1e-6);
    ASSERT_TRUE(hull->sidedness);
    EXPECT_EQ(3, hull->sidedness->value);
    ASSERT_TRUE(hull->vertexColour);
    EXPECT_EQ(lw_id("RGB "), hull->vertexColour->type);
    EXPECT_EQ("Colours", hull->vertexColour->name);
    EXPECT_TRUE(hull->blocks.empty());

    auto glass = ParseSurface(o.get(), "Glass");
    ASSERT_TRUE(glass);
    ASSERT_TRUE(glass->transparency);
    EXPECT_FLOAT_EQ(0.3f, glass->transparency->value);
    ASSERT_TRUE(glass->sidedness);
    EXPECT_EQ(1, glass->sidedness->value);
    EXPECT_FALSE(glass->smoothing);
    EXPECT_FALSE(glass->vertexColour);
    const LwTextureBlock* block = lw_surf2_image_block(o.get(), glass.get(), lw_id("COLR"), 0);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(lw_id("IMAP"), block->headerKind);
    ASSERT_TRUE(block->projection);
    EXPECT_EQ(5, *block->projection);
    ASSERT_TRUE(block->uvMap);
    EXPECT_EQ("Shine", *block->uvMap);
    ASSERT_EQ(1, lw_clip_count(o.get()));
    ASSERT_TRUE(block->image);
    EXPECT_EQ(int(*block->image), o->contents->clips[0]->id);
    EXPECT_STREQ("tex\\glass.dds", o->contents->clips[0]->fileName);

    // The default surface made for the part without one.
    auto fallback = ParseSurface(o.get(), "Default");
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->colour);
}

TEST_F(QfdataModelTest, AlphaInAnyPartMakesTheColourMapRgba) {
    int error = -1;
    ObjectPtr o = Build("part A box 1 1 1\n colour 1 0 0\nend\n"
                        "part B box 1 1 1\n position 3 0 0\n colour 0 1 0 0.25\nend\n",
                        error);
    ASSERT_EQ(kLwOk, error);
    const LwVertexMap* colours = FindMap(o->firstLayer, "RGBA", "Colours");
    ASSERT_NE(nullptr, colours);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), MapValues(*colours, 0));
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0.25f}), MapValues(*colours, 8));
    EXPECT_EQ(nullptr, FindMap(o->firstLayer, "RGB ", "Colours"));
}

// Each projection maps a part's extent onto the image: planar across its axis, cylindrical and
// spherical around it, v growing downwards. Corners of a 2-unit box centred on (5, 0, 0).
TEST_F(QfdataModelTest, TextureProjectionsCoverThePart) {
    struct Case {
        const char* projection;
        float high[2]; // UV of the corner (6, 1, 1)
        float low[2];  // UV of the corner (4, -1, -1)
    };
    const Case cases[] = {
        {"planar x", {1, 0}, {0, 1}},
        {"planar y", {1, 0}, {0, 1}},
        {"cylindrical y", {0.625f, 0}, {0.125f, 1}},
        {"spherical y", {0.625f, 0.30409f}, {0.125f, 0.69591f}},
        {"cylindrical z", {0.625f, 0}, {0.125f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        int error = -1;
        ObjectPtr o = Build(std::string("surface S\n texture t.dds ") + c.projection +
                                "\nend\npart P box 2 2 2\n surface S\n position 5 0 0\nend\n",
                            error);
        ASSERT_EQ(kLwOk, error);
        const LwLayer* l = o->firstLayer;
        const LwVertexMap* uv = FindMap(l, "TXUV", "UV");
        ASSERT_NE(nullptr, uv);
        for (int i = 0; i < int(l->points.size()); ++i) {
            const LwPoint& p = l->points[size_t(i)];
            const bool high = p.x > 5 && p.y > 0 && p.z > 0, low = p.x < 5 && p.y < 0 && p.z < 0;
            if (!high && !low)
                continue;
            const float* expected = high ? c.high : c.low;
            const std::vector<float> v = MapValues(*uv, i);
            ASSERT_EQ(2u, v.size());
            EXPECT_NEAR(expected[0], v[0], 1e-4) << (high ? "high" : "low") << " corner";
            EXPECT_NEAR(expected[1], v[1], 1e-4) << (high ? "high" : "low") << " corner";
        }
    }
}

// The object's scale shrinks the parts as placed, parents and children alike, and the layers'
// pivots with them, while each part keeps its texture laid over it as before; a mirroring scale
// keeps the faces pointing outwards.
TEST_F(QfdataModelTest, TheObjectScaleShrinksThePlacedPartsAndKeepsTheirTextures) {
    const std::string parts = "surface S\n texture t.dds planar y\nend\n"
                              "layer 1 Body pivot 2 4 6\n"
                              "part Body box 2 2 2\n surface S\n position 4 0 0\nend\n"
                              "part Dome box 2 2 2\n surface S\n parent Body\n position 0 2 0\n scale 2\nend\n";
    for (double scale : {0.5, -0.5}) {
        SCOPED_TRACE(scale);
        int error = -1;
        ObjectPtr o = Build("scale " + std::to_string(scale) + "\n" + parts, error);
        ASSERT_EQ(kLwOk, error);
        const LwLayer* l = o->firstLayer;
        ASSERT_EQ(16u, l->points.size());
        EXPECT_DOUBLE_EQ(4 * scale, l->pivot[1]);
        // Unscaled, the body spans x 3..5 and the dome rides on it, x 2..6 and y 0..4.
        double lowX = 1e9, highX = -1e9, highY = -1e9;
        for (const LwPoint& q : l->points) {
            lowX = std::min(lowX, q.x);
            highX = std::max(highX, q.x);
            highY = std::max(highY, std::fabs(q.y));
        }
        EXPECT_NEAR(std::min(2 * scale, 6 * scale), lowX, 1e-6);
        EXPECT_NEAR(std::max(2 * scale, 6 * scale), highX, 1e-6);
        EXPECT_NEAR(4 * std::fabs(scale), highY, 1e-6);
        EXPECT_GT(SignedVolume(l), 0);
        const LwVertexMap* uv = FindMap(l, "TXUV", "UV");
        ASSERT_NE(nullptr, uv);
        ASSERT_EQ(16, uv->Count());
        float lowU = 1, highU = 0;
        for (int i = 0; i < uv->Count(); ++i) {
            lowU = std::min(lowU, MapValues(*uv, i)[0]);
            highU = std::max(highU, MapValues(*uv, i)[0]);
        }
        EXPECT_FLOAT_EQ(0, lowU);
        EXPECT_FLOAT_EQ(1, highU);
    }
}

// Each shape, also turned and mirrored, must come out closed, consistently wound and facing
// outwards: its enclosed volume is positive and matches the shape's.
TEST_F(QfdataModelTest, ShapesAreClosedAndFaceOutwards) {
    struct Case {
        const char* name;
        const char* part;
        size_t points, polygons;
        double volume, tolerance;
    };
    const double pi = 3.14159265358979;
    // Regular n-gon of circumradius r: area n r^2 sin(2 pi / n) / 2.
    auto ngon = [&](int n, double r) { return n * r * r * std::sin(2 * pi / n) / 2; };
    const Case cases[] = {
        {"box", "box 2 3 4", 8, 6, 24, 1e-9},
        {"turned box", "box 2 3 4\n rotation 30 40 50", 8, 6, 24, 1e-4},
        {"mirrored box", "box 2 3 4\n scale -1 2 1", 8, 6, 48, 1e-9},
        {"wedge", "wedge 2 3 4", 6, 5, 12, 1e-9},
        {"mirrored wedge", "wedge 2 3 4\n scale 1 -1 1\n rotation 0 0 90", 6, 5, 12, 1e-4},
        {"cylinder", "cylinder 1 2 8", 16, 10, ngon(8, 1) * 2, 1e-6},
        {"cone", "cylinder 1 3 6 0", 7, 7, ngon(6, 1) * 3 / 3, 1e-6},
        {"upturned cone", "cylinder 0 3 6 2", 7, 7, ngon(6, 2) * 3 / 3, 1e-6},
        {"octahedron", "sphere 1 4 2", 6, 8, 4.0 / 3, 1e-6},
        {"sphere", "sphere 1 16 8", 2 + 16 * 7, 16 * 8, 4 * pi / 3, 0.3},
        // An L-shaped (concave) outline given clockwise: area 3.
        {"concave extrusion", "extrude 2 0 0 0 2 1 2 1 1 2 1 2 0", 12, 8, 6, 1e-9},
        {"mirrored extrusion", "extrude 2 0 0 2 0 2 1 1 1 1 2 0 2\n scale 1 1 -1", 12, 8, 6, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = -1;
        ObjectPtr o = Build(std::string("part P ") + c.part + "\nend\n", error);
        ASSERT_EQ(kLwOk, error);
        const LwLayer* l = o->firstLayer;
        EXPECT_EQ(c.points, l->points.size());
        EXPECT_EQ(c.polygons, l->kinds[0].polygons.size());
        EXPECT_NEAR(c.volume, SignedVolume(l), c.tolerance);
        EXPECT_EQ(0, OpenOrFlippedEdges(l));
    }
}

// The polygons of a layer that `keep` takes, each as its corners' positions and UVs, so that two
// builds of a part compare by what they draw rather than by their point numbers.
template <class Keep> std::multiset<std::vector<float>> PolygonsWithUvs(const LwLayer* l, Keep keep) {
    const LwVertexMap* uv = FindMap(l, "TXUV", "UV");
    std::multiset<std::vector<float>> out;
    for (const auto& p : l->kinds[0].polygons) {
        std::vector<LwPoint> points;
        std::vector<float> corners;
        for (int i : p.points) {
            const LwPoint& q = l->points[size_t(i)];
            points.push_back(q);
            corners.insert(corners.end(), {float(q.x), float(q.y), float(q.z)});
            if (uv != nullptr) {
                const std::vector<float> v = MapValues(*uv, i);
                corners.insert(corners.end(), v.begin(), v.end());
            }
        }
        if (keep(points))
            out.insert(corners);
    }
    return out;
}

// A city part can leave out the rows of blocks nearest -z and the walls facing +z, which its
// scene's camera never sees; every wall it keeps is the one the full part has there, with the same
// window texture, so that the picture does not change.
TEST_F(QfdataModelTest, CityLeavesOutUnseenRowsAndWallsOnly) {
    const std::string head = "surface S\n texture t.dds\nend\npart P city 30 30 8 2 1 6 7 ";
    int error = -1;
    const ObjectPtr full = Build(head + "walls 3\n surface S\nend\n", error);
    ASSERT_EQ(kLwOk, error);
    const auto every = [](const std::vector<LwPoint>&) { return true; };
    const size_t all = PolygonsWithUvs(full->firstLayer, every).size();
    // Rows of blocks 8 deep start every 10 units from z = -14, their buildings set back by 0.3.
    struct Case {
        const char* options;
        double fromZ; // the walls kept lie at this z or beyond
        bool withoutPlusZ;
    };
    const Case cases[] = {
        {"walls 3 from 1", -5, false},
        {"walls 3 without +z", -100, true},
        {"walls 3 from 2 without +z", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ObjectPtr o = Build(head + c.options + "\n surface S\nend\n", error);
        ASSERT_EQ(kLwOk, error);
        const auto seen = [&c](const std::vector<LwPoint>& p) {
            // The z of the front's normal, (p1 - p0) x (pLast - p0).
            const LwPoint &a = p[0], &b = p[1], &last = p.back();
            const double facing = (b.x - a.x) * (last.y - a.y) - (b.y - a.y) * (last.x - a.x);
            double nearest = 1e9;
            for (const LwPoint& q : p)
                nearest = std::min(nearest, double(q.z));
            return nearest >= c.fromZ && !(c.withoutPlusZ && facing > 0);
        };
        const auto expected = PolygonsWithUvs(full->firstLayer, seen);
        EXPECT_LT(expected.size(), all);
        EXPECT_EQ(expected, PolygonsWithUvs(o->firstLayer, every));
    }
}

// Past 65,279 points and polygons the file's indices take their four-byte form, in polygons,
// polygon tags and vertex maps alike.
TEST_F(QfdataModelTest, LargePartsUseLongIndices) {
    int error = -1;
    ObjectPtr o = Build("part Ball sphere 1 256 256\n gradient y 0 0 0 1 1 1\nend\n", error);
    ASSERT_EQ(kLwOk, error);
    const LwLayer* l = o->firstLayer;
    ASSERT_EQ(2u + 256 * 255, l->points.size());
    ASSERT_EQ(256u * 256, l->kinds[0].polygons.size());
    EXPECT_EQ(0, OpenOrFlippedEdges(l));
    for (const auto& p : l->kinds[0].polygons)
        ASSERT_STREQ("Default", p.surfaceName);
    const LwVertexMap* colours = FindMap(l, "RGB ", "Colours");
    ASSERT_NE(nullptr, colours);
    ASSERT_EQ(int(l->points.size()), colours->Count());
    const int top = int(l->points.size()) - 1; // the last point is the top pole
    EXPECT_DOUBLE_EQ(1, l->points[size_t(top)].y);
    EXPECT_EQ((std::vector<float>{1, 1, 1}), MapValues(*colours, top));
}

TEST_F(QfdataModelTest, MalformedRecipesFailWithTheirLine) {
    ExpectRecipesFail(
        "model", "bad.lwo",
        {
            {"unknown statement", "surface S\nend\nbrush 1\n", "line 3: unknown statement \"brush\""},
            {"unknown shape", "part P torus 1 2\nend\n", "line 1: unknown shape \"torus\""},
            {"missing end", "part A box 1 1 1\nend\npart B box 1 1 1\n", "line 3: part block has no end"},
            {"undefined surface", "part P box 1 1 1\n surface Nope\nend\n",
             "line 2: surface \"Nope\" is not defined"},
            {"later parent", "part A box 1 1 1\n parent B\nend\npart B box 1 1 1\nend\n",
             "line 2: parent \"B\" is not a part defined before this one"},
            {"own parent", "part A box 1 1 1\n parent A\nend\n", "line 2: parent \"A\""},
            {"colour range", "surface S\n colour 1 2 0\nend\n", "line 2: colour component must lie from 0"},
            {"odd outline", "part P extrude 1 0 0 1 0 1\nend\n", "line 1: the outline needs pairs"},
            {"flat outline", "part P extrude 1 0 0 1 1 2 2\nend\n", "line 1: the outline encloses no area"},
            {"zero scale", "part P box 1 1 1\n scale 1 0 1\nend\n", "line 2: a scale of 0"},
            {"negative size", "part P box 1 -1 1\nend\n", "line 1: height must lie from 0"},
            {"too many segments", "part P sphere 1 1000 4\nend\n", "line 1: segments must be a whole number"},
            {"pointless cylinder", "part P cylinder 0 1 8 0\nend\n", "line 1: a cylinder needs a radius"},
            {"twice", "part P box 1 1 1\nend\npart P box 1 1 1\nend\n",
             "line 3: part \"P\" is defined twice"},
            {"layer twice", "layer 2\nlayer 2\n", "line 2: layer 2 is defined twice"},
            {"extra word", "part P box 1 1 1 1\nend\n", "line 1: unexpected \"1\""},
            {"texture outside", "surface S\n texture ../up.dds\nend\n",
             "line 2: the texture file must be a path"},
            {"no part", "# nothing\n", "the recipe has no part"},
            {"object scale twice", "scale 2\nscale 3\npart P box 1 1 1\nend\n", "line 2: the object is scaled once"},
            {"flat object", "scale 0\npart P box 1 1 1\nend\n", "line 1: a scale of 0 flattens the object"},
            {"city side", "part P city 30 30 8 2 1 6 7 walls without -x\nend\n",
             "line 1: a city leaves out the walls facing +z only"},
            {"city option", "part P city 30 30 8 2 1 6 7 walls 3 sideways\nend\n",
             "line 1: unknown city option \"sideways\""},
            {"city row", "part P city 30 30 8 2 1 6 7 roofs from\nend\n", "line 1: missing first row"},
        });
}

TEST_F(QfdataModelTest, UsageAndMissingRecipe) {
    EXPECT_EQ(2, RunQfdata({"model", "only-one"}).exitCode);
    const ToolRun run = RunQfdata({"model", "absent.recipe", "x.lwo"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("cannot read absent.recipe")) << run.err;
}

// The models of the default data set, taken out of the built archive.
TEST_F(QfdataModelTest, ShippedModelsLoad) {
    ExtractBuiltArchive("data02.qmb", "data");
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* file;
        const char* surface; // one surface it must have
        bool colours;
    };
    const Case cases[] = {
        {"model/ship.lwo", "Hull", true},           {"model/shipflame.lwo", "Flame", true},
        {"model/itema.lwo", "Gold", true},          {"model/itemb.lwo", "Capsule", true},
        {"scene/stage1/ship.lwo", "Hull", true},    {"scene/stage1/citya.lwo", "Facade", false},
        {"scene/stage1/cityb.lwo", "Ground", false}, {"scene/stage1/beacon.lwo", "Mast", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int error = -1;
        ObjectPtr o = LoadLwo2((fs::path("data") / c.file).string(), error);
        ASSERT_EQ(kLwOk, error) << lw_error_text_of(error);
        EXPECT_NE(nullptr, lw_surface_find(o.get(), c.surface));
        const LwLayer* l = o->firstLayer;
        ASSERT_NE(nullptr, l);
        EXPECT_GT(l->kinds[0].polygons.size(), 0u);
        EXPECT_EQ(c.colours, FindMap(l, "RGB ", "Colours") || FindMap(l, "RGBA", "Colours"));
        for (const auto& p : l->kinds[0].polygons)
            ASSERT_NE(nullptr, p.surfaceName);
    }
}

} // namespace
