// Each stage played headless on the hardest difficulty by the untouchable autopilot, from a new game
// begun there to the next stage, the shipped models flown by their own classes along the courses
// the scripts give them. Two things a player judges a stage by are checked at every frame:
// - each enemy drawn on the 640 x 480 field stays within about twice its hit box, so that shots do
//   not pass through what looks like the machine, and none covers more than a third of the field;
//   an enemy is measured alone: the visuals whose camera carries its node are drawn with the node
//   and without (a body drawn by a scene visual anchored at the node, with that visual and
//   without; enemies riding on its nodes hidden in both), and what changed is its outline;
// - nothing of the stage's scenery can cover the play: the scenery's visuals come before every layer
//   that draws enemies, bullets, items or the ship, and every piece of 3-D scenery within its
//   camera's view lies behind the play's plane (the first stage has a closer check of its own; a
//   backdrop that enemies ride is held only to drawing before the play).
#include "Support/StageOneRun.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/SceneryProbe.h"
#include "Visual/Stage/SceneGraphVisual.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSceneCamera.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Far more than any stage lasts with its boss's time limit.
constexpr int kMostFrames = 40000;
// Frames between measures, and the most measures of one kind in a stage: enough to follow each
// kind through its course without drawing every frame twice.
constexpr int kMeasureEvery = 12;
constexpr int kMostMeasuresPerKind = 80;
// A hit box is grown by half its size on each side, and by at least this many pixels, so that a
// small craft with a small hit box may still show its wings.
constexpr int kLeastMargin = 12;
constexpr int kMostCover = kWidth * kHeight / 3;
// The layers place the field's objects 2.5 units ahead of their cameras, give or take the depth
// they are given: the play lies nearer than this.
constexpr float kPlayDepth = 3.5f;

// Enemy kinds whose models are not yet scaled to their hit size: each is scaled in its turn and
// then taken off this list. A kind listed here that was measured within the bounds fails the test,
// so the list only shrinks.
const std::set<std::string> kNotYetScaled = {
};

// The stage visuals that are effects of the play rather than scenery, drawn over the field on
// purpose: the middle boss's appear gate, the node markers, the Delegator's sphere and the
// three-form boss's aura (its rings, dial and aiming line follow the boss's own node).
const std::set<std::string> kEffectVisuals = {"midbossappear", "markers", "delegatorsphere", "threeformsaura"};

// Enemy kinds with no body to hold to a hit size: the slow trap is a hazard shots pass through,
// drawn only as a ripple of sprite rings and a trailing ribbon, effects the size rule leaves out.
const std::set<std::string> kDrawnAsEffectsOnly = {"EnemySlowTrap"};

// Backdrops that carry the play: enemies ride them and are drawn at their depth, so their depth is
// the play's own; they are held only to drawing before it. The deck the laser gunships, twin rotors
// and beam wheel ride rises to within 1.5 units of its camera (a gunship arms only once it has);
// the twin-unit boss's units ride the timeline's rig, which its camera orbits two units off.
const std::set<std::string> kBodyVisuals = {"trackedmodels", "stagetimeline"};

