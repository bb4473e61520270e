#pragma once
// A stage scene drawn through its own effect file with one of four animations, chosen by the name
// of the scene's camera so that one class serves four scenes: three nodes rolling ever faster, nine
// nodes spreading apart after a release, a rolling view whose look circle closes after a release,
// or the tile wall's view with one node at an offset that commands move. A local loop of the scene
// time is available in every mode.
#include "Platform/GfxMath.h"
#include "Visual/VisualScene.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>

class VisualSceneVariant : public VisualScene {
public:
    static constexpr int kNodes = 9;
    static constexpr float kRollStep = 0.007f;
    static constexpr float kSpreadStep = 0.03f;
    static constexpr float kSpiralRadius = 2.0f;
    static constexpr float kSpiralRoll = 0.007f;
    static constexpr float kCloseRate = 0.006666667f;
    static constexpr float kShiftX = 22.5f;
    static constexpr float kShiftY = 17.5f;

    // Tokens as for VisualScene.
    explicit VisualSceneVariant(const VisualScriptLine& tokens);

    bool Update() override;
    void Reset() override;
    // After VisualScene's keywords: scene loop, loop sideways, release, shift node.
    bool Command(const VisualCommand& command) override;

    // The mode a scene camera's name selects: 0 for any name but the four.
    static std::int32_t ModeForCamera(const std::string& cameraName);
    // The rolling view of mode 3 for a view that maps the origin to `p`.
    static plat::Matrix SpiralView(const plat::Vec3& p, float rollAngle, float radius);

    float variantLoopStart = 0.0f;
    // The local loop runs only while start < end.
    float variantLoopEnd = -1.0f;
    std::int32_t mode = 0;
    bool released = false;
    // Mode 1 roll step, mode 2 spread step, mode 3 look radius.
    float amount = 0.0f;
    // Mode 3, half-turns.
    float rollAngle = 0.0f;
    std::int32_t releaseFrame = 0;
    plat::Vec3 nodeOffset{};
    // Scene node ids of the numbered variant nodes; -1 where the scene has none.
    std::array<std::int32_t, kNodes> nodes{};
};
