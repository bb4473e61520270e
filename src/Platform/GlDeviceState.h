#pragma once
// Everything a state block can capture: render, sampler and stage states,
// bound textures, transforms and the viewport.

#include "Platform/GlTypes.h"

#include <array>
#include <bitset>
#include <memory>

namespace plat {

class GlTexture;

struct GlDeviceState {
    std::array<uint32_t, kGlRenderStateCount> render{};
    std::array<std::array<uint32_t, kGlSamplerStateCount>, kGlSamplerCount> sampler{};
    std::array<std::array<uint32_t, kGlStageStateCount>, kGlStageCount> stage{};
    std::array<std::shared_ptr<GlTexture>, kGlSamplerCount> textures{};
    std::array<GlMatrix, 3> transforms{};
    GlViewport viewport{};

    // The state a freshly created or reset device starts from.
    static GlDeviceState Defaults(uint32_t backBufferWidth, uint32_t backBufferHeight);
};

// Which entries of a GlDeviceState a recorded block holds.
struct GlDeviceStateMask {
    std::bitset<kGlRenderStateCount> render;
    std::array<std::bitset<kGlSamplerStateCount>, kGlSamplerCount> sampler;
    std::array<std::bitset<kGlStageStateCount>, kGlStageCount> stage;
    std::bitset<kGlSamplerCount> textures;
    std::bitset<3> transforms;
    bool viewport = false;

    static GlDeviceStateMask All();
};

} // namespace plat
