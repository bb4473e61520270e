// Every LightWave object of the built archives that shows a machine or a piece of scenery is
// textured over most of its surface, so that at 640 x 480 it reads as plating, trim and lights rather
// than as a block of one colour. Effect pieces (glows, trails, beams, shells, markers) may stay plain.
#include "Support/ShippedModels.h"

#include "Data/PackArchiveSet.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The least share of a model's surface area that lies under a texture.
constexpr double kLeastTexturedShare = 0.6;

// Effect pieces: glows, flames, trails, beams, shells, markers and afterimages, drawn in one colour
// (or a layer's colour) on purpose.
const std::set<std::string> kEffectModels = {
    "data\\model\\aura.lwo",
    "data\\model\\shipflame.lwo",
    "data\\model\\effectshell.lwo",
    "data\\model\\proxyglow.lwo",
    "data\\model\\proxybeam.lwo",
    "data\\model\\TrailEnd.lwo",
    "data\\model\\rivalghost.lwo",
    "data\\model\\replicatorpod.lwo",
    "data\\model\\floorbacking.lwo",
    "data\\model\\targetaura\\ringa.lwo",
    "data\\model\\targetaura\\ringb.lwo",
    "data\\model\\targetaura\\ringc.lwo",
    "data\\model\\targetaura\\AuraRingGlow.lwo",
    "data\\model\\targetaura\\hub.lwo",
    "data\\model\\targetaura\\AuraMarkerBase.lwo",
    "data\\model\\targetaura\\AuraMarker1.lwo",
    "data\\model\\targetaura\\AuraMarker2.lwo",
    "data\\model\\targetaura\\AuraMarker3.lwo",
    "data\\model\\targetaura\\AuraMarker4.lwo",
    "data\\model\\targetaura\\halo.lwo",
    "data\\model\\targetaura\\AuraCore.lwo",
    "data\\scene\\appear\\appear.lwo",
    "data\\scene\\drift\\haze.lwo",
    // Points of light and spray over the stages' backgrounds.
    "data\\scene\\stage2\\glitter.lwo",
    "data\\scene\\stage2\\spray.lwo",
    "data\\scene\\stage3\\dust.lwo",
    "data\\scene\\stage4\\ice.lwo",
    "data\\scene\\timeline\\core.lwo",
    "data\\scene\\timeline\\halo.lwo",
    // The Delegator's own core, hidden while its sphere visual shows the boss.
    "data\\model\\delegator.lwo",
};

// Not yet textured: each is plated in its turn and then taken off this list. A model listed here
// that has come up to the line fails the test, so the list only shrinks.
const std::set<std::string> kNotYetTextured = {
};

struct Cover {
    double area = 0.0;
    double textured = 0.0;
    // Images named by the model's surfaces that no folder from the model's own up holds.
    std::vector<std::string> missingImages;
};

double TriangleArea(const LwPoint& a, const LwPoint& b, const LwPoint& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Whether a file opens at `image` (a path with forward or back slashes) from the model's folder
// or any folder above it, as the scenes that load the model look for its images.
bool ImageFound(const std::string& model, std::string image) {
    for (char& ch : image)
        if (ch == '/')
            ch = '\\';
    std::string folder = model.substr(0, model.rfind('\\'));
    while (!folder.empty()) {
        if (PackFile* file = lw_file_open((folder + "\\" + image).c_str())) {
            lw_file_close(file);
            return true;
        }
        const std::size_t up = folder.rfind('\\');
        folder = up == std::string::npos ? std::string() : folder.substr(0, up);
    }
    return false;
}

bool CoverOf(const std::string& path, Cover& cover) {
    LwLoadOptions options;
    options.flags = kLwLoadTriangulate;
    options.channelMask = 3;
    options.layersPerChannel = 1;
    LwObjectDatabase* object = lw_object_load(path.c_str(), &options);
    if (object == nullptr)
        return false;
    const int surfaces = lw_surface_count(object);
    std::vector<bool> textured(static_cast<std::size_t>(std::max(surfaces, 0)), false);
    for (int s = 0; s < surfaces; ++s) {
        const LwRuntimeSurface* surface = lw_rsurf_get_or_default(object, s);
        for (const LwRuntimeTexture* t = surface->textures; t != nullptr; t = t->next) {
            if (t->image[0] == '\0')
                continue;
            if (ImageFound(path, t->image))
                textured[static_cast<std::size_t>(s)] = true;
            else
                cover.missingImages.emplace_back(t->image);
        }
    }
    const int polygons = lw_polygon_count(object);
    for (int i = 0; i < polygons; ++i) {
        const LwPolygon* p = lw_polygon_get(object, i);
        if (p == nullptr || p->CornerCount() < 3)
            continue;
        const LwPoint* first = lw_point_get(object, p->points[0]);
        for (int k = 1; first != nullptr && k + 1 < p->CornerCount(); ++k) {
            const LwPoint* b = lw_point_get(object, p->points[static_cast<std::size_t>(k)]);
            const LwPoint* c = lw_point_get(object, p->points[static_cast<std::size_t>(k + 1)]);
            if (b == nullptr || c == nullptr)
                continue;
            const double area = TriangleArea(*first, *b, *c);
            cover.area += area;
            if (p->surfaceIndex >= 0 && p->surfaceIndex < surfaces && textured[static_cast<std::size_t>(p->surfaceIndex)])
                cover.textured += area;
        }
    }
    lw_object_free(&object);
    return true;
}

TEST(ShippedModelTextures, EachMachineAndPieceOfSceneryIsMostlyTextured) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    const std::vector<std::string> objects = ShippedMemberPaths(".", {"lwo"});
    ASSERT_FALSE(objects.empty());
    std::set<std::string> shipped;
    std::ostringstream below;
    std::ostringstream stale;
    for (const std::string& path : objects) {
        shipped.insert(path);
        Cover cover;
        ASSERT_TRUE(CoverOf(path, cover)) << path << " does not load";
        for (const std::string& image : cover.missingImages)
            ADD_FAILURE() << path << " names the image " << image << ", which is not shipped";
        if (kEffectModels.count(path) != 0)
            continue;
        ASSERT_GT(cover.area, 0.0) << path << " has no faces";
        const double share = cover.textured / cover.area;
        const bool pending = kNotYetTextured.count(path) != 0;
        if (share < kLeastTexturedShare && !pending)
            below << "\n  " << path << ": " << static_cast<int>(share * 100.0) << " %";
        if (share >= kLeastTexturedShare && pending)
            stale << "\n  " << path << ": " << static_cast<int>(share * 100.0) << " %";
    }
    EXPECT_TRUE(below.str().empty()) << "under a texture over less than "
                                     << static_cast<int>(kLeastTexturedShare * 100.0)
                                     << " % of their surface:" << below.str();
    EXPECT_TRUE(stale.str().empty()) << "textured now, to be taken off the list:" << stale.str();
    // Both lists name shipped objects only, so that a renamed model cannot hide on them.
    for (const auto* list : {&kEffectModels, &kNotYetTextured})
        for (const std::string& path : *list)
            EXPECT_EQ(shipped.count(path), 1u) << path << " is listed but not shipped";
}

} // namespace
