#pragma once
// Scene 4: results, replay saving and ranking registration. Not built yet.
#include "App/Scene.h"

class SceneRanking : public Scene {
public:
    SceneRanking() = default;
    bool Enter() override;
    int Update() override;
};
