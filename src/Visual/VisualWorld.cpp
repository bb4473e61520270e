/*
 * Draws the stage's 3D scene through this visual's own camera, after the enemies. Draw gathers the
 * stage, script time and, for one stage, two more values; LookOf turns them into a plain
 * description of depth, fog and effect, and Draw then takes one of three paths: effect, fog or the
 * base camera's drawing. The remaining methods pass commands, light and nodes on to the same
 * camera.
 */
#include "Visual/VisualWorld.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Visual/GameView.h"
#include "Visual/StageLook.h"
#include "Visual/VisualManager.h"

namespace {

constexpr std::int32_t kEffectStage = 6;
// The stage effect's parameter ramps from 0 to 1 over 20 seconds.
constexpr std::int32_t kRampFrames = 1200;
// 1 / 1200, so it has to change together with kRampFrames.
constexpr float kRampStep = 0.00083333335f;

} // namespace

VisualWorld::VisualWorld() {
    groupMask = kVisualGroupInGame;
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualWorldEffectName), Txt(txt::VisualWorldEffectFile));
}

bool VisualWorld::Update() {
    VisualCamera::Update();
    return true;
}

void VisualWorld::Reset() {
    VisualCamera::Reset();
    if (CameraNode* camera = GetOwnCamera())
        camera->SetDefaultLight();
}

bool VisualWorld::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    // The base camera's keywords are tried first; only what it does not take is compared with the
    // light keyword.
    if (VisualCamera::Command(command))
        return true;
    if (command[1] != Txt(txt::VisualWorldKeywordLight))
        return false;
    if (CameraNode* camera = GetOwnCamera())
        camera->SetDefaultLight();
    return true;
}

bool VisualWorld::AttachNode(std::int32_t nodeId) {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    CameraNode* camera = GetOwnCamera();
    // Fails when either the node or this visual's camera does not exist; otherwise the result is
    // that of SetParent.
    if (node == nullptr || camera == nullptr)
        return false;
    return node->SetParent(camera, false);
}

// Works from its arguments alone, so the stage rules can be checked without a running game.
VisualWorld::StageLook VisualWorld::LookOf(std::int32_t stage, std::int32_t stageTime,
                                           std::int32_t timelineState, std::int32_t depthClearCounter) {
    StageLook look;
    switch (stage) {
    case 0:
        // A brown haze over a stretch of the stage, drawn into the enemies' depth.
        if (stageTime >= 5500 && stageTime <= 6300) {
            look.clearDepth = false;
            look.fog = true;
            look.fogStart = 0.0f;
            look.fogEnd = 3.0f;
            look.fogColour = Color(128.0f / 255.0f, 89.0f / 255.0f, 0.0f, 1.0f);
        }
        break;
    case 1:
        look.clearDepth = stageTime < 20000;
        break;
    case 4:
        // Depth is kept from 4000 to 5000, both included: at 4500 neither condition holds. The
        // black fog runs on its own range, up to 5599.
        look.clearDepth = stageTime > 5000 || stageTime < 4000;
        if (stageTime < 5600) {
            look.fog = true;
            look.fogStart = 0.5f;
            look.fogEnd = 6.0f;
            look.fogColour = Color(0.0f, 0.0f, 0.0f, 1.0f);
        }
        break;
    case 5:
        look.clearDepth = timelineState == 1 || depthClearCounter != 0;
        break;
    case kEffectStage:
        look.stageEffect = true;
        break;
    default:
        break;
    }
    return look;
}

bool VisualWorld::Draw() {
    GameView* view = GetGameView();
    // Without a game view the stage is -1, which no case of LookOf matches.
    const std::int32_t stage = view != nullptr ? view->Stage() : -1;
    if (stage == kEffectStage)
        gGraphicsDevice.ClearDepth();
    // Comes before the camera check, so enemies are drawn even when there is no camera for the
    // world.
    if (view != nullptr)
        view->DrawEnemies();
    CameraNode* camera = GetOwnCamera();
    if (camera == nullptr)
        return true;

    std::int32_t timelineState = -1;
    std::int32_t depthClear = 0;
    // Only this stage uses the two values. The view cannot be null here, as the stage number came
    // from it.
    if (stage == 5) {
        timelineState = StageTimelineStateNow();
        depthClear = view->Counter(Txt(txt::VisualWorldCounterDepthClear));
    }
    const StageLook look = LookOf(stage, view != nullptr ? view->ScriptTime() : 0, timelineState, depthClear);
    // After a clear the world covers the enemies already drawn, whatever their distance; without
    // it the two hide each other by depth.
    if (look.clearDepth)
        gGraphicsDevice.ClearDepth();

    if (look.stageEffect) {
        RenderPassSettings settings;
        settings.effectName = Txt(txt::VisualWorldEffectName);
        settings.techniqueName = Txt(txt::VisualWorldTechniqueA);
        if (RefPtr<Effect> effect = gGraphicsDevice.GetEffect(settings.effectName)) {
            // At frame 600 the ramp is 0.5; at frame 1200 it falls back to 0 and starts again.
            const float ramp = static_cast<float>(view->FrameCounter() % kRampFrames) * kRampStep;
            effect->SetFloat(Txt(txt::VisualWorldParamRamp), ramp);
        }
        // The same scene is rendered twice, once with each technique, and the second goes over the
        // first.
        camera->RenderScene(&settings);
        settings.techniqueName = Txt(txt::VisualWorldTechniqueB);
        camera->RenderScene(&settings);
        // Both renders draw through the effect's own techniques, which leave billboards queued.
        camera->DrawBillboards();
        return true;
    }
    if (look.fog) {
        RenderPassSettings settings;
        settings.fog = true;
        settings.fogStart = look.fogStart;
        settings.fogEnd = look.fogEnd;
        settings.fogColor = look.fogColour;
        // Replaces the base camera's drawing, hence the return that follows.
        camera->RenderScene(&settings);
        return true;
    }
    return VisualCamera::Draw();
}

// Gives null when no world visual is registered, so callers have to check.
CameraNode* VisualWorld::StageCamera() {
    const Visual* world = gVisualManager.Find(Txt(txt::VisualNameWorld));
    return world != nullptr ? gGraphicsDevice.GetCamera(world->cameraIndex) : nullptr;
}
