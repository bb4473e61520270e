/*
 * Scrolls a field of instanced objects past a scene camera and draws the scene in up to three
 * passes. The constructor loads the source models and hangs their instances under a group node,
 * and the ids in objects_ are what ScatterObjects and Update move. Command's own keywords only set
 * flags, which Update turns into motion and fading frame by frame. The three pass nodes stay
 * hidden outside Draw, which shows each one just for its own RenderScene call.
 */
#include "Visual/Stage/VisualSceneScroller.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/StageObjectPass.h"
#include "Platform/Log.h"

#include <numbers>

namespace {

// One scale per source model, in the same order as the file table in the constructor; the two must
// be changed together.
constexpr float kModelScale[VisualSceneScroller::kModels] = {0.012f, 0.006f, 0.06f, 0.07f};
constexpr float kGroupDepth = 0.15f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kFogStart = -0.5f;
constexpr float kFogEnd = 0.5f;
constexpr float kTimeScale = 0.004166667f;
constexpr float kStrength = 0.003f;

// Accepts null so that the result of a name lookup can be passed straight in, as a scene may lack
// some of the pass nodes.
void SetVisible(SceneNode* node, bool on) {
    if (node != nullptr)
        node->SetVisible(on);
}

} // namespace

VisualSceneScroller::VisualSceneScroller(const VisualScriptLine& tokens) : VisualScene(tokens) {
    gGraphicsDevice.RegisterEffect(Txt(txt::StageObjectEffect), Txt(txt::StageObjectEffectFile));
    const TextId files[kModels][2] = {{txt::ScrollerModel1, txt::ScrollerModel1Path},
                                      {txt::ScrollerModel2, txt::ScrollerModel2Path},
                                      {txt::ScrollerModel3, txt::ScrollerModel3Path},
                                      {txt::ScrollerModel4, txt::ScrollerModel4Path}};
    for (std::size_t m = 0; m < kModels; ++m) {
        models_[m] = gGraphicsDevice.LoadModel(Txt(files[m][0]), Txt(files[m][1]));
        if (SceneNode* model = gGraphicsDevice.GetNode(models_[m]))
            model->SetUniformScale(kModelScale[m]);
        else
            log_warning("scrolling field: no %s", Txt(files[m][0]));
    }
    group_ = gGraphicsDevice.CreateMeshNode();
    SceneNode* group = gGraphicsDevice.GetNode(group_);
    if (SceneNode* anchor = SceneNodeNamed(Txt(txt::ScrollerGroupNode)); anchor != nullptr && group != nullptr)
        group->SetParent(anchor, false);
    else
        log_warning("scrolling field: no %s in the scene", Txt(txt::ScrollerGroupNode));
    if (group != nullptr)
        group->SetPosition({0.0f, 0.0f, kGroupDepth});
    // The models are dealt out in turn: objects 0, 4, 8 and 12 copy model 0, so each of the four
    // models gets four instances. A copy that fails is skipped, so objects_ can hold fewer than
    // sixteen ids.
    for (int i = 0; i < kObjects; ++i) {
        SceneNode* source = gGraphicsDevice.GetNode(models_[static_cast<std::size_t>(i % kModels)]);
        SceneNode* object = gGraphicsDevice.GetNode(gGraphicsDevice.InstantiateNodeTree(source));
        if (object == nullptr)
            continue;
        objects_.push_back(object->GetId());
        if (group != nullptr)
            object->SetParent(group, false);
    }
    // Reset scatters the objects; until then the passes are hidden and the state is Reset's.
    scrolling = false;
    recycling = true;
    fading = false;
    scrollSpeed = 0.0f;
    fadeAlpha = 1.0f;
    SetVisible(SceneNodeNamed(Txt(txt::ScrollerGroupNode)), false);
    SetVisible(SceneNodeNamed(Txt(txt::ScrollerFirstNode)), false);
    SetVisible(SceneNodeNamed(Txt(txt::ScrollerOverlayNode)), false);
}

VisualSceneScroller::~VisualSceneScroller() {
    // The instances draw their sources' content, so the scene (holding them) goes first.
    if (CameraNode* camera = SceneCameraNode())
        gGraphicsDevice.DestroyNodeTree(camera);
    // The camera has just been destroyed, so its index must not be used by anything that runs
    // later, the base destructor included.
    cameraIndex = -1;
    // A group that hung in the scene went with the camera's tree above. Only one that never found
    // its parent node is left to destroy here.
    if (SceneNode* group = gGraphicsDevice.GetNode(group_); group != nullptr && group->GetParent() == nullptr)
        gGraphicsDevice.DestroyNodeTree(group);
    for (std::int32_t model : models_)
        if (SceneNode* node = gGraphicsDevice.GetNode(model))
            gGraphicsDevice.DestroyNodeTree(node);
}

SceneNode* VisualSceneScroller::SceneNodeNamed(const char* name) const {
    CameraNode* camera = SceneCameraNode();
    return camera != nullptr ? camera->FindByName(name) : nullptr;
}

// At 60 frames the ramp is 0.5 and the result 0.000075; beyond 120 frames it stays at the full
// 0.00015.
float VisualSceneScroller::Acceleration(std::int32_t frames) {
    const float ramp = frames > kRampFrames ? 1.0f : static_cast<float>(frames) * (1.0f / kRampFrames);
    return ramp * kAcceleration;
}

void VisualSceneScroller::SetFieldAlpha(float alpha) {
    if (SceneNode* field = SceneNodeNamed(Txt(txt::ScrollerGroupNode)))
        field->SetColorRGBA(0.0f, 0.0f, 0.0f, alpha, true);
}

