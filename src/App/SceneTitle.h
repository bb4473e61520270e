#pragma once
// Scene 0: the title screen, its menu and the attract mode. For now it waits on the title.
#include "App/Scene.h"

class Settings;

class SceneTitle : public Scene {
public:
    explicit SceneTitle(Settings* settings) : settings_(settings) {}
    bool Enter() override;
    int Update() override;
    // Nothing to release.
    void Shutdown() {}

private:
    [[maybe_unused]] Settings* settings_;
};
