/*
 * Adds a fixed light and a glow billboard to a scene view, and lets a command hide one of its
 * nodes. The nodes are looked up by name once, at construction, and each use checks for null, so a
 * scene without them still runs. Light and billboard are handed to the camera on every Draw,
 * before the base class draws.
 */
#include "Visual/VisualSceneGlow.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SceneSpace.h"
#include "Graphics/TextureRegion.h"

namespace {

constexpr plat::Vec3 kLightDirection{1.0f, 0.0f, 2.0f};
const Color kLightDiffuse(1.0f, 1.0f, 1.0f, 1.0f);
const Color kLightAmbient(0.1f, 0.1f, 0.1f, 1.0f);
constexpr float kGlowSize = 29.0f;
const Color kGlowColour(0.3f, 0.5f, 1.0f, 0.18f);

} // namespace

VisualSceneGlow::VisualSceneGlow(const VisualScriptLine& tokens) : VisualSceneCamera(tokens) {
    if (CameraNode* camera = SceneCameraNode()) {
        switchNode = camera->FindByName(Txt(txt::GlowSwitchNode));
        glowPoint = camera->FindByName(Txt(txt::GlowPointNode));
    }
    glowTexture = gGraphicsDevice.LoadTexture(Txt(txt::GlowTexture), true);
}

void VisualSceneGlow::Reset() {
    VisualSceneCamera::Reset();
    // Undoes the hide command. The constructor does not call Reset, so until the first one the
    // node keeps the visibility it was loaded with.
    if (switchNode != nullptr)
        switchNode->SetVisible(true);
}

bool VisualSceneGlow::Draw() {
    if (CameraNode* camera = SceneCameraNode()) {
        camera->SetLight(kLightDirection, kLightDiffuse, kLightAmbient);
        if (glowPoint != nullptr)
            camera->AddBillboard(Txt(txt::SparkTexture), TextureRegion(glowTexture),
                                 glowPoint->GetPositionVec(SceneSpace::World), kGlowSize, kGlowSize, 0.0f,
                                 kGlowColour);
    }
    return VisualSceneCamera::Draw();
}

bool VisualSceneGlow::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualSceneCamera::Command(command))
        return true;
    if (command[1] == Txt(txt::SceneGlowKeyHide)) {
        if (switchNode != nullptr)
            switchNode->SetVisible(false);
        // The key counts as handled even when the scene has no such node.
        return true;
    }
    return false;
}
