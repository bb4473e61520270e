#include "Visual/VisualSceneCamera.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SceneSpace.h"
#include "Sound/SoundManager.h"
#include "Visual/GameView.h"
#include "Visual/TrailElementParams.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualPlayerModel.h"
#include "Visual/VisualTrails.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kStandInSize = 0.0015f;
// The alpha of the trail nodes rises by 1/240 per frame, so it is 0.5 at frame 120.
constexpr float kTrailFadeFrames = 240.0f;
constexpr float kTrailNodeScale = 5.0f;
constexpr float kTrailWidth = 50000.0f;
constexpr std::int32_t kTrailCount = 75;
constexpr std::int32_t kTrailLife = 55;
constexpr std::uint32_t kTrailColour = 0xFFC0FFC0u;
constexpr float kTrailSize = 200.0f;
constexpr float kBurstStretch = 7.0f;
constexpr float kBurstGrowth = 9.0f;
constexpr float kBurstBeamWidth = 0.5f;
constexpr float kBurstBeamAlpha = 0.3f;
constexpr int kBurstVolume = 100;
constexpr int kRollRounds = 8;
constexpr float kQuarterTurn = 1.5707964f;
// Keys after the end of the flight hold the stand-in level.
constexpr float kRestKeyOffset = 1000.0f;
// A depth this close to the eye cannot serve as the reference of an apparent size.
constexpr float kMinDepth = 1e-6f;

float TokenFloat(const VisualCommand& c, std::size_t i) {
    return static_cast<float>(std::atof(c[i].c_str()));
}

// The node's model-to-view transform on the camera at the root of its tree.
bool ModelToView(SceneNode* node, plat::Matrix* out) {
    // Local matrices are multiplied from the node upwards, nearest first. The walk stops at the
    // camera, whose view matrix takes the place of its local one. If no camera is found, the
    // result is false and the output stays untouched.
    plat::Matrix m = plat::mat_identity();
    SceneNode* n = node;
    for (; n != nullptr && AsCameraNode(n) == nullptr; n = n->GetParent())
        m = MultiplyMatrices(m, n->GetLocalMatrix());
    CameraNode* camera = AsCameraNode(n);
    if (camera == nullptr)
        return false;
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    *out = MultiplyMatrices(m, view);
    return true;
}

float ViewDepth(SceneNode* node) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    node->GetPosition(&x, &y, &z, SceneSpace::View);
    return z;
}

SceneNode* FindUnder(SceneNode* root, TextId name) {
    return root != nullptr ? root->FindByName(Txt(name)) : nullptr;
}

// Looked up by name at each call instead of being kept. The result is null when there is no such
// visual or it has another type, so callers test it.
VisualTrails* Trails() {
    return dynamic_cast<VisualTrails*>(gVisualManager.Find(Txt(txt::VisualNameTrails)));
}

} // namespace

// The base constructor must load the scene first, because the anchors are searched for under its
// camera.
VisualSceneCamera::VisualSceneCamera(const VisualScriptLine& tokens) : VisualScene(tokens) {
    LoadPlayerStandIn(tokens);
}

VisualSceneCamera::~VisualSceneCamera() {
    RemoveTrails();
    // Attached, the stand-in is part of the scene's tree and goes with the scene camera.
    SceneNode* standIn = StandIn();
    if (standIn != nullptr && standIn->GetRoot() != SceneCameraNode())
        gGraphicsDevice.DestroyNodeTree(standIn);
}

SceneNode* VisualSceneCamera::StandIn() const {
    return gGraphicsDevice.GetNode(standInNode);
}

