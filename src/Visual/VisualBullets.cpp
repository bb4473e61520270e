/*
 * Has the game view draw the enemy objects, renders their 3-D parts through the layer's own
 * camera, then flushes the shared layers from back to front. The depth test and destination blend
 * are global state, so the flushes must stay between the right state changes, and both are put
 * back at the end.
 */
#include "Visual/VisualBullets.h"

#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/RenderStates.h"
#include "Platform/GlTypes.h"
#include "Visual/GameView.h"
#include "Visual/StageLook.h"
#include "Visual/VisualBatches.h"

namespace {

// On stage 5 the timeline's state 14 draws the objects' 3-D parts with normal blending.
constexpr std::int32_t kPlainBlendStage = 5;
constexpr std::int32_t kPlainBlendState = 14;

} // namespace

VisualBullets::VisualBullets() {
    groupMask = kVisualGroupInGame;
    cameraIndex = camera_.Create();
}

CameraNode* VisualBullets::GetOwnCamera() const {
    return camera_.Get();
}

bool VisualBullets::Draw() {
    GameView* view = GetGameView();
    // Without a game view the camera and the layers are still drawn.
    if (view != nullptr)
        view->DrawEnemyObjects();
    if (CameraNode* camera = GetOwnCamera()) {
        RenderPassSettings settings;
        settings.zWrite = false;
        settings.zTest = false;
        const bool plain = view != nullptr && view->Stage() == kPlainBlendStage &&
                           StageTimelineStateNow() == kPlainBlendState;
        // Mode 0 is the normal blending, 1 the usual case here.
        settings.destBlendMode = plain ? 0 : 1;
        camera->RenderScene(&settings);
    }
    // Must come before the depth test goes off.
    FlushSprites(kSpritesDepthTested);
    RenderStates::SetDepthTest(false);
    FlushPolygons(kPolygonsNormal);
    FlushSprites(kSpritesNormal);
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    FlushPolygons(kPolygonsAdded);
    FlushSprites(kSpritesAdded);
    // Back to normal blending, or the triangles would be added on too.
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
    FlushTriangles(kTriangles);
    RenderStates::SetDepthTest(true);
    return true;
}
