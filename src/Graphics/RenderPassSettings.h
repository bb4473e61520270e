#pragma once
// What a visual passes to CameraNode::RenderScene, and the context handed
// down the node tree while a pass draws.

#include "Graphics/Color.h"
#include "Graphics/Effect.h"
#include "Graphics/RefPtr.h"

#include <string>

class MatrixStack;

struct RenderPassSettings {
    std::string effectName;
    std::string techniqueName;
    RefPtr<Effect> effect;
    int passCount = 0;
    MatrixStack* matrixStack = nullptr;
    Color colorFactor{1.0f, 1.0f, 1.0f, 1.0f};
    float breakFactor = 0.0f;
    // 1 draws additively.
    int destBlendMode = 0;
    bool zWrite = true;
    bool zTest = true;
    bool lighting = true;
    bool fog = false;
    float fogStart = 0.0f;
    float fogEnd = 1000.0f;
    Color fogColor{1.0f, 1.0f, 1.0f, 1.0f};
};
