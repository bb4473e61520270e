#pragma once
// A visual with a camera of its own in the graphics device: draws that camera's node tree and
// can take its view from another visual's camera.
#include "Visual/OwnedCamera.h"
#include "Visual/Visual.h"

#include <string>

class CameraNode;

class VisualCamera : public Visual {
public:
    VisualCamera();
    ~VisualCamera() override;

    // Copies the followed visual's view to the own camera.
    bool Update() override;
    // The own camera renders its node tree.
    bool Draw() override;
    // Identity view, nothing followed.
    void Reset() override;
    // After the base keywords: follow-visual NAME (the none word clears).
    bool Command(const VisualCommand& command) override;

    // The own camera, or null when it is gone.
    CameraNode* GetOwnCamera() const;
    // The followed visual, or null; one that left the manager counts as none.
    Visual* GetFollowed();

    // Not owned.
    Visual* followed = nullptr;

private:
    // The followed visual's registry name: a visual the manager no longer holds under it is gone.
    std::string followedName_;
    OwnedCamera camera_;
};
