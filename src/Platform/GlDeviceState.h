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

// Whether blending a source of alpha 1 with these factors and operation gives the source itself,
// whatever the target holds.
bool GlBlendKeepsOpaqueSource(uint32_t srcBlend, uint32_t destBlend, uint32_t blendOp);
// Whether an alpha test of function `func` against `ref` (0..255) lets a pixel of alpha 255 through;
// false for a function it does not know.
bool GlAlphaTestPassesOpaque(uint32_t func, uint32_t ref);

} // namespace plat
