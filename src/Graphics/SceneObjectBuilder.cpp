/*
 * Turns a loaded LightWave object into point, line and triangle parts with indexed vertices,
 * materials and bone weights. Loading opens the file with triangulation, normals, UVs and colours
 * computed, then a temporary builder groups polygons by corner count and surface. Each group
 * becomes a material whose corners are made into vertices and merged when equal. Bone weights come
 * either from the object's weight maps or from distances to the bone segments, a choice made once
 * at construction. The builder only borrows the object, which must outlive it.
 */
#include "Graphics/SceneObjectBuilder.h"

#include "LightWave/LwColours.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwSurface2.h"
#include "LightWave/LwUv.h"

#include <cmath>
#include <memory>

namespace {

// Raw weights whose sum does not exceed this leave a vertex without weights.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;
// Compared with a squared length, so bone segments shorter than about 0.000345 are treated as
// points.
constexpr double kFloatEpsilon = 1.1920929e-7;
constexpr double kNearBone = 1.1920929e-5;
constexpr double kMinShare = 0.001;

struct ObjectFree {
    void operator()(LwObjectDatabase* o) const { lw_object_free(&o); }
};

// Surfaces count as two-sided unless the data says otherwise. LWO2 objects have their stored chunk
// parsed again for the sidedness value, where bit 2 decides: 1 is one-sided, 3 is two-sided. Other
// formats use the runtime surface's flag.
bool SurfaceTwoSided(LwObjectDatabase* o, const LwStoredSurface* stored, const LwRuntimeSurface* rs) {
    if (o->format != kLwFormatLwo2)
        return rs != nullptr ? (rs->flagsA & kLwSurfDoubleSided) != 0 : true;
    if (stored == nullptr)
        return true;
    LwSurface surface;
    lw_read_surf2(o, stored->chunk.size(), stored->chunk.data(), &surface);
    // Must be read before lw_free_surf2 releases what the surface holds.
    const bool twoSided = !surface.sidedness || (surface.sidedness->value & 2) != 0;
    lw_free_surf2(o, &surface);
    return twoSided;
}

} // namespace

SceneObjectBuilder::SceneObjectBuilder(LwObjectDatabase* object, std::vector<SceneObjectBone> bones)
    : object_(object), bones_(std::move(bones)) {
    if (!bones_.empty()) {
        // One map found for any active bone switches the whole object to map weights, and bones
        // without a map then get no influence. Distances are used only when no map is found.
        weightMaps_ = FindWeightMaps();
        mode_ = weightMaps_.empty() ? kDistanceWeights : kMapWeights;
    }
}

bool SceneObjectBuilder::Load(const std::string& path, const std::string& fileName,
                              const std::vector<SceneObjectBone>& bones, SceneObject& out, int layer) {
    // Object paths come from scene files; the library keeps them in fixed fields.
    if (path.empty() || path.size() >= kLwTextSize)
        return false;
    LwLoadOptions options;
    // Triangulation is needed by BuildPart, which reads a fixed number of corners from each
    // polygon in a set.
    options.flags = kLwLoadSortPolygons | kLwLoadTriangulate | kLwLoadUvs | kLwLoadNormals | kLwLoadColours;
    options.readerWord = 0;
    options.normalFlags = 4;
    options.projectionFlags = kLwUvShare;
    options.channelMask = 11;
    options.layersPerChannel = 16;
    // Map colours only: uncoloured corners take their material's colour later.
    options.colourFlags = kLwColourShare;
    options.triangulationFlags = 0;
    std::unique_ptr<LwObjectDatabase, ObjectFree> object(lw_object_load(path.c_str(), &options));
    if (!object || lw_layer_select_scene_number(object.get(), layer) != kLwOk)
        return false;
    // Built aside and moved at the end, so a failed load leaves out untouched.
    SceneObject result;
    result.fileName = fileName;
    // Ids are copied in the caller's order, inactive bones included; SceneObject's ascending order
    // holds only if the caller supplies it.
    for (const SceneObjectBone& b : bones)
        result.boneIds.push_back(b.id);
    SceneObjectBuilder(object.get(), bones).Build(result);
    out = std::move(result);
    return true;
}

void SceneObjectBuilder::Build(SceneObject& out) {
    const int count = lw_polygon_count(object_);
    out.empty = count == 0;
    std::map<int, std::vector<int>> points, lines, triangles;
    for (int i = 0; i < count; ++i) {
        const LwPolygon* p = lw_polygon_get(object_, i);
        if (p == nullptr || p->CornerCount() == 0)
            continue;
        const int k = p->CornerCount();
        // One corner makes a point, two a line, and more go to the triangles. The maps keep
        // surfaces in ascending index order, and polygons keep their order within a surface.
        auto& set = k == 1 ? points : (k == 2 ? lines : triangles);
        set[p->surfaceIndex].push_back(i);
    }
    BuildPart(out.points, points, kPointPart);
    BuildPart(out.lines, lines, kLinePart);
    BuildPart(out.triangles, triangles, kTrianglePart);
}

