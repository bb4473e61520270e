#pragma once
// An assembly of three models on a camera of its own: each model is repeated along x in its own
// group, and the groups slide toward -x and jump back by their repeat distance, so the copies pass
// endlessly. The assembly can turn about x. A level shifts the light to a warm tone and lights red
// glows, pulsing every 150 frames, at six nodes of each of the first model's copies.
#include "Graphics/TextureRef.h"
#include "Visual/OwnedCamera.h"
#include "Visual/Stage/StageFade.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>

class VisualSpinningModels : public Visual {
public:
    static constexpr int kGroups = 3;
    static constexpr std::array<float, kGroups> kRepeat = {1.26f, 1.8f, 0.24f};
    static constexpr std::array<float, kGroups> kThreshold = {1.0f, 1.5f, 0.5f};
    static constexpr int kGlowNodes = 24;
    static constexpr int kPulseFrames = 150;
    static constexpr float kScrollRate = 0.005f;

    // The tokens are not read. Missing models leave their groups empty.
    explicit VisualSpinningModels(const VisualScriptLine& tokens);
    ~VisualSpinningModels() override;

    bool Update() override;
    bool Draw() override;
    // Groups back at their start and looping, default rates, level 0; the turn is kept.
    void Reset() override;
    // After the base keywords: the angle, speed and level fades, restart, stop looping, advance.
    bool Command(const VisualCommand& command) override;
    // Slides and turns by `frames` frames' worth at once; jumps wait for the next update.
    virtual void Advance(std::int32_t frames);

    // The pulse at a frame count: up over the first 30% of the cycle, held, down over the last 30%.
    static float Pulse(std::int32_t frameCount);

    std::int32_t GroupNode(int group) const { return groups_[static_cast<std::size_t>(group)]; }
    std::int32_t AssemblyNode() const { return assembly_; }
    std::int32_t GlowNode(int index) const { return glowNodes_[static_cast<std::size_t>(index)]; }
    CameraNode* OwnCamera() const { return camera_.Get(); }

    std::array<float, kGroups> offsets{};
    bool setUp = false;
    bool looping = false;
    StageFade<float> scrollRate;
    StageFade<float> pitchRate;
    StageFade<float> level;
    float pulse = 0.0f;
    std::int32_t frameCount = 0;

private:
    void SetUpGroups();
    void Slide(int group, float distance);

    OwnedCamera camera_;
    std::array<std::int32_t, kGroups> models_{-1, -1, -1};
    std::array<std::int32_t, kGroups> groups_{-1, -1, -1};
    std::int32_t assembly_ = -1;
    std::array<std::int32_t, kGlowNodes> glowNodes_{};
    TextureSlot glowTexture_ = -1;
};
