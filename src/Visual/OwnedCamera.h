#pragma once
// A camera a visual makes in the graphics device and destroys with itself. It is reached by its
// index on each use; a camera the device no longer holds under that index reads as gone.
class CameraNode;

class OwnedCamera {
public:
    // Makes the camera; its index, or -1.
    int Create();
    OwnedCamera() = default;
    OwnedCamera(const OwnedCamera&) = delete;
    OwnedCamera& operator=(const OwnedCamera&) = delete;
    // Destroys the camera with its node tree.
    ~OwnedCamera();

    // The camera, or null when it is gone.
    CameraNode* Get() const;
    int Index() const { return index_; }

private:
    int index_ = -1;
    CameraNode* camera_ = nullptr;
};
