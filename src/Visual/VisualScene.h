#pragma once
// Plays one animated LightWave scene on the scene's own camera: the scene time advances by a
// speed per frame, optionally ramped and looped. In stage 6 it draws through the scene effect
// with a fade level and a cycling value.
#include "Graphics/RenderPassSettings.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class CameraNode;

class VisualScene : public Visual {
public:
    // Token 2 is the scene file, token 3 the folder of its objects (empty: the scene's folder);
    // with fewer than four tokens nothing is loaded.
    explicit VisualScene(const VisualScriptLine& tokens);
    ~VisualScene() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    float GetTime() const { return time; }
    void Stop() { playing = false; }
    void Play() { playing = true; }
    void SetCycleMode(std::int32_t mode) { cycleMode = mode; }
    void ShowDebugInfo() { showDebug = true; }

    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    float speed = 0.0f;
    float time = 0.0f;
    bool playing = false;
    bool looping = false;
    float speedStep = 0.0f;
    std::int32_t rampFrames = 0;
    RenderPassSettings passSettings;
    float fadeTarget = 0.0f;
    float fadeValue = 0.0f;
    std::int32_t fadeTick = 0;
    // 0: no fade running.
    std::int32_t fadeTicks = 0;
    bool fadingIn = true;
    float levelA = 1.0f;
    float levelB = 0.0f;
    std::int32_t frameCount = 0;
    // 1 random value each frame, 2 value held, other: a 1200-frame ramp.
    std::int32_t cycleMode = 0;
    float cycleValue = 0.0f;
    bool showDebug = false;

    static constexpr std::int32_t kEffectStage = 6;
    static constexpr std::int32_t kCycleFrames = 1200;

protected:
    // The loaded scene's camera, or null.
    CameraNode* SceneCameraNode() const;
    // Puts the scene camera at `time`.
    void ApplyTime();

private:
    bool DrawWithSceneEffect(CameraNode& camera);
};
