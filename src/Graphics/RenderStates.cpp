#include "Graphics/RenderStates.h"

#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"

#include <cstring>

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
