/*
 * Builds two cone meshes under a node of the scene and ties them to script commands. Construction
 * ends in a reset that leaves both at zero alpha; a fade-in command then starts a ramp that Update
 * advances once per call while it turns the cones in opposite directions. Update also stops the
 * scene at a hold time until a continue command sets the released flag.
 */
#include "Visual/VisualSceneCones.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace {

constexpr int kConePoints = 101;
// One hundredth of a full turn: 101 points make 100 segments, so the last point lies on the first
// one again but carries u = 1 instead of 0, and the texture closes without running backwards.
constexpr float kConeStep = 0.0628318563f;
constexpr float kConeUv = 0.01f;
constexpr float kBaseRadius = 8.0f;
constexpr float kTipRadius = 0.01f;
constexpr float kConeHeight = 70.0f;
constexpr int kCyan = 0x00FFFF;
// 1/150, the reciprocal of kFadeFrames; if only one of them changes, alpha jumps at the end of the
// ramp.
constexpr float kFadeStep = 0.006666667f;
constexpr float kTurn = 0.003f;

std::int32_t BuildCone(TextureSlot texture, SceneNode* anchor) {
    const std::int32_t id = gGraphicsDevice.CreateMeshNode();
    MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(id));
    if (mesh == nullptr)
        return id;
    mesh->AddMaterialWithTexture(texture, kColorWhite, true);
    for (int i = 0; i < kConePoints; ++i) {
        const float a = static_cast<float>(i) * kConeStep;
        const float u = static_cast<float>(i) * kConeUv;
        const float c = std::cos(a);
        const float s = std::sin(a);
        mesh->AddVertex(kBaseRadius * c, 0.0f, kBaseRadius * s, kCyan, 1.0f, u, 0.0f);
        mesh->AddVertex(kTipRadius * c, kConeHeight, kTipRadius * s, kCyan, 1.0f, u, 1.0f);
    }
    // Base points have even indices and tip points odd ones. Segment 1 uses 0, 1, 2 and 1, 2, 3;
    // segment 100 ends at 201, the last of 202 vertices.
    for (int i = 1; i < kConePoints; ++i) {
        mesh->AddTriangle(2 * i - 2, 2 * i - 1, 2 * i, 0);
        mesh->AddTriangle(2 * i - 1, 2 * i, 2 * i + 1, 0);
    }
    mesh->SetParent(anchor, false);
    return id;
}

} // namespace

VisualSceneCones::VisualSceneCones(const VisualScriptLine& tokens) : VisualSceneCamera(tokens) {
    CameraNode* camera = SceneCameraNode();
    if (camera != nullptr)
        camera->SetTime(0.0f);
    SceneNode* anchorNode = camera != nullptr ? camera->FindByName(Txt(txt::ConeAnchor)) : nullptr;
    const TextureSlot texture = gGraphicsDevice.LoadTexture(Txt(txt::ConeTexture), false);
    for (std::int32_t& cone : cones)
        cone = BuildCone(texture, anchorNode);
    // Must follow the loop above, since it clears the alpha through the cone ids.
    VisualSceneCones::Reset();
}

VisualSceneCones::~VisualSceneCones() {
    // Under their anchor the cones go with the scene; without one they stand alone.
    for (std::int32_t cone : cones) {
        SceneNode* node = gGraphicsDevice.GetNode(cone);
        if (node != nullptr && node->GetParent() == nullptr)
            gGraphicsDevice.DestroyNodeTree(node);
    }
}

void VisualSceneCones::Reset() {
    VisualSceneCamera::Reset();
    fading = 0;
    released = 0;
    fadeFrame = 0;
    for (std::int32_t cone : cones)
        if (SceneNode* node = gGraphicsDevice.GetNode(cone))
            node->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, false);
}

bool VisualSceneCones::Update() {
    if (fading != 0) {
        fadeFrame += 1;
        // Frame 75 gives 0.5; past frame 150 alpha stays at 1 while the turning goes on, because
        // only Reset clears fading.
        const float alpha = fadeFrame <= kFadeFrames ? static_cast<float>(fadeFrame) * kFadeStep : 1.0f;
        for (int i = 0; i < 2; ++i) {
            SceneNode* node = gGraphicsDevice.GetNode(cones[i]);
            if (node == nullptr)
                continue;
            node->SetColorRGBA(0.0f, 0.0f, 0.0f, alpha, false);
            node->RotateYaw(i == 0 ? kTurn : -kTurn);
        }
    }
    // Clamped ahead of the base update, which therefore starts from exactly kHoldTime at zero
    // speed.
    if (released == 0 && playing && time > kHoldTime) {
        time = kHoldTime;
        speed = 0.0f;
    }
    return VisualSceneCamera::Update();
}

bool VisualSceneCones::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualSceneCamera::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::SceneConesKeyFadeIn)) {
        fadeFrame = 0;
        fading = 1;
        return true;
    }
    if (key == Txt(txt::SceneViewKeyContinue)) {
        playing = true;
        released = 1;
        return true;
    }
    return false;
}
