#pragma once
// Scene 6: the options screens. Not built yet.
#include "App/Scene.h"

class SceneOptions : public Scene {
public:
    SceneOptions() = default;
    bool Enter() override;
    int Update() override;
};
