#pragma once
// How near the camera the visible 3-D scenery under a camera comes: the least view depth of the part
// of each mesh's bounding box that lies within the camera's view, so that a check can tell whether
// anything of a stage's scenery could come in front of the play.
#include <array>
#include <limits>
#include <map>
#include <vector>

#include "Platform/GfxMath.h"

#include <cstdint>

class CameraNode;
class SceneNode;

class SceneryProbe {
public:
    static constexpr float kNone = std::numeric_limits<float>::max();

    // The least view depth of the visible meshes under `camera`; kNone when it sees none.
    float NearestDepth(CameraNode& camera);

private:
    void Walk(SceneNode& node, const plat::Matrix& projection, float& nearest);
    const std::array<plat::Vec3, 2>* BoxOf(SceneNode& node);

    // Each mesh's box, made once (meshes of scenery do not change their vertices); empty for a node
    // without a mesh.
    std::map<const SceneNode*, std::vector<std::array<plat::Vec3, 2>>> boxes_;
};

// The draw order of the first of the play's layers (world, items, bullets, shots, ship, weapon):
// scenery must draw before it. Fails the test when a layer is missing.
void FindFirstPlayLayer(std::int32_t& order);
