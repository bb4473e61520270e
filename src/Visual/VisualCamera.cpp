/*
 * Renders a node tree through a camera of its own, whose view can be copied each update from
 * another visual's camera. A command stores a plain pointer to that visual, and Update reads it
 * through GetFollowed, which first checks it against the manager's list.
 */
#include "Visual/VisualCamera.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Visual/VisualManager.h"

namespace {

// Compares addresses only: a visual the manager has deleted must not be touched.
bool IsRegistered(const Visual* visual) {
    for (const auto& v : gVisualManager.visuals)
        if (v.get() == visual)
            return true;
    return false;
}

} // namespace

VisualCamera::VisualCamera() {
    cameraIndex = camera_.Create();
}

VisualCamera::~VisualCamera() = default;

CameraNode* VisualCamera::GetOwnCamera() const {
    return camera_.Get();
}

Visual* VisualCamera::GetFollowed() {
    // Clearing the pointer here ends the following for good; a new command is needed to start it
    // again.
    if (followed != nullptr && !IsRegistered(followed))
        followed = nullptr;
    return followed;
}

bool VisualCamera::Update() {
    Visual* source = GetFollowed();
    CameraNode* own = GetOwnCamera();
    if (source == nullptr || own == nullptr)
        return true;
    // Only the view is copied. When the source has no camera, the own one keeps its last view.
    if (CameraNode* theirs = gGraphicsDevice.GetCamera(source->cameraIndex)) {
        plat::Matrix view;
        theirs->GetViewMatrix(&view);
        own->SetViewMatrix(view);
    }
    return true;
}

bool VisualCamera::Draw() {
    if (CameraNode* own = GetOwnCamera()) {
        const RenderPassSettings settings;
        own->RenderScene(&settings);
    }
    return true;
}

void VisualCamera::Reset() {
    if (CameraNode* own = GetOwnCamera())
        own->SetViewMatrix(plat::mat_identity());
    followed = nullptr;
}

bool VisualCamera::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2 || command[1] != Txt(txt::VisualCameraKeywordFollowVisual))
        return false;
    if (command.size() < 3)
        return false;
    // A name the manager does not know also gives null, so it stops the following and still counts
    // as handled.
    followed = command[2] == Txt(txt::VisualCameraNone) ? nullptr : gVisualManager.Find(command[2]);
    return true;
}