std::string KindOf(const Enemy& enemy) {
    const char* mangled = typeid(enemy).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

struct Box {
    int left = kWidth;
    int top = kHeight;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    bool TouchesEdge() const { return left == 0 || top == 0 || right == kWidth - 1 || bottom == kHeight - 1; }
};

// What changes between the two pictures: the outline of what was drawn in one only.
Box Difference(const std::vector<std::uint32_t>& with, const std::vector<std::uint32_t>& without) {
    Box box;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            if (((with[i] ^ without[i]) & 0xF0F0F0u) == 0)
                continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// The visuals of the game's pass that draw through the camera at the top of the node's tree, in
// drawing order; none when the node hangs under no camera a visual draws.
std::vector<Visual*> VisualsOver(SceneNode& node) {
    const SceneNode* top = &node;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    std::vector<Visual*> over;
    for (const auto& visual : gVisualManager.visuals)
        if (visual && visual->active && visual->pass == kPassGame && visual->cameraIndex >= 0 &&
            static_cast<const SceneNode*>(gGraphicsDevice.GetCamera(visual->cameraIndex)) == top)
            over.push_back(visual.get());
    return over;
}

// The shown scene visuals of the game's pass that draw a body at the node, in drawing order.
std::vector<Visual*> BodiesAt(std::int32_t nodeId) {
    std::vector<Visual*> bodies;
    for (const auto& visual : gVisualManager.visuals) {
        const auto* body = dynamic_cast<const SceneGraphVisual*>(visual.get());
        if (body != nullptr && visual->active && visual->pass == kPassGame && body->IsShown() &&
            body->GetAnchorNode() == nodeId && kEffectVisuals.count(visual->name) == 0)
            bodies.push_back(visual.get());
    }
    return bodies;
}

struct KindRecord {
    int measures = 0;
    // The worst measures: how far the outline stood out of the grown hit box, and the most it covered.
    int mostBeyond = std::numeric_limits<int>::min();
    int mostCover = 0;
    std::string beyondAt;
    std::string coverAt;
};

class StageLook : public ::testing::TestWithParam<std::int32_t> {
protected:
    // Measures each enemy on the field whose kind has measures left.
    void MeasureEnemies(const GameSession& session) {
        for (const Enemy* enemy : session.enemies) {
            if (enemy == nullptr || enemy->IsDead() || kDrawnAsEffectsOnly.count(KindOf(*enemy)) != 0)
                continue;
            SceneNode* node = gGraphicsDevice.GetNode(enemy->GetNodeId());
            if (node == nullptr)
                continue;
            KindRecord& record = kinds_[KindOf(*enemy)];
            if (record.measures >= kMostMeasuresPerKind)
                continue;
            // A body drawn by a scene visual may hang at a node that is itself not drawn.
            const bool nodeShown = node->IsVisible();
            const std::vector<Visual*> over = nodeShown ? VisualsOver(*node) : std::vector<Visual*>();
            const std::vector<Visual*> bodies = BodiesAt(enemy->GetNodeId());
            if (over.empty() && bodies.empty())
                continue;
            bool withBodies = true;
            const auto draw = [&over, &bodies, &withBodies] {
                for (const auto& visual : gVisualManager.visuals) {
                    const bool drawn =
                        std::count(over.begin(), over.end(), visual.get()) != 0 ||
                        (withBodies && std::count(bodies.begin(), bodies.end(), visual.get()) != 0);
                    if (drawn)
                        visual->Draw();
                }
            };
            // Another enemy riding this one (a minion on an arm's mount) is measured on its own.
            std::vector<SceneNode*> riders;
            for (const Enemy* other : session.enemies) {
                SceneNode* rider = other != nullptr && other != enemy
                                       ? gGraphicsDevice.GetNode(other->GetNodeId())
                                       : nullptr;
                if (rider == nullptr || rider == node || !rider->IsVisible())
                    continue;
                for (const SceneNode* up = rider->GetParent(); up != nullptr; up = up->GetParent())
                    if (up == node) {
                        riders.push_back(rider);
                        rider->SetVisible(false);
                        break;
                    }
            }
            const std::vector<std::uint32_t> with = DrawTestFrame(draw);
            node->SetVisible(false);
            withBodies = false;
            const std::vector<std::uint32_t> without = DrawTestFrame(draw);
            node->SetVisible(nodeShown);
            for (SceneNode* rider : riders)
                rider->SetVisible(true);
            const Box drawn = Difference(with, without);
            if (drawn.Empty())
                continue;
            ++record.measures;
            // A body hit through its parts (or not at all) still may not cover the field.
            const HitBounds& hit = enemy->GetHitArea().Bounds();
            const bool hitBox = !enemy->GetHitArea().Shapes().empty() && hit.minX <= hit.maxX &&
                                hit.minY <= hit.maxY && hit.maxX - hit.minX < 4.0f * kWidth &&
                                hit.maxY - hit.minY < 4.0f * kHeight;
            std::ostringstream at;
            at << drawn.Width() << " x " << drawn.Height() << " px";
            if (hitBox)
                at << " over a hit box of " << static_cast<int>(hit.maxX - hit.minX) << " x "
                   << static_cast<int>(hit.maxY - hit.minY);
            at << " at script time " << session.scriptTime;
            const int cover = drawn.Width() * drawn.Height();
            if (cover > record.mostCover) {
                record.mostCover = cover;
                record.coverAt = at.str();
            }
            // Partly off the field (still entering or leaving) it cannot be held to its hit box.
            if (!hitBox || drawn.TouchesEdge())
                continue;
            const float growX = std::max(0.5f * (hit.maxX - hit.minX), static_cast<float>(kLeastMargin));
            const float growY = std::max(0.5f * (hit.maxY - hit.minY), static_cast<float>(kLeastMargin));
            const int beyond =
                static_cast<int>(std::max({hit.minX - growX - static_cast<float>(drawn.left),
                                           hit.minY - growY - static_cast<float>(drawn.top),
                                           static_cast<float>(drawn.right) - hit.maxX - growX,
                                           static_cast<float>(drawn.bottom) - hit.maxY - growY}));
            if (beyond > record.mostBeyond) {
                record.mostBeyond = beyond;
                record.beyondAt = at.str();
            }
        }
    }

    // Notes each scenery visual that draws after the play or reaches in front of it.
    void ProbeScenery(const GameSession& session, std::int32_t firstPlayLayer) {
        for (const auto& visual : gVisualManager.visuals) {
            if (!visual || !visual->active || visual->pass != kPassGame ||
                (visual->groupMask & kVisualGroupStage) == 0 || kEffectVisuals.count(visual->name) != 0)
                continue;
            if (visual->order >= firstPlayLayer && sceneryFaults_.insert(visual->name + " order").second)
                sceneryReport_ << "\n  " << visual->name << " draws after the play at script time "
                               << session.scriptTime;
            CameraNode* camera =
                visual->cameraIndex >= 0 ? gGraphicsDevice.GetCamera(visual->cameraIndex) : nullptr;
            if (camera == nullptr || kBodyVisuals.count(visual->name) != 0)
                continue;
            // A scene view that has taken the ship over flies the play itself, not scenery.
            const auto* sceneCamera = dynamic_cast<const VisualSceneCamera*>(visual.get());
            if (sceneCamera != nullptr && sceneCamera->HoldsPlayer())
                continue;
            const float nearest = probe_.NearestDepth(*camera);
            if (nearest <= kPlayDepth && sceneryFaults_.insert(visual->name + " depth").second)
                sceneryReport_ << "\n  " << visual->name << " reaches depth " << nearest << " at script time "
                               << session.scriptTime;
        }
    }

    std::map<std::string, KindRecord> kinds_;
    SceneryProbe probe_;
    std::set<std::string> sceneryFaults_;
    std::ostringstream sceneryReport_;
};

TEST_P(StageLook, EnemiesAreDrawnAtTheirHitSizeAndTheSceneryStaysBehindThePlay) {
    const std::int32_t stage = GetParam();
    StageOneRun run;
    if (!run.Start(3, nullptr, stage))
        GTEST_SKIP() << "no built archives or no GL window here";
    std::int32_t firstPlayLayer = 0;
    ASSERT_NO_FATAL_FAILURE(FindFirstPlayLayer(firstPlayLayer));
    int result = -1;
    for (int frame = 0; frame < kMostFrames && result == -1 && run.session.stage == stage; ++frame) {
        result = run.Frame();
        // The next stage's visuals, made on the frame it begins, are checked in that stage's run.
        if (run.session.stage == stage)
            ProbeScenery(run.session, firstPlayLayer);
        if (frame % kMeasureEvery == 0 && run.session.scriptTime > 0)
            MeasureEnemies(run.session);
    }
    // The stage moved on, or it was the last of its route and the run ended.
    EXPECT_TRUE(run.session.stage != stage || result != -1) << "the stage did not end";

    int measured = 0;
    for (const auto& [kind, record] : kinds_) {
        if (record.measures == 0)
            continue;
        ++measured;
        const bool within = record.mostBeyond <= 0 && record.mostCover <= kMostCover;
        std::printf("%s: %d measures; largest %s; furthest out %d px, %s\n", kind.c_str(), record.measures,
                    record.coverAt.c_str(), std::max(record.mostBeyond, 0), record.beyondAt.c_str());
        if (kNotYetScaled.count(kind) != 0) {
            EXPECT_FALSE(within) << kind << " is drawn at its hit size now: take it off the list";
            continue;
        }
        EXPECT_LE(record.mostBeyond, 0) << kind << " stands out of its hit box: " << record.beyondAt;
        EXPECT_LE(record.mostCover, kMostCover)
            << kind << " covers too much of the field: " << record.coverAt;
    }
    EXPECT_GT(measured, 0) << "no enemy was measured";

    const std::string scenery = sceneryReport_.str();
    if (!scenery.empty())
        std::printf("scenery in front of the play:%s\n", scenery.c_str());
    EXPECT_TRUE(scenery.empty()) << scenery;
}

INSTANTIATE_TEST_SUITE_P(EveryStage, StageLook, ::testing::Range<std::int32_t>(0, 8),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             return "index" + std::to_string(info.param);
                         });

} // namespace
