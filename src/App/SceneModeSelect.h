#pragma once
// Scene 1: how the next game starts (row, game mode, practice stage). Not built yet.
#include "App/Scene.h"

class Settings;

class SceneModeSelect : public Scene {
public:
    explicit SceneModeSelect(Settings* settings) : settings_(settings) {}
    bool Enter() override;
    int Update() override;

private:
    [[maybe_unused]] Settings* settings_;
};
