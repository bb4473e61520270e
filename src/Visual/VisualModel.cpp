/*
 * Keeps one model and a camera that belongs to it, and draws the model by rendering that camera's
 * scene. Script commands set the state: they attach or detach the model, start a fade, pick a
 * scene camera to follow or set a spin. Update then applies that state once per call, either
 * turning the own camera's view along with the followed camera or placing and spinning the model,
 * and writes the fade into the model's colour. The graphics device can delete nodes and cameras in
 * between, so the methods look them up again before touching them.
 */
#include "Visual/VisualModel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"

#include <cstdlib>

namespace {

constexpr float kModelScale = 25.0f;
constexpr float kCentreX = 320.0f;
constexpr float kCentreY = 240.0f;
constexpr float kCentreDepth = 0.1f;

// Row 3 holds the translation. Clearing it leaves the turn alone, so a camera that moves without
// turning has no effect on the model.
plat::Matrix RotationPart(const CameraNode& camera) {
    plat::Matrix m;
    camera.GetViewMatrix(&m);
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    return m;
}

// Compares addresses only: a camera the device has deleted must not be touched.
bool IsRegisteredCamera(const CameraNode* camera) {
    for (size_t i = 0; i < gGraphicsDevice.CameraRegistrySize(); ++i)
        if (gGraphicsDevice.GetCamera(static_cast<int>(i)) == camera)
            return true;
    return false;
}

} // namespace

VisualModel::VisualModel(const VisualScriptLine&) {
    groupMask = 16;
    cameraIndex = gGraphicsDevice.CreateCamera();
    camera_ = gGraphicsDevice.GetCamera(cameraIndex);
    followCamera = nullptr;
    modelNode = gGraphicsDevice.LoadModel(Txt(txt::VisualModelFile), Txt(txt::VisualModelFolder));
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualModelEffectName), Txt(txt::VisualModelEffectFile));
    ownView = plat::mat_identity();
    // Both calls need the model and camera set up above: one colours and scales the loaded model,
    // the other writes the identity view to the camera. The qualified names make it plain that a
    // derived class's overrides do not run here.
    VisualModel::Reset();
    VisualModel::ResetTransform();
}

VisualModel::~VisualModel() {
    // The model first: destroying the camera would take an attached model with it.
    if (SceneNode* model = GetModel())
        gGraphicsDevice.DestroyNodeTree(model);
    if (CameraNode* camera = GetOwnCamera())
        gGraphicsDevice.DestroyNodeTree(camera);
}

SceneNode* VisualModel::GetModel() const {
    return gGraphicsDevice.GetNode(modelNode);
}

// The index alone is not enough, since another camera could stand under it once this one is
// deleted. Comparing with the address kept by the constructor turns that case into null.
CameraNode* VisualModel::GetOwnCamera() const {
    CameraNode* camera = gGraphicsDevice.GetCamera(cameraIndex);
    return camera != nullptr && camera == camera_ ? camera : nullptr;
}

// Forgets a deleted camera for good, so code that reads the field directly afterwards, as Update
// does, sees null as well.
CameraNode* VisualModel::GetFollowCamera() {
    if (followCamera != nullptr && !IsRegisteredCamera(followCamera))
        followCamera = nullptr;
    return followCamera;
}

float VisualModel::GetAlpha() const {
    return alphaFrames > 0 ? static_cast<float>(alphaFrame) / static_cast<float>(alphaFrames) : 1.0f;
}

void VisualModel::AttachModel() {
    SceneNode* model = GetModel();
    CameraNode* camera = GetOwnCamera();
    if (model != nullptr && camera != nullptr)
        model->SetParent(camera, false);
}

void VisualModel::DetachModel() {
    if (SceneNode* model = GetModel())
        model->SetParent(nullptr, false);
}

bool VisualModel::Update() {
    if (CameraNode* follow = GetFollowCamera()) {
        // The turn since the last update is the camera's present rotation times the inverse of the
        // anchor. A camera that stood still gives the identity, up to rounding, and leaves ownView
        // as it was. The anchor then moves on to the present rotation, so that the next update
        // adds just its own turn.
        const plat::Matrix c = RotationPart(*follow);
        plat::Matrix inverse;
        if (!plat::mat_inverse(anchorView, inverse))
            inverse = plat::mat_identity();
        const plat::Matrix turn = plat::mat_multiply(c, inverse);
        anchorView = c;
        ownView = plat::mat_multiply(ownView, turn);
        if (CameraNode* own = GetOwnCamera())
            own->SetViewMatrix(ownView);
    }
    SceneNode* model = GetModel();
    // Following goes on above even for a hidden model, but its fade does not advance until it is
    // shown.
    if (model == nullptr || !shown)
        return true;
    if (followCamera == nullptr) {
        model->SetScreenPositionAtDepth(kCentreX, kCentreY, kCentreDepth, false);
        if (holdRotation) {
            model->ClearWorldRotation();
        } else {
            model->RotatePitch(spinPitch);
            model->RotateYaw(spinYaw);
            model->RotateRoll(spinRoll);
        }
    }
    // Both ends are clamped, so a finished fade rests there. Rising over 60 frames, the first
    // update gives 1/60 and the sixtieth gives 1; falling, the count runs from 60 down to 0.
    if (alphaRising)
        alphaFrame = alphaFrame + 1 < alphaFrames ? alphaFrame + 1 : alphaFrames;
    else
        alphaFrame = alphaFrame - 1 > 0 ? alphaFrame - 1 : 0;
    model->SetColorRGBA(0.0f, 0.0f, 0.0f, GetAlpha(), false);
    return true;
}

