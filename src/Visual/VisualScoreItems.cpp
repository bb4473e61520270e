/*
 * Draws the score items in three steps: model items through an own camera, one pass per kind
 * group, then sprite items collected from the game view, then the queued value texts and markers.
 * One pulse and the stage fade drive the strength of models and sprites alike. Item nodes hang
 * under the two groups, and showing one group at a time is what lets each pass have its own
 * colour.
 */
#include "Visual/VisualScoreItems.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlTypes.h"
#include "Visual/GameView.h"
#include "Visual/StageLook.h"
#include "Visual/VisualBatches.h"

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
// On stage 5 these timeline states (and no timeline) draw the items solid instead of glowing.
constexpr std::int32_t kSolidStage = 5;

// Without a view, or on any other stage, the items glow whatever the timeline state is.
bool SolidLook(const GameView* view) {
    if (view == nullptr || view->Stage() != kSolidStage)
        return false;
    const std::int32_t state = StageTimelineStateNow();
    return state == 14 || state == 15 || state == -1;
}

} // namespace

VisualScoreItems::VisualScoreItems() {
    groupMask = kVisualGroupInGame;
    cameraIndex = camera_.Create();
    modelA =
        gGraphicsDevice.LoadModel(Txt(txt::VisualScoreItemsModelA), Txt(txt::VisualScoreItemsModelFolder));
    modelB =
        gGraphicsDevice.LoadModel(Txt(txt::VisualScoreItemsModelB), Txt(txt::VisualScoreItemsModelFolder));
    groupA = gGraphicsDevice.CreateNode();
    groupB = gGraphicsDevice.CreateNode();
    if (CameraNode* camera = GetOwnCamera()) {
        for (std::int32_t group : {groupA, groupB})
            if (SceneNode* node = gGraphicsDevice.GetNode(group))
                node->SetParent(camera, false);
        camera->SetDefaultLight();
    }
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualScoreItemsEffectName),
                                   Txt(txt::VisualScoreItemsEffectFile));
}

// The body runs before camera_ is destroyed, so the groups are removed while their parent still
// exists.
VisualScoreItems::~VisualScoreItems() {
    // The groups take any item nodes still under them; the camera goes with its owner.
    for (std::int32_t id : {groupA, groupB, modelA, modelB})
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(id));
}

CameraNode* VisualScoreItems::GetOwnCamera() const {
    return camera_.Get();
}

void VisualScoreItems::ShowGroups(bool a, bool b) {
    if (SceneNode* node = gGraphicsDevice.GetNode(groupA))
        node->SetVisible(a);
    if (SceneNode* node = gGraphicsDevice.GetNode(groupB))
        node->SetVisible(b);
}

bool VisualScoreItems::Draw() {
    GameView* view = GetGameView();
    const bool solid = SolidLook(view);
    RenderPassSettings settings;
    settings.effectName = Txt(txt::VisualScoreItemsEffectName);
    settings.techniqueName =
        Txt(solid ? txt::VisualScoreItemsTechniqueSolid : txt::VisualScoreItemsTechniqueGlow);
    const float fade = StageFadeFactor();
    const std::int32_t frame = view != nullptr ? view->FrameCounter() : 0;
    // A 60-frame pulse between 1.4 and 2.0.
    const float pulse = 1.7f + 0.3f * std::cos(static_cast<float>(frame) * kPi / 30.0f);
    // With fade at 1 this moves between 0.56 and 0.8.
    const float alpha = 0.4f * pulse * fade;

    if (CameraNode* camera = GetOwnCamera()) {
        RefPtr<Effect> effect = gGraphicsDevice.GetEffect(settings.effectName);
        const std::string param = Txt(txt::VisualScoreItemsParamColour);
        if (effect)
            effect->SetVector(param, {0.125f, 0.5f, 0.375f, alpha});
        // Both passes share one effect parameter, so the colour has to be set before each render.
        // Group B goes first; its colour has the proportions of kEnergyColour (0x20, 0x80, 0x60
        // over 256), and group A's those of kScoreColour.
        ShowGroups(false, true);
        camera->RenderScene(&settings);
        if (effect)
            effect->SetVector(param, {0.5f, 0.125f, 0.375f, alpha});
        ShowGroups(true, false);
        camera->RenderScene(&settings);
    }

    std::vector<Sprite> sprites;
    // The two weights add up to the pulse: at pulse 2 and fade 0.25 they are 0.5 and 1.5. The
    // models get only the faded share.
    if (view != nullptr)
        view->CollectItemSprites(kScoreColour, kEnergyColour, pulse * fade, pulse * (1.0f - fade), sprites);
    RenderStates::SetDepthTest(false);
    // Solid items blend by their alpha, glowing ones add to the picture. The text layer flushed
    // below is drawn under the same states.
    RenderStates::SetDestBlend(solid ? plat::kGlBlendInvSrcAlpha : plat::kGlBlendOne);
    if (!sprites.empty())
        SpriteBatch::DrawSprites(sprites);
    FlushTriangles(kItemTextLayer);
    FlushSprites(kItemTextLayer);
    // Later drawing gets alpha blending and the depth test back as fixed values; the states found
    // on entry are not saved.
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
    RenderStates::SetDepthTest(true);
    return true;
}
