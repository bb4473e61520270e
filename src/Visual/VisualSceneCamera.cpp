#include "Visual/VisualSceneCamera.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

void VisualSceneCamera::GetStandInScreenPosition(float* x, float* y) const {
    SceneNode* node = gGraphicsDevice.GetNode(standInNode);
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
