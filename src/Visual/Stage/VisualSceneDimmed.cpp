#include "Visual/Stage/VisualSceneDimmed.h"

#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"

#include <algorithm>

namespace {

constexpr float kDimRate = 0.0666667f;

} // namespace

float VisualSceneDimmed::LightLevel(float t) {
    if (t <= kDimStart)
        return 1.0f;
    // 15 steps of the rounded rate overshoot 1 by a hair: the light ends at 0, not below.
    return std::max(0.0f, 1.0f - (std::min(t, kDimEnd) - kDimStart) * kDimRate);
}

bool VisualSceneDimmed::Draw() {
    gGraphicsDevice.ClearDepth();
    CameraNode* camera = SceneCameraNode();
    if (camera == nullptr)
        return false;
    const float f = LightLevel(camera->GetTime());
    camera->SetLight({1.0f, -2.0f, 1.0f}, Color(0.7f * f, 0.7f * f, 0.7f * f, 0.7f * f),
                     Color(0.3f * f, 0.3f * f, 0.3f * f, 0.3f * f));
    return VisualScene::Draw();
}
