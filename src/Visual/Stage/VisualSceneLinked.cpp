/*
 * Runs a scene through numbered states: Command sets 1, 3, 4 and 5, while Update moves on to 2 and
 * 6 by itself. In state 1 Update does nothing but try Join, so the scene time stands still until
 * the floor's phase allows the switch. The tube built in the constructor stays outside the scene
 * until that join hangs it in. Nodes are kept as ids and looked up again at each use, since the
 * scene can lose them.
 */
#include "Visual/Stage/VisualSceneLinked.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/GameView.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTrackedModels.h"

#include <cmath>

namespace {

constexpr float kQuarterTurn = 1.5707964f;

} // namespace

VisualSceneLinked::VisualSceneLinked(const VisualScriptLine& tokens) : VisualSceneCamera(tokens) {
    rootId = gGraphicsDevice.CreateMeshNode();
    modelId = gGraphicsDevice.LoadModel(Txt(txt::LinkedSegmentModel), Txt(txt::LinkedSegmentFolder));
    SceneNode* root = gGraphicsDevice.GetNode(rootId);
    SceneNode* model = gGraphicsDevice.GetNode(modelId);
    if (root != nullptr && model != nullptr) {
        for (int i = 0; i < kRings; ++i) {
            for (int j = 0; j < kSides; ++j) {
                SceneNode* copy = gGraphicsDevice.GetNode(gGraphicsDevice.InstantiateNodeTree(model));
                if (copy == nullptr)
                    continue;
                // Ring 0 lies at x -0.5 and ring 8 at x -8.5. Within a ring, side 0 sits at z 0.5
                // and side 1 at y 0.5, each turned back by its own angle so that the four sides
                // face around the x axis.
                const float turn = static_cast<float>(j) * kQuarterTurn;
                copy->SetParent(root, false);
                copy->SetPosition({-static_cast<float>(i) - 0.5f, 0.5f * std::sin(turn), 0.5f * std::cos(turn)});
                copy->SetRotationAngles(-turn, 0.0f, 0.0f);
            }
        }
    }
    VisualSceneLinked::Reset();
}

VisualSceneLinked::~VisualSceneLinked() {
    // Hung into the scene, the tube would otherwise go with the scene camera; it is ours either way.
    for (std::int32_t id : {rootId, modelId}) {
        if (SceneNode* node = gGraphicsDevice.GetNode(id))
            gGraphicsDevice.DestroyNodeTree(node);
    }
}

SceneNode* VisualSceneLinked::FindInScene(TextId name) const {
    CameraNode* camera = SceneCameraNode();
    return camera != nullptr ? camera->FindByName(Txt(name)) : nullptr;
}

SceneNode* VisualSceneLinked::GetAnchorNode() const {
    return FindInScene(txt::LinkedAnchorNode);
}

void VisualSceneLinked::Reset() {
    VisualSceneCamera::Reset();
    state = 0;
    yawSpeed = 0.0f;
    SceneNode* spin = FindInScene(txt::LinkedSpinNode);
    // The id is cached for Update, which turns this node every frame; -1 stands for a scene
    // without it. Taking the tube out of the scene below means that a replay has to join again
    // before it shows.
    spinId = spin != nullptr ? spin->GetId() : -1;
    if (SceneNode* root = gGraphicsDevice.GetNode(rootId))
        root->SetParent(nullptr, false);
}

bool VisualSceneLinked::JoinTime(float phase, float sceneSpeed, float* joinTime) {
    // A phase of 2.295 has the fraction 0.295, which is 0.1 past the threshold and gives 6.45 at
    // speed 1. trunc keeps the sign, so a negative phase never joins. On false, joinTime is left
    // unwritten.
    const float f = phase - std::trunc(phase);
    if (!(f > kJoinPhase))
        return false;
    *joinTime = (f - kJoinPhase) * sceneSpeed * kJoinTimeScale;
    return true;
}

void VisualSceneLinked::Join() {
    // Without the floor there is no phase to follow: the scene keeps waiting.
    auto* floor = dynamic_cast<VisualTrackedModels*>(gVisualManager.Find(Txt(txt::VisualTypeTrackedModels)));
    float joinTime = 0.0f;
    if (floor == nullptr || !JoinTime(floor->GetPhase(), speed, &joinTime))
        return;
    floor->Deactivate();
    time = joinTime;
    // Applied at once, because Update returns right after Join and would not show the new time in
    // this frame.
    ApplyTime();
    state = 2;
    SceneNode* root = gGraphicsDevice.GetNode(rootId);
    SceneNode* parent = FindInScene(txt::LinkedRootParent);
    if (root != nullptr && parent != nullptr)
        root->SetParent(parent, false);
}

bool VisualSceneLinked::Update() {
    if (state == 1) {
        Join();
        return true;
    }
    VisualSceneCamera::Update();
    if (state == 3) {
        const GameView* view = GetGameView();
        // Without a view the height counts as the centre, so the speed stays unchanged. The change
        // adds up: a player held at 340 adds 100 * 0.000025 = 0.0025 to the speed on every update.
        const float playerY = view != nullptr ? view->Player().y : kSteerCentre;
        yawSpeed += (playerY - kSteerCentre) * kSteerRate;
    }
    // Subtracting the length keeps the overshoot: frame 400.5 becomes frame 300.5, since 3.3333333
    // seconds are 100 frames.
    if ((state == 3 || state == 4) && time * kFramesPerSecond >= kLoopEndFrame)
        time -= kLoopLength;
    // The time is pinned to frame 500 exactly and the speed zeroed, so the scene rests there;
    // state 6 keeps this step from running again.
    if (state == 5 && time * kFramesPerSecond >= kFinishFrame) {
        time = kFinishTime;
        speed = 0.0f;
        state = 6;
    }
    if (SceneNode* spin = gGraphicsDevice.GetNode(spinId))
        spin->RotateYaw(yawSpeed);
    return true;
}

bool VisualSceneLinked::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (VisualSceneCamera::Command(command))
        return true;
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::LinkedKeyJoin))
        state = 1;
    else if (keyword == Txt(txt::LinkedKeySteer))
        state = 3;
    else if (keyword == Txt(txt::LinkedKeyLoop))
        state = 4;
    else if (keyword == Txt(txt::LinkedKeyFinish))
        state = 5;
    else
        return false;
    return true;
}
