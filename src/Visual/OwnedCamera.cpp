#include "Visual/OwnedCamera.h"

#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"

int OwnedCamera::Create() {
    index_ = gGraphicsDevice.CreateCamera();
    camera_ = gGraphicsDevice.GetCamera(index_);
    return index_;
}

OwnedCamera::~OwnedCamera() {
    if (CameraNode* camera = Get())
        gGraphicsDevice.DestroyNodeTree(camera);
}

CameraNode* OwnedCamera::Get() const {
    // The device's registries may have been emptied (device shutdown) since the camera was made.
    CameraNode* camera = gGraphicsDevice.GetCamera(index_);
    return camera != nullptr && camera == camera_ ? camera : nullptr;
}
