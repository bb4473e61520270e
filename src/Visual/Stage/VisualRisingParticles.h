#pragma once
// A full-screen gradient between a top and a bottom colour with sprites rising over it from
// below the screen. The script fades both colours, the layer's opacity and the chance per frame
// that a sprite starts.
#include "Graphics/RenderLayer.h"
#include "Graphics/TextureRegion.h"
#include "Visual/ColorRamp.h"
#include "Visual/Stage/StageFade.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>
#include <vector>

class VisualRisingParticles : public Visual {
public:
    static constexpr RenderLayer kLayer = 11;
    static constexpr float kStartY = 544.0f;
    static constexpr float kEndY = -100.0f;
    static constexpr float kRiseSpeed = 35.0f;
    static constexpr float kSpriteAlpha = 0.3f;

    struct Sprite {
        float x = 0.0f;
        float y = 0.0f;
        std::int32_t cell = 0;
        float speed = 0.0f;
    };

    // The tokens are not read; created black, transparent and empty.
    explicit VisualRisingParticles(const VisualScriptLine& tokens);

    bool Update() override;
    bool Draw() override;
    // Black top, dark red bottom, transparent, no sprites, rate 0 (a running rate fade goes on).
    void Reset() override;
    // After the base keywords: opacity and rate fades (frames, target), gradient colours.
    bool Command(const VisualCommand& command) override;

    ColorRamp top;
    ColorRamp bottom;
    StageFade<float> opacity;
    StageFade<float> rate;
    std::array<TextureRegion, 4> cells{};
    std::vector<Sprite> sprites;

private:
    TextureSlot sheet_ = -1;
};