void VisualSceneScroller::ScatterObjects() {
    for (std::int32_t id : objects_) {
        // All six numbers are drawn before the node is looked up, so a missing object uses up as
        // many as a present one and the later objects keep their places. Reordering these lines
        // would change the layout that a given generator state produces.
        const float z = gEffectRandom.NextFloat(0.0f, 0.3f);
        const float y = gEffectRandom.NextFloat(-0.4f, -0.05f);
        const float x = gEffectRandom.NextFloat(-0.2f, 0.2f);
        const float roll = gEffectRandom.NextFloat(0.0f, kTwoPi);
        const float yaw = gEffectRandom.NextFloat(0.0f, kTwoPi);
        const float pitch = gEffectRandom.NextFloat(0.0f, kTwoPi);
        if (SceneNode* object = gGraphicsDevice.GetNode(id)) {
            object->MoveTo(x, y, z, SceneSpace::Local);
            object->SetRotationAngles(pitch, yaw, roll);
        }
    }
}

void VisualSceneScroller::Reset() {
    VisualScene::Reset();
    scrolling = false;
    recycling = true;
    fading = false;
    scrollSpeed = 0.0f;
    fadeAlpha = 1.0f;
    frame = 0;
    scrollFrames = 0;
    SceneNode* field = SceneNodeNamed(Txt(txt::ScrollerGroupNode));
    SetVisible(field, false);
    // A finished fade leaves the field at alpha 0, so the opaque colour has to be put back here,
    // or the field would stay invisible on a replay.
    if (field != nullptr)
        field->SetColorRGBA(0.0f, 0.0f, 0.0f, 1.0f, true);
    SetVisible(SceneNodeNamed(Txt(txt::ScrollerFirstNode)), false);
    SetVisible(SceneNodeNamed(Txt(txt::ScrollerOverlayNode)), false);
    ScatterObjects();
}

bool VisualSceneScroller::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    // The base class is asked first, so a keyword it accepts never reaches the ones below.
    if (VisualScene::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::StartScroll)) {
        scrolling = true;
        return true;
    }
    if (key == Txt(txt::StopRecycle)) {
        // Objects that pass the upper limit from now on are no longer brought back, so the field
        // runs empty; Reset turns recycling on again.
        recycling = false;
        return true;
    }
    if (key == Txt(txt::FadeOutObjects)) {
        fading = true;
        return true;
    }
    return false;
}

bool VisualSceneScroller::Update() {
    VisualScene::Update();
    frame += 1;
    CameraNode* camera = SceneCameraNode();
    if (scrolling && camera != nullptr) {
        scrollFrames += 1;
        // The acceleration is added to the speed and the speed to the view, so the motion builds
        // up twice over. After the first 120 scrolling frames the speed is 60.5 * 0.00015, about
        // 0.0091 per frame.
        scrollSpeed += Acceleration(scrollFrames);
        plat::Matrix view;
        camera->GetViewMatrix(&view);
        // Row 3 of the view matrix holds its translation, so this shifts the scene vertically as
        // the camera sees it. The view is set before the loop so that the screen positions there
        // belong to the scrolled camera.
        view.m[3][1] += scrollSpeed;
        camera->SetViewMatrix(view);
        for (std::int32_t id : objects_) {
            SceneNode* object = gGraphicsDevice.GetNode(id);
            if (object == nullptr)
                continue;
            const plat::Vec3 p = object->GetPositionVec(SceneSpace::Screen);
            // Screen y grows downwards, so a value under -250 is well above the top edge. An
            // object at -251 jumps to 730 and keeps its screen x and depth, which puts it back in
            // the same column.
            if (p.y < kRecycleAbove && recycling)
                object->MoveTo(p.x, kRecycleTo, p.z, SceneSpace::Screen);
        }
    }
    if (fading) {
        // A fade from 1 takes about 450 frames. The value is clamped to 0 and the flag cleared
        // before SetFieldAlpha, so the last step still reaches the nodes.
        fadeAlpha -= kFadeStep;
        if (fadeAlpha < 0.0f) {
            fading = false;
            fadeAlpha = 0.0f;
        }
        SetFieldAlpha(fadeAlpha);
    }
    return true;
}

bool VisualSceneScroller::Draw() {
    CameraNode* camera = SceneCameraNode();
    if (camera == nullptr)
        return false;
    SceneNode* first = SceneNodeNamed(Txt(txt::ScrollerFirstNode));
    if (first != nullptr) {
        // RenderScene draws what is visible under the camera, so each pass node is shown for its
        // own call and hidden again before the next one; otherwise it would turn up in the later
        // passes too.
        first->SetVisible(true);
        camera->RenderScene(&passSettings);
        first->SetVisible(false);
    }
    // The time passed to the effect comes from frame, which counts every update since Reset
    // whether scrolling or not; 240 frames make about 1.
    RenderPassSettings settings =
        StageObjectPass(kFogStart, kFogEnd, static_cast<float>(frame) * kTimeScale, kStrength);
    if (SceneNode* field = SceneNodeNamed(Txt(txt::ScrollerGroupNode))) {
        field->SetVisible(true);
        camera->RenderScene(&settings);
        field->SetVisible(false);
    }
    if (SceneNode* overlay = SceneNodeNamed(Txt(txt::ScrollerOverlayNode))) {
        overlay->SetVisible(true);
        // The overlay reuses the field's settings and changes just the technique and fog colour,
        // so this pass has to come after the field's.
        settings.techniqueName = Txt(txt::ScrollerOverlayTechnique);
        settings.fogColor = Color(0.0f, 0.0f, 0.25f, 0.3f);
        camera->RenderScene(&settings);
        overlay->SetVisible(false);
    }
    return true;
}