std::map<int, LwVertexMap*> SceneObjectBuilder::FindWeightMaps() const {
    std::map<int, LwVertexMap*> maps;
    if (object_ == nullptr)
        return maps;
    for (const SceneObjectBone& b : bones_) {
        if (!b.active)
            continue;
        // A bone that names no weight map falls back on a map named after the bone item itself.
        const std::string& name = b.weightMapName.empty() ? b.itemName : b.weightMapName;
        if (name.empty())
            continue;
        if (LwVertexMap* m = lw_vmap_find(object_, lw_id("WGHT"), name.c_str()))
            maps[b.id] = m;
    }
    return maps;
}

std::map<int, double> SceneObjectBuilder::MapWeights(int point) const {
    std::map<int, double> raw;
    for (const auto& [bone, map] : weightMaps_) {
        const float* v = lw_vmap_value(object_, map, point);
        // A point the map does not cover counts as weight 0, which NormaliseWeights later drops.
        raw[bone] = v != nullptr ? v[0] : 0.0;
    }
    return raw;
}

// Weights each active bone by its distance relative to the nearest one, so the result does not
// depend on the object's size. Distances 1 and 2 with falloff 1 give ratios 1 and 2, raw weights 1
// and 1/4, and after normalising 0.8 and 0.2.
std::map<int, double> SceneObjectBuilder::DistanceWeights(const float position[3]) const {
    const double p[3] = {position[0], position[1], position[2]};
    std::map<int, double> distance;
    for (const SceneObjectBone& b : bones_) {
        if (!b.active)
            continue;
        const double a[3] = {b.segmentStart[0], b.segmentStart[1], b.segmentStart[2]};
        const double e[3] = {b.segmentEnd[0], b.segmentEnd[1], b.segmentEnd[2]};
        distance[b.id] = PointSegmentDistance(p, a, e);
    }
    std::map<int, double> raw;
    if (distance.empty())
        return raw;
    double nearest = distance.begin()->second;
    // fmin ignores a NaN when the other value is a number.
    for (const auto& [bone, d] : distance)
        nearest = std::fmin(nearest, d);
    // On top of a bone the ratios would divide by almost zero. Instead all bones this close share
    // the vertex equally, and the others get nothing.
    if (nearest < kNearBone) {
        for (const auto& [bone, d] : distance)
            if (d < kNearBone)
                raw[bone] = 1.0;
        return raw;
    }
    for (const SceneObjectBone& b : bones_)
        if (b.active)
            raw[b.id] = InversePowerFalloff(distance[b.id] / nearest, b.falloff);
    return raw;
}

// Scales raw weights to shares of their sum: 3 and 1 become 0.75 and 0.25. Tiny shares are dropped
// without spreading them over the rest, so the total can fall slightly below 1. Map order gives
// the ascending bone ids that SceneVertex requires.
std::vector<SkinWeight> SceneObjectBuilder::NormaliseWeights(const std::map<int, double>& raw) {
    std::vector<SkinWeight> weights;
    double sum = 0.0;
    for (const auto& [bone, w] : raw)
        sum += w;
    // The negated test also rejects a NaN sum.
    if (!(sum > kDoubleEpsilon))
        return weights;
    const double inverse = 1.0 / sum;
    for (const auto& [bone, w] : raw) {
        const double share = w * inverse;
        if (share > kMinShare)
            weights.push_back(SkinWeight{bone, static_cast<float>(share)});
    }
    return weights;
}

SceneVertex SceneObjectBuilder::MakeVertex(const LwPolygon& polygon, int corner) const {
    SceneVertex v;
    const auto c = static_cast<size_t>(corner);
    const int point = c < polygon.points.size() ? polygon.points[c] : -1;
    if (const LwPoint* q = lw_point_get(object_, point)) {
        v.x = static_cast<float>(q->x);
        v.y = static_cast<float>(q->y);
        v.z = static_cast<float>(q->z);
    }
    // Exactly one attribute set is added, even if it stays empty; BuildPart relies on it when
    // calling front().
    v.attributes.emplace_back();
    VertexAttributes& a = v.attributes.back();

    if (mode_ == kMapWeights)
        v.weights = NormaliseWeights(MapWeights(point));
    else if (mode_ == kDistanceWeights) {
        const float position[3] = {v.x, v.y, v.z};
        v.weights = NormaliseWeights(DistanceWeights(position));
    }

    if (polygon.selectedSet >= 0 && static_cast<size_t>(polygon.selectedSet) < polygon.cornerSets.size()) {
        const LwCornerArray& uvs = polygon.cornerSets[static_cast<size_t>(polygon.selectedSet)].uvs;
        if (c < uvs.size())
            if (const LwTexCoord* t = lw_uv_get(object_, uvs[c])) {
                a.uv[0] = static_cast<float>(t->u);
                // The vertical texture axis is flipped: v 0.25 becomes 0.75.
                a.uv[1] = static_cast<float>(1.0 - t->v);
                a.hasUv = true;
            }
    }
    if (c < polygon.normals.size())
        if (const LwNormal* n = lw_normal_get(object_, polygon.normals[c])) {
            a.normal[0] = static_cast<float>(n->x);
            a.normal[1] = static_cast<float>(n->y);
            a.normal[2] = static_cast<float>(n->z);
            a.hasNormal = true;
        }
    if (c < polygon.colours.size())
        if (const LwColour* k = lw_colour_get(object_, polygon.colours[c])) {
            a.color[0] = k->r;
            a.color[1] = k->g;
            a.color[2] = k->b;
            a.color[3] = k->a;
            a.hasColor = true;
        }
    return v;
}