void VisualSceneCamera::LoadPlayerStandIn(const VisualScriptLine& tokens) {
    standInNode = -1;
    anchor = nullptr;
    secondAnchor = nullptr;
    if (tokens.size() >= 5) {
        standInNode = gGraphicsDevice.LoadModel(Txt(txt::ProxyShipModel), Txt(txt::ProxyShipFolder));
        if (SceneNode* standIn = StandIn()) {
            plat::Vec3 world{1.0f, 1.0f, 1.0f};
            standIn->GetWorldScale(&world.x, &world.y, &world.z);
            // A world scale of 2 gives 0.00075. An axis scaled to 0 gets the plain size instead of
            // a division by zero.
            const auto fit = [](float s) { return s != 0.0f ? kStandInSize / s : kStandInSize; };
            standIn->SetScale({fit(world.x), fit(world.y), fit(world.z)});
        }
        if (CameraNode* camera = SceneCameraNode()) {
            // The anchors are borrowed pointers into the scene's tree, valid as long as the scene
            // camera lives.
            anchor = camera->FindByName(tokens[4].c_str());
            if (tokens.size() > 5)
                secondAnchor = camera->FindByName(tokens[5].c_str());
        }
    }
    // Must come before the reset: its SetEffectMode(0) calls RemoveTrails, which passes any value
    // other than -1 on as a handle.
    trails[0] = trails[1] = -1;
    VisualSceneCamera::Reset();
}

void VisualSceneCamera::Reset() {
    VisualScene::Reset();
    modelAttached = 0;
    SceneNode* standIn = StandIn();
    if (standIn != nullptr)
        standIn->SetParent(nullptr, false);
    baseScale = {1.0f, 1.0f, 1.0f};
    showStandIn = 1;
    attachFrame = 0;
    // At -1 Update stops after the base's step, so neither flight nor effects run before an
    // attach.
    attachDuration = -1;
    body = FindUnder(standIn, txt::ProxyBody);
    effects = FindUnder(standIn, txt::ProxyEffects);
    constexpr TextId kNames[kEffectNodes] = {txt::EffectNode1, txt::EffectNode2, txt::EffectNode3,
                                             txt::EffectNode4, txt::EffectNode5, txt::EffectNode6};
    // The nodes form two sets of three, 0 to 2 and 3 to 5, with the same roles in each: 0 and 3
    // swell in the burst, 1 and 4 are its beams, 2 and 5 carry the trails. Missing nodes stay
    // null, and each use tests for that.
    for (int i = 0; i < kEffectNodes; ++i)
        effectNodes[i] = FindUnder(effects, kNames[i]);
    // Comes after the node search, since it hides the nodes just found.
    SetEffectMode(0);
    flight.Clear();
}

void VisualSceneCamera::GetStandInScreenPosition(float* x, float* y) const {
    SceneNode* node = StandIn();
    if (node == nullptr)
        return;
    float sx = 0.0f;
    float sy = 0.0f;
    if (!node->GetScreenPosition(&sx, &sy, nullptr))
        return;
    if (x != nullptr)
        *x = sx;
    if (y != nullptr)
        *y = sy;
}

bool VisualSceneCamera::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualScene::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::SceneCameraKeyAttach))
        return Attach(command);
    if (key == Txt(txt::SceneCameraKeyDetach))
        return Detach();
    if (key == Txt(txt::SceneCameraKeyTrails)) {
        SetEffectMode(1);
        return true;
    }
    if (key == Txt(txt::SceneCameraKeyBurst)) {
        SetEffectMode(2);
        return true;
    }
    return false;
}

