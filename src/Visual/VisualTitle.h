#pragma once
// The title screen. (Interface placeholder; being built.)
#include "Visual/VisualScene.h"

#include <cstdint>

class SceneTitle;

class VisualTitle : public VisualScene {
public:
    explicit VisualTitle(const VisualScriptLine& tokens);
    void ShowMenu(bool show, bool immediate);
    // -1 cancels, 0 finishes at once; ignored while one runs.
    void StartTransition(std::int32_t frames);
    void SlowToStop();

    SceneTitle* owner = nullptr;
};
