// Stage 1 played through headless by the untouchable autopilot (the game's recorder on) to the
// second stage's start: at every frame, nothing of the stage's scenery can cover the play. The
// scenery's visuals come before every layer that draws enemies, bullets, items or the ship, and
// every piece of 3-D scenery within its camera's view lies behind the play's plane, so that not
// even a depth buffer the scenery leaves behind could hide anything of the play (the cameras share
// one projection).
#include "Support/StageOneRun.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Replay.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr float kNone = std::numeric_limits<float>::max();
// Far more than the stage lasts with its boss's time limit.
constexpr int kMostFrames = 30000;
// The layers place the field's objects 2.5 units ahead of their cameras, give or take the depth
// they are given: the play lies nearer than this (the boss, the deepest, fights 3 units ahead).
constexpr float kPlayDepth = 3.5f;
// Only the boss's entry, a flight in from deep in the city's view, lies beyond it: one stretch of
// frames, some seconds long.
constexpr int kMostFramesBeyondPlay = 900;

using Clip = plat::Vec4;

// The part of a convex polygon in clip space where `side` is not negative.
std::vector<Clip> Cut(const std::vector<Clip>& polygon, float (*side)(const Clip&)) {
    std::vector<Clip> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Clip& a = polygon[i];
        const Clip& b = polygon[(i + 1) % polygon.size()];
        const float sa = side(a);
        const float sb = side(b);
        if (sa >= 0.0f)
            kept.push_back(a);
        if ((sa >= 0.0f) != (sb >= 0.0f)) {
            const float t = sa / (sa - sb);
            kept.push_back(
                {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
        }
    }
    return kept;
}

// The least view depth of the part of a node's bounding box that the camera sees; kNone when it
// sees none of it. The box is cut by the sides and the near plane of the view (clip space).
float NearestSeenDepth(SceneNode& node, const std::array<plat::Vec3, 2>& box,
                       const plat::Matrix& projection) {
    std::array<Clip, 8> corners{};
    for (int i = 0; i < 8; ++i) {
        float p[3] = {box[(i & 1) != 0 ? 1 : 0].x, box[(i & 2) != 0 ? 1 : 0].y, box[(i & 4) != 0 ? 1 : 0].z};
        node.LocalToSpace(&p[0], &p[1], &p[2], SceneSpace::View);
        corners[static_cast<std::size_t>(i)] = plat::vec4_transform({p[0], p[1], p[2], 1.0f}, projection);
    }
    constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    float nearest = kNone;
    for (const auto& face : kFaces) {
        std::vector<Clip> polygon;
        for (int k : face)
            polygon.push_back(corners[static_cast<std::size_t>(k)]);
        polygon = Cut(polygon, [](const Clip& c) { return c.w + c.x; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w - c.x; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w + c.y; });
        polygon = Cut(polygon, [](const Clip& c) { return c.w - c.y; });
        polygon = Cut(polygon, [](const Clip& c) { return c.z; });
        for (const Clip& c : polygon)
            nearest = std::min(nearest, c.w);
    }
    return nearest;
}

class SceneryProbe {
public:
    // The least view depth of the visible 3-D scenery under `camera`.
    float NearestDepth(CameraNode& camera) {
        const plat::Matrix projection = camera.GetProjection();
        float nearest = kNone;
        Walk(camera, projection, nearest);
        return nearest;
    }

private:
    void Walk(SceneNode& node, const plat::Matrix& projection, float& nearest) {
        for (SceneNode* child : node.GetChildren()) {
            if (child == nullptr || !child->IsVisible())
                continue;
            if (const auto* box = BoxOf(*child))
                nearest = std::min(nearest, NearestSeenDepth(*child, *box, projection));
            Walk(*child, projection, nearest);
        }
    }

    const std::array<plat::Vec3, 2>* BoxOf(SceneNode& node) {
        const auto found = boxes_.find(&node);
        if (found != boxes_.end())
            return found->second.empty() ? nullptr : &found->second.front();
        std::vector<std::array<plat::Vec3, 2>>& entry = boxes_[&node];
        const MeshNode* mesh = QueryMeshNode(&node);
        if (mesh == nullptr || mesh->Vertices().empty())
            return nullptr;
        std::array<plat::Vec3, 2> box{plat::Vec3{kNone, kNone, kNone}, plat::Vec3{-kNone, -kNone, -kNone}};
        for (const MeshVertex& v : mesh->Vertices()) {
            box[0] = {std::min(box[0].x, v.x), std::min(box[0].y, v.y), std::min(box[0].z, v.z)};
            box[1] = {std::max(box[1].x, v.x), std::max(box[1].y, v.y), std::max(box[1].z, v.z)};
        }
        entry.push_back(box);
        return &entry.front();
    }

    std::map<const SceneNode*, std::vector<std::array<plat::Vec3, 2>>> boxes_;
};

// The deepest an enemy's node lies (its view depth in the stage camera); 0 with no enemy.
float DeepestEnemy(const GameSession& session) {
    float deepest = 0.0f;
    for (const Enemy* enemy : session.enemies) {
        SceneNode* node = enemy != nullptr ? gGraphicsDevice.GetNode(enemy->GetNodeId()) : nullptr;
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        if (node != nullptr && node->GetScreenPositionAndDepth(&x, &y, &depth))
            deepest = std::max(deepest, depth);
    }
    return deepest;
}

TEST(Stage1Scenery, NothingOfTheSceneryCoversThePlayAtAnyFrame) {
    StageOneRun run;
    Replay recording;
    if (!run.Start(3, &recording))
        GTEST_SKIP() << "no built archives or no GL window here";
    const TextId playLayers[] = {txt::VisualNameWorld,       txt::VisualNameScoreItems,
                                 txt::VisualNameBullets,     txt::VisualNamePlayerShots,
                                 txt::VisualNamePlayerModel, txt::VisualNameWeapon};
    std::int32_t firstPlayLayer = std::numeric_limits<std::int32_t>::max();
    for (TextId id : playLayers) {
        const Visual* layer = gVisualManager.Find(Txt(id));
        ASSERT_NE(layer, nullptr) << Txt(id);
        firstPlayLayer = std::min(firstPlayLayer, layer->order);
    }
    SceneryProbe probe;
    int framesWithScenery = 0;
    int framesWithEnemies = 0;
    float nearestScenery = kNone;
    int framesBeyondPlay = 0;
    int stretchesBeyondPlay = 0;
    bool wasBeyondPlay = false;
    int result = -1;
    for (int frame = 0; frame < kMostFrames && result == -1 && run.session.stage == 0; ++frame) {
        result = run.Frame();
        const float deepest = DeepestEnemy(run.session);
        framesWithEnemies += deepest > 0.0f ? 1 : 0;
        const bool beyondPlay = deepest > kPlayDepth;
        framesBeyondPlay += beyondPlay ? 1 : 0;
        stretchesBeyondPlay += beyondPlay && !wasBeyondPlay ? 1 : 0;
        wasBeyondPlay = beyondPlay;
        bool sceneryShown = false;
        for (const auto& visual : gVisualManager.visuals) {
            if (!visual || !visual->active || visual->pass != kPassGame ||
                (visual->groupMask & kVisualGroupStage) == 0)
                continue;
            ASSERT_LT(visual->order, firstPlayLayer)
                << visual->name << " draws after the play at script time " << run.session.scriptTime;
            CameraNode* camera =
                visual->cameraIndex >= 0 ? gGraphicsDevice.GetCamera(visual->cameraIndex) : nullptr;
            if (camera == nullptr)
                continue;
            const float nearest = probe.NearestDepth(*camera);
            if (nearest == kNone)
                continue;
            sceneryShown = true;
            nearestScenery = std::min(nearestScenery, nearest);
            ASSERT_GT(nearest, kPlayDepth) << visual->name << " reaches depth " << nearest
                                           << " at script time " << run.session.scriptTime;
        }
        framesWithScenery += sceneryShown ? 1 : 0;
    }
    EXPECT_EQ(run.session.stage, 1) << "the stage did not end";
    // The check saw the scenery and the enemies through the stage, boss included.
    EXPECT_GT(framesWithScenery, 10000);
    EXPECT_GT(framesWithEnemies, 5000);
    EXPECT_EQ(stretchesBeyondPlay, 1);
    EXPECT_LT(framesBeyondPlay, kMostFramesBeyondPlay);
    EXPECT_GT(nearestScenery, 3.0f);
    EXPECT_LT(nearestScenery, 100.0f);
}

} // namespace
