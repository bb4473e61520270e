/*
 * Measures how near the seen scenery comes to a camera, and finds the lowest draw order among the
 * play's layers. NearestDepth walks the visible nodes below the camera; each mesh's box comes from
 * the cache or from its vertices, is carried through view space into clip space and has its faces
 * cut to the view. The least depth left is the answer. Boxes are cached by node address, so a
 * probe must not be used after its nodes are destroyed or their vertices change.
 */
#include "Support/SceneryProbe.h"

#include "Graphics/CameraNode.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Clip = plat::Vec4;

// The part of a convex polygon in clip space where `side` is not negative.
std::vector<Clip> Cut(const std::vector<Clip>& polygon, float (*side)(const Clip&)) {
    // Goes round the edges, keeping each corner that is inside and adding a point where an edge
    // changes sides, so the result is again in order for the next cut. An empty polygon stays
    // empty.
    std::vector<Clip> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Clip& a = polygon[i];
        const Clip& b = polygon[(i + 1) % polygon.size()];
        const float sa = side(a);
        const float sb = side(b);
        if (sa >= 0.0f)
            kept.push_back(a);
        if ((sa >= 0.0f) != (sb >= 0.0f)) {
            // The signs differ here, so the divisor is never zero. With sa = 3 and sb = -1, t is
            // 0.75, three quarters of the way from a to b.
            const float t = sa / (sa - sb);
            kept.push_back(
                {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
        }
    }
    return kept;
}

// The least view depth of the part of a node's bounding box that the camera sees; SceneryProbe::kNone when it
// sees none of it. The box is cut by the sides and the near plane of the view (clip space).
float NearestSeenDepth(SceneNode& node, const std::array<plat::Vec3, 2>& box,
                       const plat::Matrix& projection) {
    std::array<Clip, 8> corners{};
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the corner number picks x, bit 1 y and bit 2 z: corner 5 has the greatest x and
        // z and the least y.
        float p[3] = {box[(i & 1) != 0 ? 1 : 0].x, box[(i & 2) != 0 ? 1 : 0].y, box[(i & 4) != 0 ? 1 : 0].z};
        node.LocalToSpace(&p[0], &p[1], &p[2], SceneSpace::View);
        corners[static_cast<std::size_t>(i)] = plat::vec4_transform({p[0], p[1], p[2], 1.0f}, projection);
    }
    // Corners are listed around each face, neighbours differing in one bit; in plain counting
    // order the outline would cross itself.
    constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    float nearest = SceneryProbe::kNone;
    for (const auto& face : kFaces) {
        std::vector<Clip> polygon;
        for (int k : face)
            polygon.push_back(corners[static_cast<std::size_t>(k)]);
        // A seen point has x and y between -w and w and z of at least 0. There is no cut at the
        // far plane, so scenery beyond it still counts.
        polygon = Cut(polygon, [](const Clip& c) { return c.w + c.x; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w - c.x; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w + c.y; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w - c.y; });
        polygon = Cut(polygon, [](const Clip& c) { return c.z; });
        // With a perspective projection w is the view depth. It varies linearly over a flat face,
        // so its least value is at a corner.
        for (const Clip& c : polygon)
            nearest = std::min(nearest, c.w);
    }
    return nearest;
}

} // namespace

float SceneryProbe::NearestDepth(CameraNode& camera) {
    const plat::Matrix projection = camera.GetProjection();
    float nearest = kNone;
    Walk(camera, projection, nearest);
    return nearest;
}

void SceneryProbe::Walk(SceneNode& node, const plat::Matrix& projection, float& nearest) {
    for (SceneNode* child : node.GetChildren()) {
        // A hidden node is skipped together with everything below it.
        if (child == nullptr || !child->IsVisible())
            continue;
        if (const auto* box = BoxOf(*child))
            nearest = std::min(nearest, NearestSeenDepth(*child, *box, projection));
        Walk(*child, projection, nearest);
    }
}

const std::array<plat::Vec3, 2>* SceneryProbe::BoxOf(SceneNode& node) {
    const auto found = boxes_.find(&node);
    if (found != boxes_.end())
        return found->second.empty() ? nullptr : &found->second.front();
    // This stores an empty entry before the checks, so a node without a mesh is remembered as
    // well. Later insertions into the map do not move the entry, so the returned pointer stays
    // valid.
    std::vector<std::array<plat::Vec3, 2>>& entry = boxes_[&node];
    const MeshNode* mesh = QueryMeshNode(&node);
    if (mesh == nullptr || mesh->Vertices().empty())
        return nullptr;
    // The box starts inside out, so the first vertex sets both corners.
    std::array<plat::Vec3, 2> box{plat::Vec3{kNone, kNone, kNone}, plat::Vec3{-kNone, -kNone, -kNone}};
    for (const MeshVertex& v : mesh->Vertices()) {
        box[0] = {std::min(box[0].x, v.x), std::min(box[0].y, v.y), std::min(box[0].z, v.z)};
        box[1] = {std::max(box[1].x, v.x), std::max(box[1].y, v.y), std::max(box[1].z, v.z)};
    }
    entry.push_back(box);
    return &entry.front();
}

void FindFirstPlayLayer(std::int32_t& order) {
    const TextId playLayers[] = {txt::VisualNameWorld,       txt::VisualNameScoreItems,
                                 txt::VisualNameBullets,     txt::VisualNamePlayerShots,
                                 txt::VisualNamePlayerModel, txt::VisualNameWeapon};
    // The result goes through a reference because ASSERT_NE needs a function that returns void.
    order = std::numeric_limits<std::int32_t>::max();
    for (TextId id : playLayers) {
        const Visual* layer = gVisualManager.Find(Txt(id));
        ASSERT_NE(layer, nullptr) << Txt(id);
        order = std::min(order, layer->order);
    }
}