void SceneObjectBuilder::BuildPart(SceneMeshPart& part, const std::map<int, std::vector<int>>& primitives,
                                   int kind) const {
    // Indices refer to the part's whole vertex list, so numbering continues across surfaces
    // instead of restarting.
    int counter = static_cast<int>(part.vertices.size());
    for (const auto& [surface, polygons] : primitives) {
        SceneMaterial& m = part.materials[surface];
        const LwRuntimeSurface* rs = lw_rsurf_get(object_, surface);
        const LwStoredSurface* stored = lw_surface_get(object_, surface);
        if (stored != nullptr)
            m.surfaceName = stored->name;
        // Only untextured surfaces pass on their own colour; textured ones stay opaque white.
        // Transparency becomes alpha by subtraction, so 0.25 gives 0.75.
        if (rs != nullptr && rs->textures == nullptr) {
            m.r = rs->colour.r;
            m.g = rs->colour.g;
            m.b = rs->colour.b;
            m.a = 1.0f - rs->transparency;
        } else {
            m.r = m.g = m.b = m.a = 1.0f;
        }
        if (rs != nullptr)
            for (const LwRuntimeTexture* t = rs->textures; t != nullptr; t = t->next)
                m.textureNames.emplace_back(t->image);
        m.twoSided = SurfaceTwoSided(object_, stored, rs);
        m.firstVertex = counter;
        m.vertexCount = 0;

        // Merging stays within one surface, so each material's vertices form one unbroken run from
        // firstVertex. Equal vertices on two surfaces are stored twice.
        std::map<SceneVertex, int> shared;
        for (int index : polygons) {
            // Not checked for null because Build lists only polygons it could fetch.
            const LwPolygon* p = lw_polygon_get(object_, index);
            for (int corner = 0; corner < kind; ++corner) {
                SceneVertex v = MakeVertex(*p, corner);
                const auto found = shared.find(v);
                if (found != shared.end()) {
                    // A repeated corner adds an index but no vertex: two triangles sharing an edge
                    // with equal corners give 6 indices and 4 vertices.
                    m.indices.push_back(found->second);
                    continue;
                }
                // The key must be stored before the material colour is filled in. Later corners
                // are looked up as MakeVertex returns them, and an uncoloured one would not match
                // a coloured key.
                shared.emplace(v, counter);
                VertexAttributes& a = v.attributes.front();
                if (!a.hasColor) {
                    a.color[0] = m.r;
                    a.color[1] = m.g;
                    a.color[2] = m.b;
                    a.color[3] = m.a;
                    a.hasColor = true;
                }
                part.vertices.push_back(std::move(v));
                m.indices.push_back(counter);
                ++counter;
                ++m.vertexCount;
            }
        }
    }
}

// Projects the point onto the segment's line and clamps to its ends. For p (1,2,0) and a segment
// from (0,0,0) to (4,0,0), t is 4/16 = 0.25, the closest point is (1,0,0) and the distance is 2.
double SceneObjectBuilder::PointSegmentDistance(const double p[3], const double a[3], const double b[3]) {
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ap[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    if (len2 < kFloatEpsilon)
        return std::sqrt(ap[0] * ap[0] + ap[1] * ap[1] + ap[2] * ap[2]);
    // Negated because ap runs from the point to the segment's start, not the other way.
    double t = -(ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double d[3] = {ap[0] + t * ab[0], ap[1] + t * ab[1], ap[2] + t * ab[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Squares x n times and returns the reciprocal, so the exponent doubles with each step: x 2 with n
// 3 goes 4, 16, 256 and gives 1/256. An n of 0 or less gives 1/x. Squares near the limits of
// double return a huge or tiny finite value instead of infinity or zero.
double SceneObjectBuilder::InversePowerFalloff(double x, int n) {
    // The count comes from the scene file: 1 (and 0, NaN) square to themselves,
    // so a huge count need not be walked through.
    for (int i = 0; i < n && x != 1.0 && x == x; ++i) {
        x *= x;
        if (x < 2.2250738585072014e-307)
            return 1.7976931348623157e308;
        if (x > 1.7976931348623158e307)
            return 2.2250738585072014e-308;
    }
    return 1.0 / x;
}