// Token 2 is the flight's length in frames and tokens 3 to 5 are the target. For length 0 the
// target is a world position, reached at once. Otherwise it is a screen x and y with a depth, and
// tokens 6 to 8 give the tangent at the end. The refusals come before any change of state.
bool VisualSceneCamera::Attach(const VisualCommand& command) {
    SceneNode* standIn = StandIn();
    if (standIn == nullptr || modelAttached != 0 || command.size() < 6)
        return false;
    const int frames = std::atoi(command[2].c_str());
    if (frames != 0 && command.size() < 9)
        return false;
    modelAttached = 1;

    auto* player = dynamic_cast<VisualPlayerModel*>(gVisualManager.Find(Txt(txt::VisualNamePlayerModel)));
    CameraNode* playerCamera = player != nullptr ? gGraphicsDevice.GetCamera(player->cameraIndex) : nullptr;
    SceneNode* ship = playerCamera != nullptr ? playerCamera->FindByName(Txt(txt::PlayerShipNode)) : nullptr;
    plat::Matrix shipToView;
    plat::Matrix anchorToView;
    plat::Matrix viewToAnchor;
    if (ship != nullptr && anchor != nullptr && ModelToView(ship, &shipToView) &&
        ModelToView(anchor, &anchorToView) && plat::mat_inverse(anchorToView, viewToAnchor))
        standIn->SetLocalMatrix(MultiplyMatrices(shipToView, viewToAnchor));
    standIn->SetParent(anchor, false);

    float sx = 0.0f, sy = 0.0f, depth = 0.0f;
    standIn->GetScreenPositionAndDepth(&sx, &sy, &depth);
    referenceDepth = depth;
    baseScale = standIn->GetScale();

    attachDuration = frames;
    const plat::Vec3 target{TokenFloat(command, 3), TokenFloat(command, 4), TokenFloat(command, 5)};
    if (frames == 0) {
        standIn->SetWorldPosition(target.x, target.y, target.z);
        const float d = ViewDepth(standIn);
        if (std::fabs(referenceDepth) > kMinDepth)
            standIn->SetScale(baseScale * (d / referenceDepth));
    } else {
        attachFrame = 0;
        flight.Clear();
        plat::Vec3 start{0.0f, 0.0f, 0.0f};
        // The flight leaves with the player's current dx and dy as its tangent, or with a zero
        // tangent when there is no game view.
        if (const GameView* game = GetGameView()) {
            const GamePlayerView p = game->Player();
            start = {p.dx, p.dy, 0.0f};
        }
        flight.AddPositionTangentKeyAt(0.0f, {sx, sy, depth}, start);
        flight.AddRotationKeyAt(0.0f, standIn->GetRotation());
        const plat::Vec3 end{TokenFloat(command, 6), TokenFloat(command, 7), TokenFloat(command, 8)};
        const auto n = static_cast<float>(frames);
        flight.AddPositionTangentKeyAt(n, target, end);
        // The rotation turns from the attached pose to the identity by the last frame.
        flight.AddRotationKeyAt(n, plat::quat_identity());
        flight.AddRotationKeyAt(n + kRestKeyOffset, plat::quat_identity());
    }
    if (player != nullptr)
        player->Hide();
    return true;
}

bool VisualSceneCamera::Detach() {
    SceneNode* standIn = StandIn();
    if (standIn == nullptr || modelAttached == 0)
        return false;
    modelAttached = 0;
    standIn->SetParent(nullptr, false);
    // With showStandIn at 0 the player model stays hidden after the detach.
    if (showStandIn != 0) {
        if (auto* player = dynamic_cast<VisualPlayerModel*>(gVisualManager.Find(Txt(txt::VisualNamePlayerModel))))
            player->Show();
    }
    return true;
}

bool VisualSceneCamera::Update() {
    // The base's result is ignored, so the flight and the effects go on even while the scene is
    // stopped.
    VisualScene::Update();
    if (attachDuration == -1)
        return false;
    attachFrame += 1;
    SceneNode* standIn = StandIn();
    // Frames 1 to attachDuration follow the keys; afterwards the last pose is kept. An attach with
    // length 0 never enters here.
    if (standIn != nullptr && attachFrame <= attachDuration) {
        flight.SetTime(static_cast<float>(attachFrame));
        const plat::Vec3 p = flight.GetPosition();
        standIn->SetScreenPositionAtDepth(p.x, p.y, p.z, false);
        if (std::fabs(referenceDepth) > kMinDepth)
            standIn->SetScale(baseScale * (p.z / referenceDepth));
        standIn->SetRotation(flight.GetRotation());
    }
    if (effectMode <= 0)
        return true;
    // The roll search comes last because it measures depths, which the flight has just changed.
    StepEffect();
    SearchRoll();
    return true;
}

