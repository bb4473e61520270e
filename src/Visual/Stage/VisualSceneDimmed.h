#pragma once
// An animated scene drawn over everything before it (the depth buffer is cleared first) whose
// camera light fades to black while the scene time runs from 100 to 115.
#include "Visual/VisualScene.h"

class VisualSceneDimmed : public VisualScene {
public:
    static constexpr float kDimStart = 100.0f;
    static constexpr float kDimEnd = 115.0f;

    explicit VisualSceneDimmed(const VisualScriptLine& tokens) : VisualScene(tokens) {}

    bool Draw() override;

    // The share of the light left at scene time t: 1 up to 100, 0 from 115 on.
    static float LightLevel(float t);
};
