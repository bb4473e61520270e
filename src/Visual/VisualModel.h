#pragma once
// Shows one fixed 3-D model on a camera of its own: at the screen centre, spun or held, or turned
// along with a followed scene camera; fades in and out. A stage visual; with another followed
// camera and reset it is also the title and the ending model.
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class CameraNode;
class SceneNode;

class VisualModel : public Visual {
public:
    // The script tokens are not read.
    explicit VisualModel(const VisualScriptLine& tokens = {});
    ~VisualModel() override;

    bool Update() override;
    bool Draw() override;
    // Detached, hidden, transparent, scale 25, no spin.
    void Reset() override;
    // After the base keywords: show, detach, fade-out, follow 1..4, reset-transform, spin.
    bool Command(const VisualCommand& command) override;

    // The rotation part of the followed camera's view becomes the anchor.
    virtual void StoreAnchorMatrix();
    // Shows the model and fades it towards opaque (rising) or transparent over the frames.
    virtual void StartFade(bool rising, std::int32_t frames);
    // Follows nothing; the model unturned, both views identity.
    virtual void ResetTransform();

    // alphaFrame / alphaFrames.
    float GetAlpha() const;
    // The model's node, or null when it failed to load or is gone.
    SceneNode* GetModel() const;
    CameraNode* GetOwnCamera() const;
    // The followed camera, or null; one the graphics device no longer holds counts as none.
    CameraNode* GetFollowCamera();

    std::int32_t alphaFrames = 1;
    std::int32_t alphaFrame = 0;
    bool shown = false;
    std::int32_t modelNode = -1;
    // Not owned: a camera of the graphics device.
    CameraNode* followCamera = nullptr;
    float spinPitch = 0.0f;
    float spinYaw = 0.0f;
    float spinRoll = 0.0f;
    bool holdRotation = true;
    bool alphaRising = true;
    plat::Matrix anchorView;
    plat::Matrix ownView;

protected:
    // Puts the model under the own camera (it is then drawn).
    void AttachModel();
    void DetachModel();

private:
    CameraNode* camera_ = nullptr;
};