// Neither shown nor the alpha is tested here. What gets rendered is whatever hangs under the own
// camera, so a detached model is left out.
bool VisualModel::Draw() {
    if (CameraNode* own = GetOwnCamera()) {
        RenderPassSettings settings;
        settings.effectName = Txt(txt::VisualModelEffectName);
        settings.techniqueName = Txt(txt::VisualModelTechnique);
        own->RenderScene(&settings);
    }
    // Whatever draws next draws over the model.
    gGraphicsDevice.ClearDepth();
    return true;
}

// Leaves the followed camera and both views alone; ResetTransform clears those.
void VisualModel::Reset() {
    DetachModel();
    shown = false;
    if (SceneNode* model = GetModel()) {
        model->SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, false);
        model->SetUniformScale(kModelScale);
    }
    spinPitch = spinYaw = spinRoll = 0.0f;
    alphaFrame = 0;
    alphaFrames = 1;
    holdRotation = true;
    alphaRising = true;
}

void VisualModel::StoreAnchorMatrix() {
    if (CameraNode* follow = GetFollowCamera())
        anchorView = RotationPart(*follow);
}

void VisualModel::StartFade(bool rising, std::int32_t frames) {
    // A fade of no length would divide by zero: it completes on the next update instead.
    if (frames < 1)
        frames = 1;
    alphaRising = rising;
    shown = true;
    alphaFrames = frames;
    // A fade starts from its full end whatever alpha the model had before: falling over 60 frames
    // begins at 60/60.
    alphaFrame = rising ? 0 : frames;
}

void VisualModel::ResetTransform() {
    followCamera = nullptr;
    if (SceneNode* model = GetModel())
        model->SetRotationAngles(0.0f, 0.0f, 0.0f);
    anchorView = plat::mat_identity();
    ownView = plat::mat_identity();
    if (CameraNode* own = GetOwnCamera())
        own->SetViewMatrix(ownView);
}

bool VisualModel::Command(const VisualCommand& command) {
    // The base class gets the first try. The keyword is command[1] and its parameters start at
    // command[2]; a show or spin command that is too short returns false before anything changes.
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::VisualModelKeywordShow)) {
        if (command.size() < 3)
            return false;
        StartFade(true, std::atoi(command[2].c_str()));
        AttachModel();
        return true;
    }
    if (keyword == Txt(txt::VisualModelKeywordDetach)) {
        DetachModel();
        return true;
    }
    if (keyword == Txt(txt::VisualModelKeywordFadeOut)) {
        if (command.size() >= 3)
            StartFade(false, std::atoi(command[2].c_str()));
        else
            shown = false;
        return true;
    }
    const TextId follows[4] = {txt::VisualModelKeywordFollow1, txt::VisualModelKeywordFollow2,
                               txt::VisualModelKeywordFollow3, txt::VisualModelKeywordFollow4};
    const TextId cameras[4] = {txt::VisualModelFollowCamera1, txt::VisualModelFollowCamera2,
                               txt::VisualModelFollowCamera3, txt::VisualModelFollowCamera4};
    for (int i = 0; i < 4; ++i) {
        if (keyword != Txt(follows[i]))
            continue;
        // followCamera must be set before the anchor is stored, because StoreAnchorMatrix reads
        // it. The first update then turns the view only by what the camera has turned since this
        // command. A name that finds no camera ends the following, and the command still counts as
        // handled.
        followCamera = gGraphicsDevice.FindCamera(Txt(cameras[i]));
        if (followCamera != nullptr)
            StoreAnchorMatrix();
        return true;
    }
    if (keyword == Txt(txt::VisualModelKeywordResetTransform)) {
        ResetTransform();
        return true;
    }
    if (keyword == Txt(txt::VisualModelKeywordSpin)) {
        if (command.size() < 5)
            return false;
        // The angles are applied on each update, but only while no camera is followed.
        holdRotation = false;
        spinPitch = static_cast<float>(std::atof(command[2].c_str()));
        spinYaw = static_cast<float>(std::atof(command[3].c_str()));
        spinRoll = static_cast<float>(std::atof(command[4].c_str()));
        return true;
    }
    return false;
}