void VisualSceneCamera::StepEffect() {
    effectFrame += 1;
    const auto t = static_cast<float>(effectFrame);
    const auto colour = [this](int i, float alpha) {
        if (effectNodes[i] != nullptr)
            effectNodes[i]->SetColorRGBA(0.0f, 0.0f, 0.0f, alpha, true);
    };
    if (effectMode == 1) {
        colour(2, t / kTrailFadeFrames);
        colour(5, t / kTrailFadeFrames);
    } else if (effectMode == 2) {
        // u runs from just above 0 to 1 at the last burst frame. The beams stretch to 7 and the
        // other pair grows to 9 while everything fades out.
        const float u = t / static_cast<float>(kBurstFrames);
        for (int i : {1, 4})
            if (effectNodes[i] != nullptr)
                effectNodes[i]->SetScale({kBurstBeamWidth, kBurstBeamWidth, kBurstStretch * u});
        for (int i : {0, 3})
            if (effectNodes[i] != nullptr)
                effectNodes[i]->SetUniformScale(kBurstGrowth * u);
        for (int i = 0; i < kEffectNodes; ++i)
            colour(i, 1.0f - u);
        // Must follow the loop, which has just given the beams the full alpha. At u = 0.5 the
        // beams end at 0.15 and the other nodes at 0.5.
        colour(1, kBurstBeamAlpha * (1.0f - u));
        colour(4, kBurstBeamAlpha * (1.0f - u));
        // The alpha has reached 0 by now, so hiding the nodes makes no visible jump.
        if (effectFrame >= kBurstFrames)
            SetEffectMode(0);
    }
}

// Turns each joint about its roll axis until its tip lies as far in front of or behind it as the
// search can find. It starts from the roll left by the previous frame. A pair with a missing node
// is skipped.
void VisualSceneCamera::SearchRoll() {
    if (effects == nullptr)
        return;
    const TextId pairs[2][2] = {{txt::RollJoint1, txt::RollTip1}, {txt::RollJoint2, txt::RollTip2}};
    for (const auto& pair : pairs) {
        SceneNode* joint = FindUnder(effects, pair[0]);
        SceneNode* tip = FindUnder(effects, pair[1]);
        if (joint == nullptr || tip == nullptr)
            continue;
        const auto measure = [joint, tip] { return std::fabs(ViewDepth(tip) - ViewDepth(joint)); };
        // The segment points most along the line of sight where its depth span is largest.
        float best = measure();
        float step = kQuarterTurn;
        // Each round tries one step to either side and then halves the step: 90 degrees, 45, and
        // so on to about 0.7 in the eighth round.
        for (int round = 0; round < kRollRounds; ++round) {
            int chosen = 0;
            joint->RotateRoll(step);
            if (const float m = measure(); m > best) {
                best = m;
                chosen = 1;
            }
            joint->RotateRoll(-2.0f * step);
            if (const float m = measure(); m > best) {
                best = m;
                chosen = -1;
            }
            // The joint now stands one step below where the round began. Adding 2, 1 or 0 steps
            // leaves it one above, at the start or one below, which is the roll that best was
            // measured at.
            joint->RotateRoll(static_cast<float>(chosen + 1) * step);
            step *= 0.5f;
        }
    }
}

// The handles are forgotten even when the trails layer is gone, so a second call does nothing.
void VisualSceneCamera::RemoveTrails() {
    VisualTrails* layer = Trails();
    for (std::int32_t& handle : trails) {
        if (handle != -1 && layer != nullptr)
            layer->RemoveTrail(handle);
        handle = -1;
    }
}

