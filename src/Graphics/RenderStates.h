#pragma once
// Device states that layers and screens set around single draws. Every drawing that changes them
// puts back the depth test on, source alpha / inverse source alpha blending and LOD bias 0
// (Restore). Without a device they do nothing.
#include <cstdint>

class RenderStates {
public:
    static void SetDepthTest(bool on);
    // Blend factors are plat::GlBlend values.
    static void SetSourceBlend(std::uint32_t factor);
    static void SetDestBlend(std::uint32_t factor);
    // Mip-map level-of-detail bias of sampler 0 as seen on the 640 x 480 field; positive values
    // blur, alike at every back-buffer size.
    static void SetLodBias(float bias);
    // Whether the inverse destination colour can serve as source blend factor.
    static bool CanInvertDestination() { return true; }
    // Depth test on, source alpha / inverse source alpha, bias 0.
    static void Restore();
};
