#pragma once
// Scene 3: the ending screen. Not built yet.
#include "App/Scene.h"

class SceneEnding : public Scene {
public:
    SceneEnding() = default;
    bool Enter() override;
    int Update() override;
    // Nothing to release.
    void Shutdown() {}

    // False the first ending, true the second; written by the game core before the switch here.
    bool endingKind = false;
};