// Mode 0 hides the effect nodes and removes the trails, mode 1 starts the trails, and mode 2
// starts the burst. The burst does not show the nodes itself: it relies on mode 1 having made them
// visible. The frame count restarts at each change.
void VisualSceneCamera::SetEffectMode(std::int32_t mode) {
    effectMode = mode;
    effectFrame = 0;
    if (mode == 0) {
        for (SceneNode* node : effectNodes)
            if (node != nullptr)
                node->SetVisible(false);
        RemoveTrails();
    } else if (mode == 1) {
        for (SceneNode* node : effectNodes) {
            if (node == nullptr)
                continue;
            node->SetVisible(true);
            node->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, true);
            // Visible but of no size and fully transparent; the two trail nodes are enlarged again
            // below.
            node->SetUniformScale(0.0f);
        }
        float w = 1.0f, wy = 1.0f, wz = 1.0f;
        if (SceneNode* standIn = StandIn())
            standIn->GetWorldScale(&w, &wy, &wz);
        VisualTrails* layer = Trails();
        for (int k = 0; k < 2; ++k) {
            SceneNode* node = effectNodes[k == 0 ? 2 : 5];
            if (node == nullptr)
                continue;
            node->SetUniformScale(kTrailNodeScale);
            SceneNode* end = node->FindByName(Txt(txt::TrailEnd));
            if (layer == nullptr || end == nullptr)
                continue;
            TrailElementParams params;
            params.nodeA = node->GetId();
            params.nodeB = end->GetId();
            params.spread = w * kTrailWidth;
            params.count = kTrailCount;
            params.life = kTrailLife;
            params.colour = kTrailColour;
            params.size = w * kTrailSize;
            trails[k] = layer->AddTrail(&params);
        }
    } else if (mode == 2) {
        for (int i : {1, 4})
            if (effectNodes[i] != nullptr)
                effectNodes[i]->SetScale({kBurstBeamWidth, kBurstBeamWidth, 0.0f});
        for (int i : {0, 3})
            if (effectNodes[i] != nullptr)
                effectNodes[i]->SetUniformScale(0.0f);
        VisualTrails* layer = Trails();
        for (std::int32_t& handle : trails) {
            if (handle != -1 && layer != nullptr)
                layer->EndTrail(handle);
            // Once forgotten, these trails are not touched by the RemoveTrails call that comes
            // with mode 0 at the end of the burst.
            handle = -1;
        }
        gSoundManager.PlaySound(Txt(txt::StandInBurstSound), kBurstVolume);
    }
}

bool VisualSceneCamera::Draw() {
    SceneNode* standIn = StandIn();
    // Without a second anchor one pass is enough, and showStandIn decides whether the anchor takes
    // part.
    if (secondAnchor == nullptr) {
        if (anchor != nullptr)
            anchor->SetVisible(showStandIn != 0);
        VisualScene::Draw();
        return true;
    }
    if (anchor != nullptr)
        anchor->SetVisible(false);
    // The first pass draws the scene with the anchor hidden. The later passes hide the second
    // anchor instead.
    VisualScene::Draw();
    if (anchor != nullptr)
        anchor->SetVisible(true);
    if (showStandIn == 0)
        return true;
    CameraNode* camera = SceneCameraNode();
    if (camera == nullptr)
        return true;
    secondAnchor->SetVisible(false);
    if (effects != nullptr)
        effects->SetVisible(false);
    // The second pass brings in the anchor but leaves out the effect nodes, which wait for the
    // glow settings.
    camera->RenderScene(nullptr);
    if (effects != nullptr)
        effects->SetVisible(true);
    if (standIn != nullptr && standIn->GetParent() != nullptr) {
        if (body != nullptr)
            body->SetVisible(false);
        RenderPassSettings glow;
        glow.zWrite = true;
        // Without the depth test the effect nodes show even where nearer surfaces were drawn
        // before them.
        glow.zTest = false;
        glow.lighting = false;
        glow.fog = false;
        camera->RenderScene(&glow);
        camera->RenderScene(&glow);
        if (body != nullptr)
            body->SetVisible(true);
    }
    // The nodes keep their visibility between frames, so what was hidden for a pass has to be
    // shown again before returning.
    secondAnchor->SetVisible(true);
    return true;
}
