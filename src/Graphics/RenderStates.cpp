#include "Graphics/RenderStates.h"

#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kFieldWidth = 640.0f;
}

void RenderStates::SetDepthTest(bool on) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

void RenderStates::SetSourceBlend(std::uint32_t factor) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(plat::GlRenderState::SrcBlend, factor);
}

void RenderStates::SetDestBlend(std::uint32_t factor) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(plat::GlRenderState::DestBlend, factor);
}

void RenderStates::SetLodBias(float bias) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice()) {
        // Blurs are sized for the 640 x 480 field. A smaller back buffer already samples a smaller
        // level and a larger one a larger level; the bias makes up the difference, so that a blur
        // looks alike at every size and a picture blurred at 320 x 240 does not reach a level of a
        // texel or two, a flat block.
        const auto width = static_cast<float>(device->GetBackBufferDesc().width);
        if (bias > 0.0f && width > 0.0f)
            bias = std::max(0.0f, bias + std::log2(width / kFieldWidth));
        std::uint32_t bits = 0;
        std::memcpy(&bits, &bias, sizeof bits);
        device->SetSamplerState(0, plat::GlSamplerState::MipLodBias, bits);
    }
}

void RenderStates::Restore() {
    SetDepthTest(true);
    SetSourceBlend(plat::kGlBlendSrcAlpha);
    SetDestBlend(plat::kGlBlendInvSrcAlpha);
    SetLodBias(0.0f);
}
