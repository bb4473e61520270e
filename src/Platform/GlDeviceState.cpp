/*
 * Supplies the values that device state starts from and answers small questions about formats,
 * blending and alpha tests. The default state is built from zero-initialised arrays, with chosen
 * entries then written by enum index. The full mask mirrors the same layout, one bit per entry.
 * The stride and the two opaque-source tests use nothing but their arguments and keep no state
 * between calls.
 */
#include "Platform/GlDeviceState.h"

#include "Platform/GlMeshFormat.h"
#include "Platform/GlTexture.h"

#include <cstring>

namespace plat {

GlMatrix GlIdentityMatrix() {
    // The braces zero the matrix first; elements 0, 5, 10 and 15 are the 4 x 4 diagonal in row or
    // column order alike.
    GlMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Sizes follow from 4-byte components: a transformed position takes 16 bytes, a plain one 12, a
// colour 4 and a texture pair 8. Position with rhw, colour and one pair is thus 16 + 4 + 8 = 28.
uint32_t GlFvfStride(uint32_t fvf) {
    switch (fvf) {
    case kGlFvfXyzRhwDiffuse:
        return 20;
    case kGlFvfXyzRhwDiffuseTex1:
        return 28;
    case kGlFvfXyzDiffuseTex1:
    case kGlFvfXyzRhwTex1:
        return 24;
    case kGlFvfXyzRhwTex2:
        return 32;
    default: {
        // Untransformed layouts are any mix of normal, colour and one texture pair, as meshes use.
        GlVertexLayout layout;
        // A format the mesh layout rejects yields 0, so a caller must check before dividing by the
        // stride.
        return GlMeshVertexLayout(fvf, &layout) ? layout.stride : 0;
    }
    }
}

namespace {
void SetRs(GlDeviceState& s, GlRenderState rs, uint32_t v) {
    s.render[static_cast<uint32_t>(rs)] = v;
}
} // namespace

GlDeviceState GlDeviceState::Defaults(uint32_t backBufferWidth, uint32_t backBufferHeight) {
    // Member initialisers zero every entry, so states not set below stay 0 and the texture slots
    // stay null.
    GlDeviceState s;
    SetRs(s, GlRenderState::ZEnable, 1);
    SetRs(s, GlRenderState::FillMode, kGlFillSolid);
    SetRs(s, GlRenderState::ShadeMode, 2);
    SetRs(s, GlRenderState::ZWriteEnable, 1);
    SetRs(s, GlRenderState::AlphaTestEnable, 0);
    SetRs(s, GlRenderState::SrcBlend, kGlBlendOne);
    SetRs(s, GlRenderState::DestBlend, kGlBlendZero);
    SetRs(s, GlRenderState::CullMode, kGlCullCcw);
    SetRs(s, GlRenderState::ZFunc, kGlCmpLessEqual);
    SetRs(s, GlRenderState::AlphaRef, 0);
    SetRs(s, GlRenderState::AlphaFunc, kGlCmpAlways);
    SetRs(s, GlRenderState::AlphaBlendEnable, 0);
    SetRs(s, GlRenderState::FogEnable, 0);
    SetRs(s, GlRenderState::SpecularEnable, 0);
    SetRs(s, GlRenderState::StencilEnable, 0);
    SetRs(s, GlRenderState::TextureFactor, 0xFFFFFFFFu);
    SetRs(s, GlRenderState::Wrap0, 0);
    SetRs(s, GlRenderState::Ambient, 0);
    SetRs(s, GlRenderState::Lighting, 1);
    SetRs(s, GlRenderState::NormalizeNormals, 0);
    SetRs(s, GlRenderState::DiffuseMaterialSource, kGlMcsColor1);
    SetRs(s, GlRenderState::AmbientMaterialSource, kGlMcsMaterial);
    SetRs(s, GlRenderState::ScissorTestEnable, 0);
    SetRs(s, GlRenderState::ColorWriteEnable, 0xF);
    SetRs(s, GlRenderState::BlendOp, kGlBlendOpAdd);
    for (auto& smp : s.sampler) {
        smp[static_cast<uint32_t>(GlSamplerState::AddressU)] = kGlAddressWrap;
        smp[static_cast<uint32_t>(GlSamplerState::AddressV)] = kGlAddressWrap;
        smp[static_cast<uint32_t>(GlSamplerState::MagFilter)] = kGlFilterPoint;
        smp[static_cast<uint32_t>(GlSamplerState::MinFilter)] = kGlFilterPoint;
        smp[static_cast<uint32_t>(GlSamplerState::MipFilter)] = kGlFilterNone;
        smp[static_cast<uint32_t>(GlSamplerState::MipLodBias)] = 0;
    }
    // Only stage 0 is active. The arguments are filled in for the later stages too, so they hold
    // defined values if only the operation is switched on.
    for (uint32_t i = 0; i < kGlStageCount; ++i) {
        auto& st = s.stage[i];
        st[static_cast<uint32_t>(GlStageState::ColorOp)] = i == 0 ? kGlTopModulate : kGlTopDisable;
        st[static_cast<uint32_t>(GlStageState::ColorArg1)] = kGlTaTexture;
        st[static_cast<uint32_t>(GlStageState::ColorArg2)] = kGlTaCurrent;
        st[static_cast<uint32_t>(GlStageState::AlphaOp)] = i == 0 ? kGlTopSelectArg1 : kGlTopDisable;
        st[static_cast<uint32_t>(GlStageState::AlphaArg1)] = kGlTaTexture;
        st[static_cast<uint32_t>(GlStageState::AlphaArg2)] = kGlTaCurrent;
    }
    // Zeroed matrices would collapse every vertex to the origin, hence identity.
    for (auto& m : s.transforms)
        m = GlIdentityMatrix();
    s.viewport = GlViewport{0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
    return s;
}

// Bitsets start clear, so a field added to the mask must also be set here, or a full block would
// leave it out.
GlDeviceStateMask GlDeviceStateMask::All() {
    GlDeviceStateMask m;
    m.render.set();
    for (auto& b : m.sampler)
        b.set();
    for (auto& b : m.stage)
        b.set();
    m.textures.set();
    m.transforms.set();
    m.viewport = true;
    return m;
}

// At alpha 1 the source-alpha factor equals one and its inverse equals zero, so the sum is source
// * 1 + target * 0. Any other factor or operation is answered with false.
bool GlBlendKeepsOpaqueSource(uint32_t srcBlend, uint32_t destBlend, uint32_t blendOp) {
    return blendOp == kGlBlendOpAdd && (srcBlend == kGlBlendSrcAlpha || srcBlend == kGlBlendOne) &&
           (destBlend == kGlBlendInvSrcAlpha || destBlend == kGlBlendZero);
}

// The pixel's alpha stands on the left of the comparison: with ref 128, Greater passes as 255 >
// 128, while LessEqual fails.
bool GlAlphaTestPassesOpaque(uint32_t func, uint32_t ref) {
    switch (func) {
    case kGlCmpLess:
        return 255 < ref;
    case kGlCmpEqual:
        return ref == 255;
    case kGlCmpLessEqual:
        return 255 <= ref;
    case kGlCmpGreater:
        return 255 > ref;
    case kGlCmpNotEqual:
        return ref != 255;
    // No ref within 0..255 exceeds 255, so GreaterEqual passes just as Always does.
    case kGlCmpGreaterEqual:
    case kGlCmpAlways:
        return true;
    default:
        return false;
    }
}

} // namespace plat
